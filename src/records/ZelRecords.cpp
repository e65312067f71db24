/*
 * Keeps the save files and the system data of one script in config_.folder. A game save first
 * writes the system data to its main and backup files, then a save file whose header carries the
 * save texts and newest log text and whose body is the game-state stream. A load goes through
 * RequestLoad, which checks the file and keeps its name, and the next Advance, which runs LoadGame
 * and answers its result; a damaged record puts back the game state taken just before. Only a
 * script without a parent reads or writes the system data, writes start after
 * LoadSystemDataAtStart, and Advance rewrites it when its image has changed.
 */
#include "records/ZelRecords.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/AtomicFile.h"
#include "base/ErrorLog.h"
#include "base/Errors.h"
#include "base/HostPath.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "records/SaveFiles.h"
#include "records/ZelSaveData.h"
#include "script/ZelScriptLib.h"
#include "scriptdata/uZelObjectManager.h"
#include "storage/PackLib.h"
#include "storage/uHashTable.h"

namespace zel {

namespace {

// The header holds the magic, zero-padded in its first 16 bytes, and the key's check string from
// byte 16; the rest is zero.
constexpr size_t kSystemHeaderSize = 304;

std::string Join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out.append(p);
    return out;
}
constexpr size_t kLogBuckets = 256;

// The bytes of a sized block: int32 size (not negative, within the stream), then the bytes.
std::vector<uint8_t> ReadSizedBlock(TMemoryStream& s) {
    const int32_t n = s.ReadI32();
    if (n < 0) throw EStreamError("a negative block size");
    // The size is checked against what is left before the vector is made, so a large size in a
    // short stream raises instead of allocating.
    s.Require(static_cast<size_t>(n));
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    s.Read(bytes.data(), bytes.size());
    return bytes;
}

void WriteSizedBlock(TMemoryStream& s, const std::vector<uint8_t>& bytes) {
    s.WriteI32(static_cast<int32_t>(bytes.size()));
    s.Write(bytes.data(), bytes.size());
}

std::vector<uint8_t> TableImage(const THashTable& t) {
    TMemoryStream s;
    t.SaveToStream(s);
    return s.TakeBytes();
}

// A label log read from exactly its block.
std::unique_ptr<THashTable> ReadTable(const std::vector<uint8_t>& bytes) {
    auto t = std::make_unique<THashTable>(kLogBuckets);
    // An empty block gives an empty log; any other block must hold exactly one table, with no
    // bytes left over.
    if (bytes.empty()) return t;
    TMemoryStream s{std::vector<uint8_t>(bytes)};
    if (!t->LoadFromStream(s) || !s.AtEnd()) throw EStreamError("a label log does not fill its block");
    return t;
}

}  // namespace

TZelRecords::TZelRecords(TZelScript& script, TRecordsConfig config)
    : script_(script),
      config_(std::move(config)),
      seenFiles_(std::make_unique<THashTable>(kLogBuckets)),
      readLabels_(std::make_unique<THashTable>(kLogBuckets)) {
    // The search paths live in the object manager.
    if (auto* manager = dynamic_cast<TZelObjectManager*>(&script_.Objects())) {
        parts_.paths.save = [manager](TMemoryStream& s) { manager->Paths().SaveToStream(s); };
        parts_.paths.load = [manager](TMemoryStream& s) {
            manager->Paths().LoadFromStream(s);
            return true;
        };
    }
}

TZelRecords::~TZelRecords() = default;

std::optional<std::string> TZelRecords::PathOf(std::string_view name) const {
    return SaveFilePath(config_.folder, name);
}

bool TZelRecords::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, bool quiet) {
    std::string err;
    if (AtomicWriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &err))
        return true;
    // A failed write answers false and the game goes on: no script error,
    // only a line on standard error says why.
    if (!quiet || !writeErrorReported_) std::fprintf(stderr, "zel: cannot write %s: %s\n", path.c_str(), err.c_str());
    writeErrorReported_ = true;
    return false;
}

std::vector<uint8_t> TZelRecords::GameStateImage() {
    TMemoryStream s;
    WriteGameState(s, script_, parts_, switches_);
    return s.TakeBytes();
}

