/*
 * Hot reload of scripts: Poll walks the UTF-8 source folder for changed ".s" files and hands each
 * to Apply. Apply converts the text to Shift-JIS and test-loads it on a separate reader through
 * TTrialFiles, which serves the new bytes in place of the stored file. Only when that load works,
 * and the label the game stands under still exists, is storage overridden and the live reader
 * moved back to its old place. Errors reported during the trial become the reason text and are
 * then taken back through KeepFirstErrors with the count and flag from before.
 */
#include "shell/ScriptWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "base/AtomicFile.h"
#include "base/ErrorLog.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "script/ZelScriptLib.h"
#include "storage/GameStorage.h"

namespace zel {

namespace fs = std::filesystem;

namespace {

// The game's files with one script's new text in place of the stored one.
class TTrialFiles final : public IGameFiles {
public:
    // bytes_ is kept as a reference, so the caller's string must outlive this view; Apply moves
    // sjis into storage only after the trial reader's last use.
    TTrialFiles(IGameFiles& base, std::string path, const std::string& bytes)
        : base_(base), path_(AsciiLower(NormalizeGamePath(path))), bytes_(bytes) {}
    bool GameFileExists(std::string_view p) override { return Mine(p) || base_.GameFileExists(p); }
    std::unique_ptr<TMemoryStream> OpenGameFile(std::string_view p) override {
        if (Mine(p)) return std::make_unique<TMemoryStream>(bytes_);
        return base_.OpenGameFile(p);
    }

private:
    // Both sides are normalized and ASCII-lowercased, so paths that differ only in the case of
    // ASCII letters still match.
    bool Mine(std::string_view p) const { return AsciiLower(NormalizeGamePath(p)) == path_; }
    IGameFiles& base_;
    std::string path_;
    const std::string& bytes_;
};

// A monotonic millisecond count; only differences between two calls are used.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TScriptWatch::TScriptWatch(fs::path sourceFolder, TGameStorage& storage)
    : folder_(std::move(sourceFolder)), storage_(storage) {}

bool TScriptWatch::Apply(TZelScript& script, TGameStorage& storage, const std::string& gamePath, std::string_view utf8,
                         std::string* why) {
    // Drops a UTF-8 byte order mark so it does not reach the Shift-JIS converter.
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    std::string sjis;
    size_t bad = 0;
    if (!Utf8ToSjis(utf8, sjis, &bad)) {
        const size_t line = 1 + static_cast<size_t>(std::count(utf8.begin(), utf8.begin() + bad, '\n'));
        if (why) *why = "line " + std::to_string(line) + " has a character without a Shift-JIS form";
        return false;
    }
    TZelReader& reader = script.Reader();
    // The game runs it when it is the loaded file or one of its includes (whose labels name it).
    const std::string wanted = AsciiLower(NormalizeGamePath(gamePath));
    // The game runs this script when it is the reader's current file or a label's file. In the
    // second case the file reloaded is the current one that includes it.
    bool running = !reader.CurrentFile().empty() && AsciiLower(NormalizeGamePath(reader.CurrentFile())) == wanted;
    for (const TLabelData& l : reader.Labels()) running = running || AsciiLower(NormalizeGamePath(l.file)) == wanted;
    const std::string file = running ? reader.CurrentFile() : gamePath;
    const std::string label = reader.CurrentLabel();
    // The position is taken before anything changes so it can be restored after the reload.
    const int32_t offset = reader.LinesSinceLabel(), column = reader.CurrentColumn();

    // Tried first on a reader of its own; what that reports is taken back.
    const size_t errorsBefore = ErrorLines().size();
    const bool flagBefore = ErrorFlag();
    TTrialFiles trialFiles(storage, gamePath, sjis);
    TZelReader trial(&trialFiles);
    // The trial reader loads the same file the live reader would, reading the changed script's new
    // bytes through trialFiles.
    bool ok = trial.LoadFile(file, true);
    std::string reason;
    // Only error lines added since errorsBefore count, converted to UTF-8 and joined with "; ".
    for (size_t i = errorsBefore; i < ErrorLines().size(); ++i)
        reason += (reason.empty() ? "" : "; ") + SjisToUtf8(ErrorLines()[i]);
    KeepFirstErrors(errorsBefore, flagBefore);
    // The old label must still hold offset lines in the new text, or the game could not go on
    // where it stands.
    if (ok && running && !label.empty() && !trial.JumpToLabel(label, offset, 0)) {
        ok = false;
        reason = "the game stands at " + SjisToUtf8(label) + " line " + std::to_string(offset + 1) +
                 ", which the new text does not have";
    }
    if (!ok) {
        if (why) *why = reason.empty() ? "it does not load" : reason;
        return false;
    }
    // Storage changes only after every check has passed, so a failed Apply leaves the game as it
    // was.
    storage.OverrideFile(gamePath, std::move(sjis));
    // With a label, the reader goes back to the same file, label, line and column; without one,
    // the file is loaded again from its start.
    if (running && !label.empty()) reader.GotoFilePosition(file, label, offset, column, true);
    else if (running) reader.LoadFile(file, true);
    return true;
}

void TScriptWatch::Poll(TZelScript& script, int64_t intervalMs) {
    const int64_t now = NowMs();
    // lastPoll_ starts at -1, so the first call always walks the folder.
    if (lastPoll_ >= 0 && now - lastPoll_ < intervalMs) return;
    lastPoll_ = now;
    std::error_code ec;
    // The error_code overloads make an unreadable folder or entry end the walk or skip the entry
    // instead of throwing.
    for (auto it = fs::recursive_directory_iterator(folder_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (!it->is_regular_file(ec)) continue;
        std::string ext = p.extension().string();
        if (AsciiLower(ext) != ".s") continue;
        const auto stamp = fs::last_write_time(p, ec);
        if (ec) continue;
        auto [slot, added] = seen_.try_emplace(p.string(), stamp);
        // The first walk only records stamps, so files present at start are not reloaded. Later, a
        // newly seen file or a changed stamp goes through.
        if (first_ || (!added && slot->second == stamp)) continue;
        // The stamp is stored before Apply, so a file that fails is tried again only after it
        // changes again.
        slot->second = stamp;
        // Its game path: the path below the folder, backslashes, Shift-JIS.
        std::string rel = p.lexically_relative(folder_).generic_string();
        for (char& c : rel)
            if (c == '/') c = '\\';
        std::string gamePath;
        if (!Utf8ToSjis(rel, gamePath)) continue;
        std::string text, why;
        if (!ReadWholeFile(p.string(), text)) continue;
        if (Apply(script, storage_, gamePath, text, &why)) {
            const TZelReader& r = script.Reader();
            std::fprintf(stderr, "zel: --watch: %s read again; the game goes on at %s line %d\n", rel.c_str(),
                         SjisToUtf8(r.CurrentLabel()).c_str(), r.LinesSinceLabel() + 1);
        } else {
            std::fprintf(stderr, "zel: --watch: %s does not read, the game keeps the old one: %s\n", rel.c_str(),
                         why.c_str());
        }
    }
    // Cleared only after the whole first walk, so every file found then is recorded and none is
    // applied.
    first_ = false;
}

}  // namespace zel
