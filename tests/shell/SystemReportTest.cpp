// The configuration dialog's system report: its sections in order, the
// settings in its CONFIG section, the machine's answers, "N/A" where the
// system information has none.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/Sjis.h"
#include "ext/uDllSystemInfo.h"
#include "shell/SystemConfigLib.h"
#include "shell/SystemReport.h"

using namespace zel;

namespace {

// Query answers from the map and returns an empty string for an unknown key. The report shows such
// keys as N/A.
class TAnswers final : public ISystemInfo {
public:
    std::map<std::string, std::string> answers;
    std::string Query(std::string_view key) override {
        const auto it = answers.find(std::string(key));
        return it == answers.end() ? std::string() : it->second;
    }
};

TEST(SystemReport, SectionsSettingsAnswersAndMissingOnes) {
    TAnswers info;
    info.answers = {{"CPU,Name", "TestCPU"},
                    {"CPU,Famiry", "6"},
                    {"CPU,Model", "158"},
                    {"CPU,Stepping", "10"},
                    {"MEM,AvailMemory", "1073741824"},
                    {"MEM,TotalMemory", "4294967296"},
                    {"DRIVE,drives", "/,/home"},
                    {"DRIVE,Avail,/", "10485760"},
                    {"DRIVE,Total,/", "20971520"},
                    {"DRIVE,FileSystem,/", "ext4"}};
    TSystemData s;
    s.FPSLimit = 60;
    s.CacheSize = 0xA00000;
    const std::string r = BuildSystemReport(info, s);
    // The search for each heading starts where the last one was found, so the headings must appear
    // in this order.
    size_t at = 0;
    for (const char* head :
         {"■APPLICATION", "■CONFIG", "■OS", "■DirectX", "■CPU", "■MEMORY", "■DISPLAY/VGA", "■SOUND", "■DRIVE"}) {
        const size_t found = r.find(Sj(head), at);
        ASSERT_NE(found, std::string::npos) << head;
        at = found;
    }
    // Cache 0xA00000 is 10485760. Memory 1073741824 and 4294967296 bytes give 1024/4096MB, and
    // drive "/" at 10485760 and 20971520 bytes gives 10/20MB. The unanswered clock and display
    // name show N/A.
    for (const char* line :
         {"FPSLim :60\r\n", "Cache  :10485760\r\n", "Name   :TestCPU (famiry6/model158/stepping10)\r\n",
          "Memory :1024/4096MB\r\n", "/      :10/20MB ext4\r\n", "Clock  :N/AMHz\r\n", "Name   :N/A\r\n"})
        EXPECT_NE(r.find(line), std::string::npos) << line << " not in\n" << r;
}

}  // namespace