bool TZelRecords::SaveGame(std::string_view name, bool packed) {
    // An empty name fails with no report; a refused one is reported.
    if (name.empty()) return false;
    const auto path = PathOf(name);
    if (!path) {
        ReportError(Join({"save name refused (it leaves the save folder): ", SjisToUtf8(name)}));
        return false;
    }
    // Both system data files are written before the game save, and their answers do not change the
    // result.
    SaveSystemData(kSystemDataName);
    SaveSystemData(kSystemDataBackup);
    TZelSaveData data(config_.key);
    const TScriptState& st = script_.State();
    // The header takes save texts 0 and 1, the newest log text (empty without the hook), then
    // texts 2 and 3.
    data.SetHeader(st.saveTexts[0], st.saveTexts[1], config_.newestLogText ? config_.newestLogText() : std::string(),
                   st.saveTexts[2], st.saveTexts[3]);
    data.SetBody(GameStateImage());
    if (config_.thumbnail) {
        TARGB8888 thumb;
        if (config_.thumbnail(thumb)) data.SetThumbnail(thumb);
    }
    TMemoryStream out;
    if (!data.WriteStream(out, true, packed)) return false;
    return WriteFile(*path, out.Bytes(), false);
}

bool TZelRecords::LoadGame(std::string_view name) {
    if (name.empty()) return false;
    const auto path = PathOf(name);
    if (!path) {
        ReportError(Join({"save name refused (it leaves the save folder): ", SjisToUtf8(name)}));
        return false;
    }
    // A missing file fails without the read-error message.
    if (!HostFileExists(*path)) return false;
    SaveSystemData(kSystemDataName);
    TZelSaveData data(config_.key);
    auto readError = [this] {
        if (config_.showReadError) config_.showReadError();
        return false;
    };
    // A save without a body counts as unreadable too.
    if (!data.ReadFile(*path, false, true) || !data.Body()) return readError();
    // What the game is now, to put back should a record of the save be damaged.
    TMemoryStream kept(GameStateImage());
    const TRecordSwitches keptSwitches = switches_;
    script_.ResetScript();
    std::string why;
    if (!ReadGameState(*data.Body(), script_, parts_, switches_, &why)) {
        LogLine(Join({"[ERROR]:", SjisToUtf8(name), ": ", why}));
        script_.ResetScript();
        std::string again;
        if (!ReadGameState(kept, script_, parts_, switches_, &again))
            ReportError(Join({"the game could not be put back after a damaged save: ", again}));
        // Set back explicitly, so the switches are those from before the load even when the
        // restoring read also fails.
        switches_ = keptSwitches;
        if (IScriptDisplay* d = script_.Services().display) {
            d->InvalidateCells();
            d->Draw(false, true, 0xFFFF);
        }
        return readError();
    }
    if (IScriptDisplay* d = script_.Services().display) d->InvalidateCells();
    // Play mode goes back to normal only after a load that succeeded, between invalidating the
    // cells and drawing.
    script_.SetPlayMode(ScriptPlayMode::Normal);
    if (IScriptDisplay* d = script_.Services().display) d->Draw(false, true, 0xFFFF);
    return true;
}

std::vector<uint8_t> TZelRecords::SystemDataImage() {
    TMemoryStream payload;
    // Payload order: header, the packed then scrambled system store, then the seen-file and
    // read-label logs, each as a sized block; WrapChecked wraps it all.
    uint8_t header[kSystemHeaderSize] = {};
    std::memcpy(header, kSystemDataMagic.data(), kSystemDataMagic.size());
    WriteCheckString(header + 16, config_.key);
    payload.Write(header, sizeof header);
    TMemoryStream store;
    script_.Calc().OwnSystemStore().SaveToStream(store);
    std::vector<uint8_t> packed = PackBytes(store.Bytes());
    ScrambleBlocks(packed.data(), packed.size(), config_.key);
    WriteSizedBlock(payload, packed);
    WriteSizedBlock(payload, TableImage(*seenFiles_));
    WriteSizedBlock(payload, TableImage(*readLabels_));
    TMemoryStream out;
    WrapChecked(&payload, &out);
    return out.TakeBytes();
}

bool TZelRecords::SaveSystemData(std::string_view name) {
    if (script_.Parent()) return false;
    // Before the start load nothing is written, yet the answer is true.
    if (!ready_) return true;
    const auto path = PathOf(name);
    if (!path) return false;
    std::vector<uint8_t> image = SystemDataImage();
    if (!WriteFile(*path, image, true)) return false;
    // The last image changes only after a write that succeeded, so Advance tries a changed image
    // again at each interval.
    lastSystemData_ = std::move(image);
    sinceSystemData_ = 0;
    return true;
}

bool TZelRecords::LoadSystemData(std::string_view name) {
    if (script_.Parent()) return false;
    const auto path = PathOf(name);
    std::string bytes;
    if (!path || !ReadWholeFile(*path, bytes)) return false;
    return LoadSystemDataImage(bytes);
}

