// The built-in system information answers a headless game's "info" queries
// with this machine's values.
#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

using namespace zel::e2e;

namespace {

// Returns the value of the first /proc/cpuinfo line that starts with NAME: the text after that
// line's colon with leading spaces removed, or empty when there is no such line or colon.
std::string CpuInfoField(const std::string& name) {
    std::string text;
    zel::ReadWholeFile("/proc/cpuinfo", text);
    const size_t at = text.find("\n" + name);
    // Start is 0 when the file begins with NAME, else just past the newline before the first
    // match, or npos when there is no match.
    const size_t start = text.rfind(name, 0) == 0 ? 0 : at == std::string::npos ? at : at + 1;
    if (start == std::string::npos) return {};
    const size_t colon = text.find(':', start), end = text.find('\n', start);
    // A colon past the line's end belongs to a later line, so this field has no value.
    if (colon == std::string::npos || colon > end) return {};
    // For "model name\t: X" this takes " X", and the loop below drops the leading space.
    std::string v = text.substr(colon + 1, end - colon - 1);
    while (!v.empty() && v.front() == ' ') v.erase(0, 1);
    return v;
}

TEST(SystemInfoGame, InfoQueriesAnswerWithThisMachinesValues) {
    const RunResult r = RunGame("sysinfo", WorkFolder("sysinfo"), {.frames = 10, .step = 50});
    ASSERT_EQ(r.status, 0) << r.err;
    struct utsname u {};
    ASSERT_EQ(::uname(&u), 0);
    struct sysinfo si {};
    ASSERT_EQ(::sysinfo(&si), 0);
    struct statvfs root {};
    ASSERT_EQ(::statvfs("/", &root), 0);
    // A mem_unit of 0 counts as 1, and the byte total is cut to whole megabytes: 8589934592 bytes
    // gives 8192.
    const uint64_t memMb = static_cast<uint64_t>(si.totalram) * (si.mem_unit ? si.mem_unit : 1) / 1048576;
    const uint64_t rootMb = static_cast<uint64_t>(root.f_blocks) * root.f_frsize / 1048576;
    struct {
        const char* var;
        std::string want;
    } cases[] = {
        {"osbuild", u.release},
        {"csd", "N/A"},  // only the original platform has these
        {"dx", "N/A"},
        {"fver", "N/A"},
        {"cpuname", CpuInfoField("model name")},
        {"cpuvendor", CpuInfoField("vendor_id")},  // words in any case
        {"memtotal", std::to_string(memMb)},       // "info" gives whole megabytes
        {"width", "800"},                          // headless: the game's screen
        {"height", "600"},
        {"color", "32"},
        {"sound", "N/A"},  // no sound device
        {"roottotal", std::to_string(rootMb)},
        {"unknown", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DumpValue(r.dump, c.var), c.want) << c.var;
    EXPECT_FALSE(DumpValue(r.dump, "osname").empty());
    EXPECT_FALSE(DumpValue(r.dump, "rootfs").empty());
    EXPECT_FALSE(DumpValue(r.dump, "roottype").empty());
    // Commas on both sides let "/" match only as a whole entry, not inside an entry such as
    // "/home".
    const std::string drives = "," + DumpValue(r.dump, "drives") + ",";
    EXPECT_NE(drives.find(",/,"), std::string::npos) << drives;
#if defined(__x86_64__)
    // These two flags are checked only on x86-64 builds, where both are expected to be set.
    EXPECT_EQ(DumpValue(r.dump, "sse2"), "1");
    EXPECT_EQ(DumpValue(r.dump, "x8664"), "1");
#endif
}

}  // namespace
