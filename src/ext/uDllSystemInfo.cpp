/*
 * Answers the engine's comma-separated machine queries as Shift-JIS text of at most 1023 bytes.
 * Query splits the key into at most three trimmed words, Answer picks the answer by the first two
 * words, and the third word names a mount point for drive queries. Every fact comes through the
 * replaceable TSystemSources functions: Real reads this machine, and SetDevices later swaps in
 * display and sound facts. /proc/cpuinfo is read once and cached in cpuinfo_ for every later CPU
 * query. UTF-8 facts are converted to Shift-JIS, and a fact that fails conversion answers the
 * empty text.
 */
#include "ext/uDllSystemInfo.h"

#include <mntent.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/AtomicFile.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "ext/uScriptObjectDLL.h"

namespace zel {

namespace {

constexpr const char* kNotApplicable = "N/A";
constexpr size_t kAnswerMax = 1023;

// The value of a "Name : value" line of /proc/cpuinfo (the first processor).
std::string ProcField(const std::string& text, std::string_view name) {
    for (std::string_view line : SplitLines(text)) {
        // /proc/cpuinfo separates processors with a blank line, so only fields of the first block
        // are searched.
        if (line.empty()) break;  // the end of the first processor's block
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
        if (key != name) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        return std::string(value);
    }
    return {};
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

std::string OsReleaseName(const TSystemSources& src) {
    std::string text;
    // /usr/lib/os-release is read only when /etc/os-release cannot be.
    if (!src.readFile("/etc/os-release", text) && !src.readFile("/usr/lib/os-release", text)) return {};
    // Keys are tried in this order, so PRETTY_NAME wins over NAME wherever the two lines sit; a
    // matching pair of quotes is stripped, so PRETTY_NAME="Debian" gives Debian.
    for (const char* key : {"PRETTY_NAME=", "NAME="}) {
        for (std::string_view line : SplitLines(text)) {
            if (line.rfind(key, 0) != 0) continue;
            std::string v(line.substr(std::string_view(key).size()));
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

// A drive's kind, named as a player would: a mount point stands for a drive.
std::string DriveType(const TMountFacts& m) {
    const std::string& t = m.Type;
    // File system types are checked before the mount point, so an NFS mount under /media/ still
    // counts as Network.
    if (t == "nfs" || t == "nfs4" || t == "cifs" || t == "smbfs" || t == "fuse.sshfs" || t == "9p") return "Network";
    if (t == "iso9660" || t == "udf") return "CD-ROM";
    if (t == "tmpfs" || t == "ramfs") return "RAM";
    if (m.Dir.rfind("/media/", 0) == 0 || m.Dir.rfind("/run/media/", 0) == 0) return "Removable";
    return "Fixed";
}

// File systems that hold files of the player's, not the kernel's views.
bool IsStorage(const TMountFacts& m) {
    // A device that is not a path (proc, sysfs, tmpfs and the like) counts only for the network,
    // overlay, zfs and btrfs types listed here.
    if (m.Device.empty() || m.Device[0] != '/') {
        const std::string& t = m.Type;
        return t == "nfs" || t == "nfs4" || t == "cifs" || t == "smbfs" || t == "fuse.sshfs" || t == "9p" ||
               t == "overlay" || t == "zfs" || t == "btrfs";
    }
    // Loop devices are left out unless they carry an iso9660 image, which counts like a CD.
    return m.Device.rfind("/dev/loop", 0) != 0 || m.Type == "iso9660";
}

std::string Utf8Answer(const std::string& utf8) {
    std::string sjis;
    // A name that has no Shift-JIS form answers the empty text, not a garbled one.
    return Utf8ToSjis(utf8, sjis) ? sjis : std::string();
}

}  // namespace

TSystemSources TSystemSources::Real() {
    TSystemSources s;
    s.readFile = [](const std::string& path, std::string& out) { return ReadWholeFile(path, out); };
    s.uname = []() -> std::vector<std::string> {
        struct utsname u {};
        if (::uname(&u) != 0) return {};
        return {u.sysname, u.release, u.version, u.machine};
    };
    s.memory = []() -> std::vector<uint64_t> {
        struct sysinfo i {};
        if (::sysinfo(&i) != 0) return {};
        // A mem_unit of 0 is taken as 1, so the sizes below are never zeroed.
        const uint64_t unit = i.mem_unit ? i.mem_unit : 1;
        uint64_t avail = static_cast<uint64_t>(i.freeram) * unit;
        // What a new program may use: free memory plus what the kernel gives back.
        std::string meminfo;
        if (ReadWholeFile("/proc/meminfo", meminfo)) {
            const size_t at = meminfo.find("MemAvailable:");
            // The number follows the 13 characters of "MemAvailable:" and is given in kB, so
            // "MemAvailable: 2048 kB" gives 2097152 bytes; without the line, free RAM stays the
            // answer.
            if (at != std::string::npos) avail = std::strtoull(meminfo.c_str() + at + 13, nullptr, 10) * 1024;
        }
        return {avail, static_cast<uint64_t>(i.totalram) * unit, static_cast<uint64_t>(i.freeswap) * unit,
                static_cast<uint64_t>(i.totalswap) * unit};
    };
    s.mounts = []() {
        std::vector<TMountFacts> out;
        FILE* f = ::setmntent("/proc/self/mounts", "r");
        if (!f) return out;
        struct mntent entry {};
        char buf[4096];
        while (::getmntent_r(f, &entry, buf, sizeof buf))
            out.push_back({entry.mnt_dir, entry.mnt_fsname, entry.mnt_type});
        ::endmntent(f);
        return out;
    };
    s.space = [](const std::string& dir) -> std::vector<uint64_t> {
        struct statvfs v {};
        if (::statvfs(dir.c_str(), &v) != 0) return {};
        // f_bavail counts the blocks an unprivileged user may still use, so Avail can be less than
        // free space.
        return {static_cast<uint64_t>(v.f_bavail) * v.f_frsize, static_cast<uint64_t>(v.f_blocks) * v.f_frsize};
    };
    // The defaults report no display and no sound device until SetDevices replaces them.
    s.display = [] { return TDisplayFacts{}; };
    s.soundName = [] { return std::string(); };
    return s;
}

TDllSystemInfo::TDllSystemInfo(TSystemSources sources) : src_(std::move(sources)) {}

void TDllSystemInfo::SetDevices(std::function<TDisplayFacts()> display, std::function<std::string()> soundName) {
    // An empty function leaves the current source in place, so either device may be set alone.
    if (display) src_.display = std::move(display);
    if (soundName) src_.soundName = std::move(soundName);
}

std::string TDllSystemInfo::Query(std::string_view key) {
    // Words split on commas, trimmed; the last word of a drive query is the
    // rest of the text (a mount point may hold a comma).
    std::vector<std::string> words(1);
    for (size_t i = 0; i < key.size(); i = NextCharPos(key, i)) {
        // Only the first two commas split, so "DRIVE,Avail,/mnt/a,b" gives the words DRIVE, Avail
        // and /mnt/a,b.
        if (key[i] == ',' && words.size() < 3) words.emplace_back();
        else words.back().append(key.substr(i, CharLen(key, i)));
    }
    for (std::string& w : words) {
        while (!w.empty() && w.front() == ' ') w.erase(0, 1);
        while (!w.empty() && w.back() == ' ') w.pop_back();
    }
    // An answer fits the 1024-byte buffer of the query contract, NUL included.
    const std::string answer = Answer(words);
    // The cut keeps whole Shift-JIS characters: an answer whose double-byte character starts at
    // byte 1022 is cut to 1022 bytes.
    return std::string(CutOnCharacter(answer, kAnswerMax));
}

std::string TDllSystemInfo::CpuField(std::string_view name) {
    if (!cpuRead_) {
        // The flag is set before reading, so a failed read is never retried and every later CPU
        // query answers empty.
        cpuRead_ = true;
        if (!src_.readFile || !src_.readFile("/proc/cpuinfo", cpuinfo_)) cpuinfo_.clear();
    }
    return ProcField(cpuinfo_, name);
}

bool TDllSystemInfo::CpuFlag(std::string_view flag) {
    // Built by appending: GCC 12 at -O3 misreads "text" + std::string&& as an
    // overlapping copy (its bug 105651) and -Werror stops the release build.
    std::string flags(1, ' ');
    flags += CpuField("flags");
    flags += ' ';
    std::string word(1, ' ');
    word += flag;
    word += ' ';
    return flags.find(word) != std::string::npos;
}

std::string TDllSystemInfo::CacheKb(int level) {
    // The first processor's caches of that level (data and unified ones).
    for (int i = 0; i < 8; ++i) {
        std::string base = "/sys/devices/system/cpu/cpu0/cache/index";
        base += std::to_string(i);
        base += '/';
        std::string lv, type, size;
        if (!src_.readFile(base + "level", lv)) break;
        if (std::atoi(lv.c_str()) != level) continue;
        src_.readFile(base + "type", type);
        // A type that cannot be read is empty and not "Instruction", so that cache still counts.
        if (Trimmed(type) == "Instruction") continue;
        if (!src_.readFile(base + "size", size)) continue;
        size = Trimmed(size);
        long n = std::atol(size.c_str());
        // Sizes read as "32K" give 32, and "1M" gives 1 times 1024, 1024 KB.
        if (!size.empty() && size.back() == 'M') n *= 1024;
        return std::to_string(n);
    }
    return {};
}

std::string TDllSystemInfo::Answer(const std::vector<std::string>& w) {
    // A word beyond the key's end never matches, so "CPU" alone falls through every CPU branch to
    // the empty answer.
    auto is = [&w](size_t i, std::string_view word) { return i < w.size() && EqualsNoCase(w[i], word); };
    const std::string arg = w.size() > 2 ? w[2] : std::string();
    if (is(0, "OS")) {
        if (is(1, "Name")) {
            std::string name = OsReleaseName(src_);
            // Without an os-release file the kernel's sysname (Linux) stands as the OS name.
            if (name.empty() && src_.uname) {
                const auto u = src_.uname();
                if (!u.empty()) name = u[0];
            }
            return Utf8Answer(name);
        }
        if (is(1, "Build")) {
            const auto u = src_.uname ? src_.uname() : std::vector<std::string>{};
            // The build answer is the kernel release, the second uname string.
            return u.size() > 1 ? Utf8Answer(u[1]) : std::string();
        }
        if (is(1, "CSDVersion")) return kNotApplicable;
        return {};
    }
    if (is(0, "DirectX")) return is(1, "Version") ? kNotApplicable : std::string();
    if (is(0, "File")) return is(1, "FileVersion") ? kNotApplicable : std::string();
    if (is(0, "CPU")) {
        if (is(1, "Name")) return Utf8Answer(CpuField("model name"));
        // Both spellings are accepted as query words.
        if (is(1, "Famiry") || is(1, "Family")) return Utf8Answer(CpuField("cpu family"));
        if (is(1, "Model")) return Utf8Answer(CpuField("model"));
        if (is(1, "Stepping")) return Utf8Answer(CpuField("stepping"));
        if (is(1, "vender") || is(1, "vendor")) return Utf8Answer(CpuField("vendor_id"));
        if (is(1, "clock")) {
            const std::string mhz = CpuField("cpu MHz");
            if (mhz.empty()) return {};
            // The MHz text is rounded to the nearest whole number: "2394.456" answers 2394.
            return std::to_string(static_cast<long>(std::lround(std::strtod(mhz.c_str(), nullptr))));
        }
        if (is(1, "L1Cache")) return CacheKb(1);
        if (is(1, "L2Cache")) return CacheKb(2);
        static constexpr std::pair<std::string_view, std::string_view> kFlags[] = {
            {"MMX", "mmx"}, {"SSE", "sse"}, {"SSE2", "sse2"}, {"3DNow", "3dnow"}, {"HTT", "ht"}, {"X8664", "lm"}};
        for (const auto& [word, flag] : kFlags)
            if (is(1, word)) return CpuFlag(flag) ? "1" : "0";
        return {};
    }
    if (is(0, "MEM")) {
        const auto m = src_.memory ? src_.memory() : std::vector<uint64_t>{};
        if (m.size() < 4) return {};
        // The four values keep the order of TSystemSources::memory, so AvailPage and TotalPage
        // answer free and total swap.
        if (is(1, "AvailMemory")) return std::to_string(m[0]);
        if (is(1, "TotalMemory")) return std::to_string(m[1]);
        if (is(1, "AvailPage")) return std::to_string(m[2]);
        if (is(1, "TotalPage")) return std::to_string(m[3]);
        return {};
    }
    if (is(0, "DISPLAY")) {
        const TDisplayFacts d = src_.display ? src_.display() : TDisplayFacts{};
        // An unknown display answers N/A only for its name; its numbers answer empty.
        if (!d.Known) return is(1, "Name") ? kNotApplicable : std::string();
        if (is(1, "Name")) return Utf8Answer(d.Name);
        if (is(1, "Width")) return std::to_string(d.Width);
        if (is(1, "Height")) return std::to_string(d.Height);
        if (is(1, "Color")) return std::to_string(d.Color);
        if (is(1, "Refresh")) return std::to_string(d.Refresh);
        return {};
    }
    if (is(0, "SOUND")) {
        if (!is(1, "Name")) return {};
        const std::string name = src_.soundName ? src_.soundName() : std::string();
        // No sound device answers N/A, not the empty text.
        return name.empty() ? std::string(kNotApplicable) : Utf8Answer(name);
    }
    if (is(0, "DRIVE")) {
        const auto all = src_.mounts ? src_.mounts() : std::vector<TMountFacts>{};
        if (is(1, "drives")) {
            std::string out;
            for (const TMountFacts& m : all) {
                // Drives are listed as comma-joined mount points, in mount table order, storage
                // ones only.
                if (!IsStorage(m)) continue;
                if (!out.empty()) out += ",";
                out += m.Dir;
            }
            return Utf8Answer(out);
        }
        // The drive word arrives in Shift-JIS while mount points are UTF-8, and it must equal a
        // mount point exactly; a path below one does not match.
        const std::string dir = SjisToUtf8(arg);
        // The mount that holds dir; the last such mount hides earlier ones.
        const TMountFacts* found = nullptr;
        for (const TMountFacts& m : all)
            if (m.Dir == dir) found = &m;
        if (!found) return {};
        if (is(1, "Name")) return Utf8Answer(found->Device);
        if (is(1, "Type")) return DriveType(*found);
        if (is(1, "FileSystem")) return Utf8Answer(found->Type);
        if (is(1, "Avail") || is(1, "Total")) {
            const auto sp = src_.space ? src_.space(found->Dir) : std::vector<uint64_t>{};
            if (sp.size() < 2) return {};
            return std::to_string(is(1, "Avail") ? sp[0] : sp[1]);
        }
        return {};
    }
    return {};
}

TDllSystemInfo& SystemInformation() {
    // Built on first use with this machine's sources, so its display and sound facts stay unknown
    // until SetDevices is called.
    static TDllSystemInfo info;
    return info;
}

}  // namespace zel