bool TZelRecords::LoadSystemDataImage(std::string_view bytes) {
    if (script_.Parent()) return false;
    TMemoryStream file(bytes);
    std::unique_ptr<TMemoryStream> payload = UnwrapChecked(file);
    if (!payload) return false;
    try {
        uint8_t header[kSystemHeaderSize];
        payload->Read(header, sizeof header);
        // The magic is compared up to its first zero byte within the first 16.
        const size_t magicEnd = std::find(header, header + 16, uint8_t{0}) - header;
        if (std::string_view(reinterpret_cast<const char*>(header), magicEnd) != kSystemDataMagic) return false;
        if (!CheckMatches(header + 16, config_.key)) return false;
        std::vector<uint8_t> store = ReadSizedBlock(*payload);
        UnscrambleBlocks(store.data(), store.size(), config_.key);
        std::vector<uint8_t> plain;
        if (!UnpackBytes(store, plain)) return false;
        // Both logs are parsed before anything is replaced, so a bad log block leaves the store
        // and the logs as they were.
        std::unique_ptr<THashTable> seen = ReadTable(ReadSizedBlock(*payload));
        std::unique_ptr<THashTable> read = ReadTable(ReadSizedBlock(*payload));
        TMemoryStream storeStream(std::move(plain));
        // The store replaces itself only when all of it reads; the logs follow it.
        if (!script_.Calc().OwnSystemStore().LoadFromStream(storeStream) || !storeStream.AtEnd()) return false;
        seenFiles_ = std::move(seen);
        readLabels_ = std::move(read);
        return true;
    } catch (const EZelError&) {
        return false;
    }
}

bool TZelRecords::LoadSystemDataAtStart() {
    // The backup is tried when the main file fails; the notice is logged only when the main file
    // was there but did not read.
    bool ok = LoadSystemData(kSystemDataName);
    if (!ok) {
        const auto main = PathOf(kSystemDataName);
        ok = LoadSystemData(kSystemDataBackup);
        if (ok && main && HostFileExists(*main))
            LogLine(Join(
                {"[NOTICE]:", *main, " could not be read; the system data came from its copy ", kSystemDataBackup}));
    }
    // ready_ is set even when both files fail, so the next saves write fresh system data; the
    // image now held is the baseline Advance compares against.
    ready_ = true;
    lastSystemData_ = SystemDataImage();
    return ok;
}

bool TZelRecords::DeleteSave(std::string_view name) { return DeleteSaveFile(config_.folder, name); }

bool TZelRecords::SaveExists(std::string_view name) const { return SaveFileExists(config_.folder, name); }

bool TZelRecords::RequestLoad(std::string_view name) {
    const auto path = PathOf(name);
    TZelSaveData header(config_.key);
    // A missing file or a refused name fails without the read-error message.
    if (name.empty() || !path || !HostFileExists(*path)) return false;  // no file: no message
    // A file that is there but does not read says so, as the load would.
    if (!header.ReadFile(*path, false, false)) {
        if (config_.showReadError) config_.showReadError();
        return false;
    }
    pendingLoad_.assign(name);
    // A larger holdFrames stays as it is; a smaller one is raised to 1.
    script_.State().holdFrames = std::max(script_.State().holdFrames, 1);
    return true;
}

void TZelRecords::Advance(int32_t elapsedMs) {
    if (!pendingLoad_.empty()) {
        // Taken out before LoadGame, so each request is loaded once.
        const std::string name = std::move(pendingLoad_);
        pendingLoad_.clear();
        // The load's answer replaces whatever results the save brought back;
        // a load that fails (the game as it was) answers 0 after all.
        const bool loaded = LoadGame(name);
        script_.ClearResults();
        script_.SetResultInt(loaded ? 1 : 0);
    }
    // The timer runs only for a script without a parent, after the start load, and for positive
    // elapsed time.
    if (!ready_ || script_.Parent() || elapsedMs <= 0) return;
    sinceSystemData_ += elapsedMs;
    if (sinceSystemData_ < config_.systemDataInterval) return;
    // With an interval of 1000 and calls of 400, the sum reaches 1200 on the third call and is
    // reset to 0, dropping the spare 200; the file is written only when the image differs from the
    // last one written.
    sinceSystemData_ = 0;
    if (SystemDataImage() != lastSystemData_) SaveSystemData(kSystemDataName);
}

}  // namespace zel
