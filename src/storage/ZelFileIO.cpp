/*
 * Reads and writes the line-based text files scripts use, and holds the name=value lines behind
 * TFileIOLib. ReadGameTextLines tries the game file lookup first and falls back to a loose file on
 * disk. TFileIOLib::Load resolves a name through the storage and replaces its lines and remembered
 * name only when the read succeeds. SaveState stores just the file name, so RestoreState reads the
 * file again instead of restoring the saved lines.
 */
#include "storage/ZelFileIO.h"

#include <filesystem>

#include "base/AtomicFile.h"
#include "base/HostPath.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "storage/GameStorage.h"

namespace zel {

bool ReadGameTextLines(IGameFiles& files, std::string_view name, std::vector<std::string>& lines) {
    std::string bytes;
    if (auto s = files.OpenGameFile(name)) {
        bytes.assign(s->View());
    } else {
        // Once the engine's pseudo files exist the lookup opens packs only;
        // a loose text file it finds is still the script's own data.
        const std::string lower = AsciiLower(name);
        // A name ending in ".s" (checked on the lowered copy, so in any case) gets no disk
        // fallback; a script the lookup lacks reads as absent.
        if (lower.size() >= 2 && lower.compare(lower.size() - 2, 2, ".s") == 0) return false;
        const auto* storage = dynamic_cast<const TGameStorage*>(&files);
        // A TGameStorage supplies its own host paths; any other IGameFiles searches relative to
        // the current directory.
        const auto disk = storage ? storage->Host().Find(name) : THostPaths(".").Find(name);
        if (!disk || !ReadWholeFile(*disk, bytes)) return false;
    }
    // The output is cleared only after a successful read, so on failure the caller's vector keeps
    // its old lines.
    lines.clear();
    for (std::string_view line : SplitLines(bytes)) lines.emplace_back(line);
    return true;
}

bool WriteGameTextLines(std::string_view path, const std::vector<std::string>& lines) {
    const auto disk = THostPaths(".").ForWriting(path);
    if (!disk) return false;
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(*disk).parent_path();
    // Errors from making folders go into ec instead of throwing, so the result comes from
    // AtomicWriteFile alone.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return AtomicWriteFile(*disk, text);
}

bool TFileIOLib::Load(std::string_view path) {
    const std::string name = storage_.ResolveGameFile(path);
    if (name.empty()) return false;
    std::vector<std::string> lines;
    if (!ReadGameTextLines(storage_, name, lines)) return false;
    lines_ = std::move(lines);
    fileName_ = name;
    return true;
}

std::string TFileIOLib::Value(std::string_view name) const {
    for (const auto& l : lines_) {
        const size_t eq = l.find('=');
        // The name is compared without regard to case, and the value is everything after the first
        // '=', so "Key=a=b" gives "a=b". Lines without '=' are skipped.
        if (eq != std::string::npos && EqualsNoCase(std::string_view(l).substr(0, eq), name)) return l.substr(eq + 1);
    }
    return {};
}

void TFileIOLib::Clear() {
    lines_.clear();
    fileName_.clear();
}

void TFileIOLib::SaveState(TMemoryStream& s) const { WriteLenString(s, fileName_); }

void TFileIOLib::RestoreState(TMemoryStream& s) {
    const std::string name = ReadLenString(s);
    // Clearing first means an empty saved name, or a Load that fails, leaves no lines from the
    // earlier file.
    Clear();
    if (!name.empty()) Load(name);
}

}  // namespace zel
