#include "platform/QuitSignals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace zel {

namespace {

volatile std::sig_atomic_t g_quitSignal = 0;
bool g_installed = false;

extern "C" void OnQuitSignal(int sig) {
    if (g_quitSignal == 0) g_quitSignal = sig;
}

}  // namespace

void CatchQuitSignals() {
    if (g_installed) return;
    g_installed = true;
    struct sigaction sa = {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND: a second signal, while shutdown runs, takes the default
    // action and ends the process. SA_RESTART: no read or write in progress
    // fails because of the signal.
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int PendingQuitSignal() { return g_quitSignal; }

void ClearQuitSignal() { g_quitSignal = 0; }

}  // namespace zel
