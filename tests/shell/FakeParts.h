// Recording fakes of the subsystems the shell drives.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/MemStream.h"
#include "shell/ShellInterfaces.h"

namespace zel::test {

// Tests set the public fields to steer what the shell reads through the interface and read log
// afterwards to see which calls it made, in order.
struct FakeScript : IEngineScript {
    std::vector<std::string> log;      // every call, in order
    std::vector<int32_t> elapsedSeen;  // RunFrame elapsed values after SkipTimeOnce handling
    int32_t request = 0;
    std::string requestArg;
    int32_t playMode = 0;
    int skipFrames = 0;
    bool noWait = false;
    bool buttonWait = false;
    int64_t timedWaitEnd = -1;
    bool soundWait = false;
    bool locks[3] = {false, false, false};
    std::string afterLoadLabel;
    bool saveOk = true, loadOk = true;
    std::function<void()> onFrame;  // runs in every RunFrame

    // Clearing the pending request and its argument keeps a request from being seen again after
    // the shell resets the script.
    void ResetScript() override {
        log.push_back("reset");
        request = 0;
        requestArg.clear();
    }
    bool ExecuteLine(const std::string& t) override {
        log.push_back("exec " + t);
        return true;
    }
    void RunFrame(int32_t elapsed, bool) override {
        // The interpreter's counter rule: SkipTimeOnce sets 2, each frame
        // decrements it, and the frame counts no time while it is still
        // positive, so one frame after SkipTimeOnce counts none.
        if (skipFrames > 0) {
            --skipFrames;
            if (skipFrames > 0) elapsed = 0;
        }
        // Recording elapsed after the skip rule lets tests tell which frames counted time.
        elapsedSeen.push_back(elapsed);
        if (onFrame) onFrame();
    }
    // Overlays are logged as 0 or 1 beside the layer, as in "draw 1 0".
    void Draw(bool, bool overlays, int32_t z) override {
        log.push_back("draw " + std::to_string(overlays) + " " + std::to_string(z));
    }
    void ShowFrame(bool force, bool) override { log.push_back(force ? "show force" : "show"); }
    void ShowCells(bool, bool) override { log.push_back("cells"); }
    void InvalidateCells() override { log.push_back("invalidate"); }
    // Cell refreshes are not logged, unlike ShowCells and InvalidateCells.
    void RefreshCells() override {}
    void SetPlayMode(int32_t m) override { playMode = m; }
    int32_t GetPlayMode() const override { return playMode; }
    void SkipTimeOnce() override {
        skipFrames = 2;
        log.push_back("skiptime");
    }
    bool Save(const std::string& f, bool) override {
        log.push_back("save " + f);
        return saveOk;
    }
    bool Load(const std::string& f) override {
        log.push_back("load " + f);
        return loadOk;
    }
    int32_t Request() const override { return request; }
    std::string RequestArgument() const override { return requestArg; }
    void SetAfterLoadLabel(const std::string& l) override { afterLoadLabel = l; }
    bool NoWait() const override { return noWait; }
    // The lock enum's integer value indexes a three-entry array, so only values 0 to 2 are valid
    // here.
    bool IsLocked(ScriptLock l) const override { return locks[static_cast<int>(l)]; }
    bool InButtonWait() const override { return buttonWait; }
    int64_t MsToTimedWaitEnd() const override { return timedWaitEnd; }
    bool WaitsOnSound() const override { return soundWait; }
    bool HasReadTextToSkip() const override { return true; }
    bool CanSceneReturn() const override { return false; }
    void SceneReturn() override {}
    std::optional<std::string> CaptureScreenBmp() override {
        log.push_back("capture");
        // Only the two-byte BMP signature is returned, which is enough for a caller that tests for
        // a value.
        return std::string("BM");
    }
    std::array<uint64_t, 2> budgets{0, 0};
    // Starts at 255, the opacity the default settings plan for.
    int32_t opacity = 255;
    std::array<uint64_t, 2> CacheBudgets() const override { return budgets; }
    // An empty optional leaves that budget as it was, so budgets shows exactly which of images
    // (index 0) and sounds (index 1) were set.
    void SetCacheBudgets(std::optional<uint64_t> images, std::optional<uint64_t> sounds) override {
        if (images) budgets[0] = *images;
        if (sounds) budgets[1] = *sounds;
    }
    void SetMessageOpacity(int32_t alpha) override { opacity = alpha; }
    bool VariableIsOne(const std::string&) override { return false; }
};

struct FakeScreen : IScreen {
    std::vector<int32_t> results;  // Step results, in order; then 0
    std::vector<std::string> log;
    std::string chosen = "SaveData001.svd";
    void Open(bool save) override { log.push_back(save ? "open save" : "open"); }
    // Results are consumed from the front, one per Step call.
    int32_t Step(int32_t) override {
        if (results.empty()) return 0;
        const int32_t r = results.front();
        results.erase(results.begin());
        return r;
    }
    void Draw() override { log.push_back("draw"); }
    void Close() override { log.push_back("close"); }
    void Reset() override { log.push_back("reset"); }
    std::string ChosenFile() const override { return chosen; }
    std::string label = "*AfterSave";
    std::string quickName = "QuickSave01.svd";
    std::string ChosenLabel() const override { return label; }
    std::string QuickSaveFileName() const override { return quickName; }
};

struct FakeMovie : IMoviePlayer {
    int32_t state = 0;
    int32_t State() const override { return state; }
    void Stop() override {}
    int updates = 0;
    void Update() override { ++updates; }
    // The state round-trips through an unsigned 32-bit value; the cast on load brings negative
    // states back unchanged.
    void SaveState(TMemoryStream& s) override { s.WriteU32(state); }
    void LoadState(TMemoryStream& s) override { state = static_cast<int32_t>(s.ReadU32()); }
};

struct FakeSound : ISoundSystem {
    std::vector<std::string> log;
    void PauseAll() override { log.push_back("pause"); }
    void ResumeAll() override { log.push_back("resume"); }
    void StopAll() override { log.push_back("stop"); }
    // Starting at 255 in every group means a plan made from default settings finds nothing to
    // change and calls SetGroupLevels no further.
    std::array<int32_t, 3> levels{255, 255, 255};
    std::array<int32_t, 3> GroupLevels() const override { return levels; }
    // Each call logs its levels, e.g. "levels 128,255,510", so tests can count calls through the
    // log's size.
    void SetGroupLevels(const std::array<int32_t, 3>& l) override {
        levels = l;
        log.push_back("levels " + std::to_string(l[0]) + "," + std::to_string(l[1]) + "," + std::to_string(l[2]));
    }
};

}  // namespace zel::test
