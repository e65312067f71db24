// The built-in system information: answers the engine's machine queries
// ("OS,Name", "CPU,clock", "MEM,TotalMemory", "DISPLAY,Width", "DRIVE,Avail,/"
// ...) from uname and os-release, /proc/cpuinfo, sysinfo, the mount table
// with statvfs (mount points stand in for drive letters) and the display and
// sound facts the shell passes in. Queries that only mean something on the
// original platform (service packs, DirectX, file version resources) answer
// "N/A"; unknown queries answer the empty text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

// What the "misc" utility word "info" and the settings dialogs ask.
class ISystemInfo {
public:
    virtual ~ISystemInfo() = default;
    // The answer (Shift-JIS) to a comma-separated query, words compared
    // without regard to case; empty when there is none.
    virtual std::string Query(std::string_view key) = 0;
};

struct TDisplayFacts {
    bool Known = false;
    std::string Name;  // UTF-8
    int32_t Width = 0, Height = 0, Color = 0, Refresh = 0;
};

struct TMountFacts {
    std::string Dir, Device, Type;  // UTF-8
};

// Where the facts come from; each member may be replaced (tests give fixed
// facts). Defaults read this machine.
struct TSystemSources {
    std::function<bool(const std::string& path, std::string& out)> readFile;
    // sysname, release, version, machine
    std::function<std::vector<std::string>()> uname;
    // available, total physical memory; free, total swap (bytes)
    std::function<std::vector<uint64_t>()> memory;
    std::function<std::vector<TMountFacts>()> mounts;
    // available, total bytes of the file system at dir; empty when unknown
    std::function<std::vector<uint64_t>(const std::string& dir)> space;
    std::function<TDisplayFacts()> display;
    std::function<std::string()> soundName;  // UTF-8; empty when no sound device
    static TSystemSources Real();
};

class TDllSystemInfo final : public ISystemInfo {
public:
    explicit TDllSystemInfo(TSystemSources sources = TSystemSources::Real());
    std::string Query(std::string_view key) override;
    // Replaces the display and sound facts (the shell, once its devices exist).
    void SetDevices(std::function<TDisplayFacts()> display, std::function<std::string()> soundName);

private:
    std::string Answer(const std::vector<std::string>& words);
    std::string CpuField(std::string_view name);
    bool CpuFlag(std::string_view flag);
    std::string CacheKb(int level);
    TSystemSources src_;
    std::string cpuinfo_;
    bool cpuRead_ = false;
};

// The engine's one system information (the shell gives it the display and
// sound facts at start-up).
TDllSystemInfo& SystemInformation();

}  // namespace zel
