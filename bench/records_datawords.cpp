// Cost of the list words on a list of 100,000 lines ("sort", "idx" of a line
// near the end, "v" of a name near the end), run as a script line through the
// dispatcher, and of resolving a file name with the seen-file count: 63 empty
// pattern slots and a match in the last, so every resolve scans all 64.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "records/LogCommands.h"
#include "records/MessageLog.h"
#include "records/ZelRecords.h"
#include "script/ZelScriptLib.h"
#include "scriptdata/DataCommands.h"
#include "scriptdata/uZelObjectData.h"
#include "scriptdata/uZelObjectManager.h"
#include "storage/GameFiles.h"

namespace {

using namespace zel;

constexpr int kLines = 100000;

// Every ".png" exists; nothing can be opened.
class TAllPictures final : public IGameFiles {
public:
    bool GameFileExists(std::string_view path) override {
        return path.size() > 4 && path.substr(path.size() - 4) == ".png";
    }
    std::unique_ptr<TMemoryStream> OpenGameFile(std::string_view) override { return nullptr; }
};

struct TBenchScript {
    TAllPictures files;
    TZelLogData log;
    std::unique_ptr<TZelScript> script;
    std::unique_ptr<TZelRecords> records;
    TZelObjectManager* objects = nullptr;

    TBenchScript() {
        script = std::make_unique<TZelScript>(&files, nullptr);
        TRecordsConfig rc;
        rc.folder = "/tmp";
        records = std::make_unique<TZelRecords>(*script, rc);
        AttachLogToRecords(*records, log, *records);
        objects = dynamic_cast<TZelObjectManager*>(&script->Objects());
        RegisterDataCommands(*objects, &files, nullptr);
        script->ExecuteLine("\\gvar,list,L");
    }
    std::vector<std::string>& Lines() {
        return static_cast<TStringListPayload*>(objects->Find("0_L,0")->Payload())->List.Lines();
    }
    // Lines "name<i>=<i>" in a scrambled order.
    void Fill() {
        std::vector<std::string>& lines = Lines();
        lines.clear();
        for (int i = 0; i < kLines; ++i) {
            const int k = static_cast<int>((static_cast<int64_t>(i) * 7919) % kLines);
            lines.push_back("Name" + std::to_string(k) + "=" + std::to_string(k));
        }
    }
};

void BM_ListSort(benchmark::State& state) {
    TBenchScript b;
    for (auto _ : state) {
        state.PauseTiming();
        b.Fill();
        state.ResumeTiming();
        b.script->ExecuteLine("\\scp,L \\sort");
    }
}
BENCHMARK(BM_ListSort)->Unit(benchmark::kMillisecond);

void BM_ListIdx(benchmark::State& state) {
    TBenchScript b;
    b.Fill();
    b.Lines().back() = "the last line";
    for (auto _ : state) b.script->ExecuteLine("\\scp,L \\idx,\"THE LAST LINE\"");
}
BENCHMARK(BM_ListIdx)->Unit(benchmark::kMillisecond);

void BM_ListSetValue(benchmark::State& state) {
    TBenchScript b;
    b.Fill();
    b.Lines().back() = "lastname=1";
    for (auto _ : state) b.script->ExecuteLine("\\scp,L \\v,\"LastName\",\"2\"");
}
BENCHMARK(BM_ListSetValue)->Unit(benchmark::kMillisecond);

void BM_ResolveWithSeenCount(benchmark::State& state) {
    TBenchScript b;
    auto& patterns = b.records->Switches().seenPatterns;
    for (auto& p : patterns) p.clear();
    patterns.back() = "ev";
    for (auto _ : state) benchmark::DoNotOptimize(b.objects->Paths().Resolve("cg\\ev01.png", true));
}
BENCHMARK(BM_ResolveWithSeenCount)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
