// "zel --lint GAME": the scripts of a packed game checked without running it.
#pragma once

#include <cstdio>
#include <string>

namespace zel {

// Opens the packs of the game folder, lints every script and writes one line
// per finding to out, then a summary to err. Returns the exit status: 0 clean,
// 1 with findings, 2 when the game has no data to read.
int LintGame(const std::string& gameFolder, std::FILE* out, std::FILE* err);

}  // namespace zel
