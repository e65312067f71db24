// What the player is told, on standard error, when a game folder holds no
// game data: the engine's own message names no place, so this says which
// folder was looked in and which files were looked for, in the language of
// the user's locale where we have it (Japanese), English otherwise.
#pragma once

#include <string>

namespace zel {

// Whether the locale variables ask for Japanese: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty starts with "ja".
bool LocaleIsJapanese(const char* lcAll, const char* lcMessages, const char* lang);
// The same, from the process environment.
bool ProcessLocaleIsJapanese();

// UTF-8 lines, each ending in a newline, saying what was looked for in the
// game folder (an absolute or relative host path) and what was found there.
std::string MissingDataDetails(const std::string& gameFolder, bool japanese);

// Writes MissingDataDetails for the process locale to standard error.
void PrintMissingDataDetails(const std::string& gameFolder);

}  // namespace zel
