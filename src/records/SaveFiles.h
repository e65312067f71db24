// The save files of one folder on disk, found, deleted and swapped the one
// way every part of the engine does it (the records, the save/load screen,
// the engine's quick and selection loads). A save name is a game-style name
// (Shift-JIS, backslash-separated); one that would leave the folder (an
// absolute path, a ".." component) names no save.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zel {

// The host path of a save name in the folder, or nullopt for a refused name.
std::optional<std::string> SaveFilePath(const std::string& folder, std::string_view name);
// Whether the save is there as a regular file.
bool SaveFileExists(const std::string& folder, std::string_view name);
bool DeleteSaveFile(const std::string& folder, std::string_view name);
// Swaps the contents of two saves of the folder, either of which may be
// missing (a swap with a missing save moves the other). Both new files are
// written to temporaries first and renamed into place, so a failure at any
// step leaves both saves readable under their old names or swapped whole.
// False with why set on failure, and step: which kind of step failed.
enum class TSwapStep { None, Read, Write, Remove };
bool SwapSaveFiles(const std::string& folder, std::string_view a, std::string_view b, std::string* why = nullptr,
                   TSwapStep* step = nullptr);

}  // namespace zel
