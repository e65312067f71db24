// The single-instance guard: one running copy of a game at a time. The first
// copy holds an exclusive flock on "application_<name>.lock" for its whole run
// and listens on a datagram socket "application_<name>.sock" beside it; a second
// copy finds the lock taken, sends "raise" to the socket and ends quietly, and
// the first raises its window when it next looks (once a frame, never blocking).
//
// The lock lives in $XDG_RUNTIME_DIR; without one, in a folder of /tmp that
// only this user owns ("/tmp/zel-<uid>", made with mode 0700 and refused when
// it belongs to someone else or others may write to it). The kernel drops a
// flock when its process ends, however it ends, so a crashed copy never keeps
// the next one out; a socket file it left is replaced by the next holder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zel {

// The lock's name: "application_" and the lower-cased file name of the
// executable, then "_" and 16 hexadecimal digits identifying the game root (its
// canonical path), so that each installed game runs once while different games
// run side by side, and a copy of the engine under another file name is
// another program.
std::string InstanceLockName(const std::string& executablePath, const std::string& gameRoot);

// The folder for the lock of this user, made when missing; empty when there
// is no folder that is safely ours.
std::string InstanceLockFolder();

class TSingleInstance {
public:
    enum class Result {
        Acquired,     // this copy runs; the returned guard holds the lock
        AnotherRuns,  // a copy holds the lock: this one should end
        Unavailable,  // no lock could be made: run without the guard
    };

    // Takes the lock "folder/name.lock" without waiting. On AnotherRuns the
    // running copy has been asked to raise its window.
    static Result Acquire(const std::string& folder, const std::string& name, std::unique_ptr<TSingleInstance>& out);

    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when another copy asked this one to raise its window since the
    // last call. Never blocks; the socket is read on every eighth call (the
    // frame loop asks every frame).
    bool TakeRaiseRequest();

    // Asks the copy holding "folder/name.lock" to raise its window; false when
    // none listens.
    static bool AskToRaise(const std::string& folder, const std::string& name);

private:
    TSingleInstance(int lockFd, int socketFd, std::string socketPath)
        : lockFd_(lockFd), socketFd_(socketFd), socketPath_(std::move(socketPath)) {}
    int lockFd_ = -1;
    int socketFd_ = -1;
    std::string socketPath_;
    uint32_t calls_ = 0;
};

}  // namespace zel
