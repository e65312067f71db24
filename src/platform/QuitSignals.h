// The signals that ask a running game to end: SIGTERM (what a desktop session
// sends when it logs out or shuts down), SIGINT (Ctrl+C in a terminal) and
// SIGHUP (the terminal went away). Each ends the game at once, as a close the
// player confirmed does: the frame loop sees the signal, the settings and the
// system data are written, and nothing is asked.
//
// The handler only records the signal; the frame loop and the wait of a modal
// dialog read it. A second signal of the same kind, while the engine is still
// shutting down, ends the process the ordinary way.
#pragma once

namespace zel {

// Installs the handlers (once; later calls do nothing). Call before SDL is
// initialised, which then leaves these signals to us.
void CatchQuitSignals();

// The number of the first quit signal received, or 0.
int PendingQuitSignal();

// Forgets a received signal (tests).
void ClearQuitSignal();

}  // namespace zel
