// "zel --lint GAME": the scripts of a packed game checked without running it.
#pragma once

#include <cstdio>
#include <string>

namespace zel {

// Opens the packs of the game folder (or, when it has none, reads it as the
// UTF-8 source folder of a game, as zelpack --sjis-from-utf8 would pack it),
// lints every script and writes one line per finding to out, then a summary
// to err. Returns the exit status: 0 clean, 1 with findings, 2 when the
// folder holds neither packs nor scripts.
int LintGame(const std::string& gameFolder, std::FILE* out, std::FILE* err);

}  // namespace zel
