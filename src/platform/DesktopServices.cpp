/*
 * Implements the SDL clipboard, the special-folder lookup and the desktop opener on top of XDG
 * conventions. Both clipboard calls first check that SDL's video subsystem is up and fail
 * otherwise. SpecialFolderPath maps a number either to a user-dirs entry through UserDir or to a
 * base folder through XdgBase; both fall back under $HOME, and an empty HOME leaves the result
 * empty and so refused. OpenWithDesktop starts xdg-open without a shell and reaps the child on a
 * detached thread.
 */
#include "platform/DesktopServices.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

// Passed to posix_spawnp so the opener inherits this process's environment.
extern char** environ;

namespace zel {

std::optional<std::string> TSdlClipboard::Text() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out(text);
    // SDL's clipboard buffer is copied into the string before being handed back to SDL_free.
    SDL_free(text);
    return out;
}

bool TSdlClipboard::SetText(const std::string& utf8) {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(utf8.c_str()) == 0;
}

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string Home() { return Env("HOME"); }

// $NAME, or $HOME/fallback when it is unset or not absolute.
std::string XdgBase(const char* name, const char* fallback) {
    std::string v = Env(name);
    // Only an absolute value is taken: XDG_CACHE_HOME="cache" with HOME=/home/p gives
    // "/home/p/.cache".
    if (!v.empty() && v[0] == '/') return v;
    const std::string home = Home();
    return home.empty() ? std::string() : home + "/" + fallback;
}

// One entry of the user-dirs settings (XDG_DOCUMENTS_DIR="$HOME/Documents"),
// or $HOME/fallback when the file does not name it.
std::string UserDir(std::string_view key, const char* fallback) {
    const std::string home = Home();
    // A missing file makes the first getline fail, so the $HOME fallback is used.
    std::ifstream in(XdgBase("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        // The key must be directly followed by '=', so a longer key that merely starts with it is
        // skipped.
        if (line.rfind(key, 0) != 0 || line.size() <= key.size() || line[key.size()] != '=') continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // "$HOME/Documents" with HOME=/home/p becomes "/home/p/Documents"; a value still not
        // absolute is skipped and later lines are tried.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return home.empty() ? std::string() : home + "/" + fallback;
}

}  // namespace

std::optional<std::string> SpecialFolderPath(int32_t n) {
    std::string path;
    switch (n) {
        case 0:
        case 16: path = UserDir("XDG_DESKTOP_DIR", "Desktop"); break;
        case 5: path = UserDir("XDG_DOCUMENTS_DIR", "Documents"); break;
        case 13: path = UserDir("XDG_MUSIC_DIR", "Music"); break;
        case 14: path = UserDir("XDG_VIDEOS_DIR", "Videos"); break;
        case 39: path = UserDir("XDG_PICTURES_DIR", "Pictures"); break;
        case 21: path = UserDir("XDG_TEMPLATES_DIR", "Templates"); break;
        case 26: path = XdgBase("XDG_CONFIG_HOME", ".config"); break;
        case 28:
        case 35: path = XdgBase("XDG_DATA_HOME", ".local/share"); break;
        case 32: path = XdgBase("XDG_CACHE_HOME", ".cache"); break;
        case 20: path = XdgBase("XDG_DATA_HOME", ".local/share") + "/fonts"; break;
        case 2:
        case 11: path = XdgBase("XDG_DATA_HOME", ".local/share") + "/applications"; break;
        case 40: path = Home(); break;
        default: return std::nullopt;
    }
    if (path.empty() || path[0] != '/') return std::nullopt;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool OpenWithDesktop(const std::string& target) {
    std::string program = "xdg-open", arg = target;
    // argv needs mutable char pointers, hence the local string copies.
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // The opener may outlive the engine's interest in it; reap it off the main thread.
    std::thread([pid] {
        int status = 0;
        // waitpid is retried while a signal interrupts it, so the child is not left as a zombie by
        // an early EINTR.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace zel
