#include "records/SaveFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/HostPath.h"

namespace zel {

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadBytes(const std::string& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteTemp(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool SwapPaths(const std::string& a, const std::string& b, std::string* why, TSwapStep* step) {
    auto fail = [why, step](TSwapStep failed, const char* text) {
        if (why) *why = text;
        if (step) *step = failed;
        return false;
    };
    if (a == b) return true;
    std::string bytesA, bytesB;
    const bool hasA = IsRegularFile(a), hasB = IsRegularFile(b);
    if (!hasA && !hasB) return true;
    if ((hasA && !ReadBytes(a, bytesA)) || (hasB && !ReadBytes(b, bytesB)))
        return fail(TSwapStep::Read, "a save file cannot be read");
    // A's content goes to B and B's to A; each is written whole before any rename.
    const std::string tmpA = a + ".swap", tmpB = b + ".swap";
    if (hasA && !WriteTemp(tmpB, bytesA)) {
        ::unlink(tmpB.c_str());
        return fail(TSwapStep::Write, "a save file cannot be written");
    }
    if (hasB && !WriteTemp(tmpA, bytesB)) {
        ::unlink(tmpA.c_str());
        if (hasA) ::unlink(tmpB.c_str());
        return fail(TSwapStep::Write, "a save file cannot be written");
    }
    if (hasA) {
        if (::rename(tmpB.c_str(), b.c_str()) != 0) {
            ::unlink(tmpB.c_str());
            if (hasB) ::unlink(tmpA.c_str());
            return fail(TSwapStep::Write, "a save file cannot be renamed");
        }
        // B now holds A's save and A still holds it too: B's own is in tmpA.
    }
    if (hasB) {
        if (::rename(tmpA.c_str(), a.c_str()) != 0) {
            // Put B's save back where it was; A's save is still in A.
            if (hasA) ::rename(tmpA.c_str(), b.c_str());
            ::unlink(tmpA.c_str());
            return fail(TSwapStep::Write, "a save file cannot be renamed");
        }
    } else if (::unlink(a.c_str()) != 0) {
        return fail(TSwapStep::Remove, "a moved save file cannot be removed");  // copied, nothing lost
    }
    if (!hasA && ::unlink(b.c_str()) != 0) return fail(TSwapStep::Remove, "a moved save file cannot be removed");
    return true;
}

}  // namespace

std::optional<std::string> SaveFilePath(const std::string& folder, std::string_view name) {
    // A save that is there is found in any case ("Slot.svd" is "slot.svd"),
    // and written over where it is; a new one takes the name as written. A
    // name that would leave the folder (or is empty) has no path.
    return THostPaths(folder).ForWriting(name);
}

bool SaveFileExists(const std::string& folder, std::string_view name) {
    const auto path = SaveFilePath(folder, name);
    return path && IsRegularFile(*path);
}

bool DeleteSaveFile(const std::string& folder, std::string_view name) {
    const auto path = SaveFilePath(folder, name);
    return path && ::unlink(path->c_str()) == 0;
}

bool SwapSaveFiles(const std::string& folder, std::string_view a, std::string_view b, std::string* why,
                   TSwapStep* step) {
    if (step) *step = TSwapStep::None;
    const auto pa = SaveFilePath(folder, a), pb = SaveFilePath(folder, b);
    if (!pa || !pb) {
        if (why) *why = "a save name leaves the save folder";
        if (step) *step = TSwapStep::Write;
        return false;
    }
    return SwapPaths(*pa, *pb, why, step);
}

}  // namespace zel
