// The system information against fixed facts: each query's answer, words in
// any case, the first processor only, mount points standing in for drives,
// what no display or sound device answers; and the real machine's answers
// in their forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "ext/uDllSystemInfo.h"

using namespace zel;

namespace {

// Fake sources: files from a fixed map, kernel facts, memory, four mounts with free space known
// for / alone, a display and a sound name. The map is static so the capture-free lambda can read
// it after Fake returns.
TSystemSources Fake() {
    TSystemSources s;
    static const std::map<std::string, std::string> files = {
        {"/etc/os-release", "NAME=\"Plain\"\nPRETTY_NAME=\"Plain Linux 12\"\n"},
        {"/proc/cpuinfo",
         "processor\t: 0\nvendor_id\t: GenuineTest\ncpu family\t: 6\nmodel\t\t: 158\nmodel name\t: Test CPU @ 3.00GHz\n"
         "stepping\t: 10\ncpu MHz\t\t: 2999.6\nflags\t\t: fpu mmx sse sse2 ht lm\n\n"
         "processor\t: 1\nmodel name\t: Second\n"},
        {"/sys/devices/system/cpu/cpu0/cache/index0/level", "1\n"},
        {"/sys/devices/system/cpu/cpu0/cache/index0/type", "Data\n"},
        {"/sys/devices/system/cpu/cpu0/cache/index0/size", "32K\n"},
        {"/sys/devices/system/cpu/cpu0/cache/index1/level", "1\n"},
        {"/sys/devices/system/cpu/cpu0/cache/index1/type", "Instruction\n"},
        {"/sys/devices/system/cpu/cpu0/cache/index1/size", "64K\n"},
        {"/sys/devices/system/cpu/cpu0/cache/index2/level", "2\n"},
        {"/sys/devices/system/cpu/cpu0/cache/index2/type", "Unified\n"},
        {"/sys/devices/system/cpu/cpu0/cache/index2/size", "2M\n"},
    };
    // A path not in the map reads as failure, as a missing file would.
    s.readFile = [](const std::string& path, std::string& out) {
        auto it = files.find(path);
        if (it == files.end()) return false;
        out = it->second;
        return true;
    };
    // Kernel name, release, version and machine; the release is what OS,Build answers.
    s.uname = [] { return std::vector<std::string>{"Linux", "6.1.0-test", "#1 SMP", "x86_64"}; };
    // Available and total memory, then available and total pages, in the order the MEM answers
    // show.
    s.memory = [] { return std::vector<uint64_t>{6000000000ull, 17179869184ull, 1, 2}; };
    s.mounts = [] {
        return std::vector<TMountFacts>{{"/", "/dev/sda1", "ext4"},
                                        {"/proc", "proc", "proc"},
                                        {"/media/usb", "/dev/sdb1", "vfat"},
                                        {"/mnt/a,b", "server:/x", "nfs"}};
    };
    // Available then total bytes for / only; any other mount point gets no figures, so its DRIVE
    // answers are empty.
    s.space = [](const std::string& dir) {
        return dir == "/" ? std::vector<uint64_t>{5368709120ull, 10737418240ull} : std::vector<uint64_t>{};
    };
    // Present, then name, width, height, colour depth and refresh, as the DISPLAY answers show.
    s.display = [] { return TDisplayFacts{true, "x11 Test Monitor", 1920, 1080, 24, 60}; };
    s.soundName = [] { return std::string("pulseaudio"); };
    return s;
}

TEST(SystemInfo, AnswersFromTheFactsGiven) {
    TDllSystemInfo info(Fake());
    // Worked values: cpu MHz 2999.6 answers 3000; L2's 2M answers 2048, in units of K; the flags
    // line has mmx, sse2, ht and lm but no 3dnow, giving the 1s and the 0. The second processor's
    // model name is never used, and /proc, a proc mount, is missing from drives.
    struct {
        const char* query;
        const char* want;
    } cases[] = {
        {"OS,Name", "Plain Linux 12"},
        {"os,build", "6.1.0-test"},
        {"OS,CSDVersion", "N/A"},
        {"DirectX,Version", "N/A"},
        {"File,FileVersion,ddraw.dll", "N/A"},
        {"CPU,Name", "Test CPU @ 3.00GHz"},  // the first processor's
        {"CPU,Famiry", "6"},
        {"CPU,Model", "158"},
        {"CPU,Stepping", "10"},
        {"CPU,vender", "GenuineTest"},
        {"CPU,clock", "3000"},
        {"CPU,L1Cache", "32"},  // the data cache, not the instruction cache
        {"CPU,L2Cache", "2048"},
        {"CPU,MMX", "1"},
        {"CPU,SSE2", "1"},
        {"CPU,3DNow", "0"},
        {"CPU,HTT", "1"},
        {"CPU,X8664", "1"},
        {"MEM,AvailMemory", "6000000000"},  // bytes beyond 32 bits
        {"MEM,TotalMemory", "17179869184"},
        {"MEM,AvailPage", "1"},
        {"MEM,TotalPage", "2"},
        {"DISPLAY,Name,0", "x11 Test Monitor"},
        {"DISPLAY,Width", "1920"},
        {"DISPLAY,Height", "1080"},
        {"DISPLAY,Color", "24"},
        {"DISPLAY,Refresh", "60"},
        {"SOUND,Name,0", "pulseaudio"},
        {"DRIVE,drives", "/,/media/usb,/mnt/a,b"},  // kernel views left out
        {"DRIVE,Name,/", "/dev/sda1"},
        {"DRIVE,Type,/", "Fixed"},
        {"DRIVE,Type,/media/usb", "Removable"},
        {"DRIVE,Type,/mnt/a,b", "Network"},  // the rest of the text is the mount point
        {"DRIVE,Avail,/", "5368709120"},
        {"DRIVE,Total,/", "10737418240"},
        {"DRIVE,FileSystem,/", "ext4"},
        {"DRIVE,Total,/nowhere", ""},
        {"CPU,Nothing", ""},
        {"", ""},
        {",,,", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(info.Query(c.query), c.want) << c.query;
}

TEST(SystemInfo, AnswersFitTheQueryBuffer) {
    TSystemSources s = Fake();
    // 600 mount points of 3 bytes: the list is cut to 1023 bytes, NUL excluded.
    s.mounts = [] {
        std::vector<TMountFacts> all;
        for (int i = 0; i < 600; ++i) all.push_back({"/m" + std::to_string(i % 10), "/dev/x", "ext4"});
        return all;
    };
    TDllSystemInfo info(s);
    EXPECT_EQ(info.Query("DRIVE,drives").size(), 1023u);
}

TEST(SystemInfo, NoDisplayOrSoundDevice) {
    TSystemSources s = Fake();
    // A default TDisplayFacts stands for no display: its name answers N/A and its figures answer
    // empty.
    s.display = [] { return TDisplayFacts{}; };
    s.soundName = [] { return std::string(); };
    TDllSystemInfo info(s);
    EXPECT_EQ(info.Query("DISPLAY,Name,0"), "N/A");
    EXPECT_EQ(info.Query("DISPLAY,Width"), "");
    EXPECT_EQ(info.Query("SOUND,Name,0"), "N/A");
}

TEST(SystemInfo, ThisMachineAnswersInTheirForms) {
    // The default constructor reads the real machine, so only the forms are checked: digits for
    // counts, 0 or 1 for flags.
    TDllSystemInfo info;
    auto number = [](const std::string& s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    EXPECT_FALSE(info.Query("OS,Name").empty());
    EXPECT_FALSE(info.Query("OS,Build").empty());
    for (const char* q : {"MEM,AvailMemory", "MEM,TotalMemory", "MEM,AvailPage", "MEM,TotalPage", "DRIVE,Total,/"})
        EXPECT_TRUE(number(info.Query(q))) << q << ": " << info.Query(q);
    // Total memory must also be above zero, which digits alone would not ensure.
    EXPECT_GT(std::strtoull(info.Query("MEM,TotalMemory").c_str(), nullptr, 10), 0u);
    for (const char* q : {"CPU,MMX", "CPU,SSE", "CPU,SSE2", "CPU,3DNow", "CPU,HTT", "CPU,X8664"}) {
        const std::string a = info.Query(q);
        EXPECT_TRUE(a == "0" || a == "1") << q << ": " << a;
    }
}

}  // namespace
