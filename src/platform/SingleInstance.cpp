#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zel {

namespace fs = std::filesystem;

namespace {

constexpr char kRaise[] = "raise";

// A Unix socket address for path; false when the path does not fit.
bool SocketAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() + 1 > sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A folder that is this user's alone: a real folder (no link), owned by us,
// that nobody else may write to.
bool OwnFolder(const std::string& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string InstanceLockName(const std::string& executablePath, const std::string& gameRoot) {
    std::string exe = fs::path(executablePath).filename().string();
    for (char& c : exe)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::absolute(gameRoot, ec), ec);
    const std::string key = root.lexically_normal().string();
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return "application_" + exe + "_" + hex;
}

std::string InstanceLockFolder() {
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x == '/' && OwnFolder(x)) return x;
    const std::string folder = "/tmp/zel-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return OwnFolder(folder) ? folder : std::string();
}

TSingleInstance::Result TSingleInstance::Acquire(const std::string& folder, const std::string& name,
                                                 std::unique_ptr<TSingleInstance>& out) {
    out.reset();
    if (folder.empty()) return Result::Unavailable;
    const std::string base = folder + "/" + name;
    const int fd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        if (!taken) return Result::Unavailable;
        AskToRaise(folder, name);
        return Result::AnotherRuns;
    }
    // The lock is ours: a socket file still there was left by a copy that
    // ended without removing it.
    const std::string socketPath = base + ".sock";
    int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr;
    if (sock >= 0 && SocketAddress(socketPath, addr)) {
        ::unlink(socketPath.c_str());
        if (::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(sock);
            sock = -1;
        }
    } else if (sock >= 0) {
        ::close(sock);
        sock = -1;
    }
    // Without the socket the guard still keeps a second copy out; it only
    // cannot raise this window.
    out.reset(new TSingleInstance(fd, sock, sock >= 0 ? socketPath : std::string()));
    return Result::Acquired;
}

TSingleInstance::~TSingleInstance() {
    if (socketFd_ >= 0) {
        ::unlink(socketPath_.c_str());
        ::close(socketFd_);
    }
    // The lock file stays: removing it would let a copy that opened it just
    // now lock a file no later copy sees.
    if (lockFd_ >= 0) ::close(lockFd_);
}

bool TSingleInstance::TakeRaiseRequest() {
    if (socketFd_ < 0) return false;
    // Every eighth call: the frame loop asks every frame, and a raise can
    // wait a fifth of a second.
    if (calls_++ % 8 != 0) return false;
    bool asked = false;
    char buf[16];
    for (;;) {
        const ssize_t n = ::recv(socketFd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0) break;
        if (static_cast<size_t>(n) == sizeof kRaise - 1 && std::memcmp(buf, kRaise, sizeof kRaise - 1) == 0)
            asked = true;
    }
    return asked;
}

bool TSingleInstance::AskToRaise(const std::string& folder, const std::string& name) {
    sockaddr_un addr;
    if (!SocketAddress(folder + "/" + name + ".sock", addr)) return false;
    const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return false;
    const bool sent = ::sendto(sock, kRaise, sizeof kRaise - 1, MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&addr), sizeof addr) >= 0;
    ::close(sock);
    return sent;
}

}  // namespace zel
