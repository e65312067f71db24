/*
 * Builds the configuration dialog's system report as one string, one "label :value" line each,
 * under section headers. Settings values are formatted from the record. Machine facts are asked of
 * ISystemInfo by comma-joined keys, and an empty answer prints "N/A". Memory and drive sizes are
 * parsed as byte counts and shown as whole mebibytes; the drives come from a comma-separated list.
 */
#include "shell/SystemReport.h"

#include <cstdio>
#include <string_view>

#include "base/SjisText.h"
#include "ext/uDllSystemInfo.h"
#include "shell/SystemConfigLib.h"

namespace zel {

namespace {

constexpr const char* kNa = "N/A";

// printf into a string (the labels are fixed texts of the report).
template <class... A>
std::string Format(const char* format, A... args) {
    // A line longer than 511 bytes is cut.
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

std::string Or(std::string v) { return v.empty() ? std::string(kNa) : v; }

// Bytes as whole mebibytes; -1 when the answer is not a number.
long long Mebibytes(const std::string& bytes) {
    // Uses the settings parser, so a "$" hexadecimal answer counts too. The result is floored; for
    // example, "3221225472" gives 3072.
    const std::optional<int64_t> v = ParseSettingInt(bytes);
    return v && *v >= 0 ? static_cast<long long>(*v / (1024 * 1024)) : -1;
}

}  // namespace

std::string BuildSystemReport(ISystemInfo& info, const TSystemData& s) {
    std::string r;
    auto line = [&r](const std::string& text) { r += text + "\r\n"; };
    auto q = [&info](std::string_view key) { return Or(info.Query(key)); };
    line(Sj("■APPLICATION"));
    // The second field is the compile date from __DATE__.
    line(Format("Version:Build %s (%s)", "zel", __DATE__));
    line(Format("       :%s", s.VersionText.c_str()));
    line(Sj("■CONFIG"));
    line(Format("Screen :%d", s.FullScreen));
    line(Format("Color  :%d", s.ColorMode));
    line(Format("FPSLim :%d", s.FPSLimit));
    line(Format("IL     :%d", s.Interlace));
    line(Format("SndLen :%d", s.StreamLength));
    line(Format("GamePad:%d", s.UseGamePad));
    line(Format("Movie  :%d", s.MovieDecoder));
    line(Format("CRC    :%d", s.CRCCheck));
    line(Format("Cache  :%d", s.CacheSize));
    line(Sj("■OS"));
    line("Name   :" + q("OS,Name"));
    line("Build  :" + q("OS,Build"));
    line(Sj("■DirectX"));
    line("Version:" + q("DirectX,Version"));
    line("ddraw  :" + q("File,FileVersion,ddraw.dll"));
    line(Sj("■CPU"));
    line(Format("Name   :%s (famiry%s/model%s/stepping%s)", q("CPU,Name").c_str(), q("CPU,Famiry").c_str(),
                q("CPU,Model").c_str(), q("CPU,Stepping").c_str()));
    line(Format("Clock  :%sMHz", q("CPU,clock").c_str()));
    line(Format("L1Cache:%sKB", q("CPU,L1Cache").c_str()));
    line(Format("L2Cache:%sKB", q("CPU,L2Cache").c_str()));
    line(Sj("■MEMORY"));
    // Raw answers are used here, not q, so an empty answer reaches Mebibytes as -1. Either value
    // missing prints the whole line as "N/A".
    const long long avail = Mebibytes(info.Query("MEM,AvailMemory")), total = Mebibytes(info.Query("MEM,TotalMemory"));
    line(avail < 0 || total < 0 ? std::string("Memory :") + kNa : Format("Memory :%lld/%lldMB", avail, total));
    line(Sj("■DISPLAY/VGA"));
    line("Name   :" + q("DISPLAY,Name,0"));
    line(Format("State  :%sx%s %sbit %sHz", q("DISPLAY,Width").c_str(), q("DISPLAY,Height").c_str(),
                q("DISPLAY,Color").c_str(), q("DISPLAY,Refresh").c_str()));
    line(Sj("■SOUND"));
    line("Name   :" + q("SOUND,Name,0"));
    line(Sj("■DRIVE"));
    const std::string drives = info.Query("DRIVE,drives");
    // An empty drive list prints a single "N/A" line. Empty fields between commas are skipped
    // below.
    if (drives.empty()) line(kNa);
    for (const std::string& d : SplitFields(",", drives, true)) {
        if (d.empty()) continue;
        const long long free = Mebibytes(info.Query("DRIVE,Avail," + d)),
                        all = Mebibytes(info.Query("DRIVE,Total," + d));
        // A drive whose free or total size does not parse prints "N/A" in place of its sizes and
        // file system.
        if (free < 0 || all < 0) line(d + "      :" + kNa);
        else line(Format("%s      :%lld/%lldMB %s", d.c_str(), free, all, q("DRIVE,FileSystem," + d).c_str()));
    }
    return r;
}

}  // namespace zel
