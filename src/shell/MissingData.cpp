/*
 * Builds the text printed when no game data could be read. It shows the absolute, normalized
 * folder and what was looked for, then the first of four checks that fails: the folder is missing,
 * it has no GameData, none of data0 to data15 is present, or packs exist but one is unreadable.
 * The environment's locale variables pick Japanese or English for every line.
 */
#include "shell/MissingData.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/HostPath.h"

namespace zel {

namespace fs = std::filesystem;

bool LocaleIsJapanese(const char* lcAll, const char* lcMessages, const char* lang) {
    // The first non-empty variable decides alone, so LC_ALL=C with LANG=ja_JP gives false; if all
    // three are unset or empty the result is false.
    for (const char* v : {lcAll, lcMessages, lang})
        if (v && *v) return v[0] == 'j' && v[1] == 'a';
    return false;
}

bool ProcessLocaleIsJapanese() {
    return LocaleIsJapanese(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::string MissingDataDetails(const std::string& gameFolder, bool ja) {
    std::error_code ec;
    fs::path shown = fs::absolute(gameFolder, ec);
    // If the absolute path cannot be formed, the folder is shown as given, still normalized.
    if (ec) shown = gameFolder;
    shown = shown.lexically_normal();
    std::string folder = shown.string();
    // Normalizing keeps a trailing slash ("games/zel/"), so it is dropped before "/GameData" is
    // appended; a bare "/" is left alone.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string wanted = folder + "/GameData/data0.pack … data15.pack";
    std::string out;
    auto line = [&out](const std::string& text) { out += "zel: " + text + "\n"; };
    ja ? line("探したもの: " + wanted) : line("looked for: " + wanted);

    if (!fs::is_directory(shown, ec)) {
        ja ? line("ゲームフォルダー " + folder + " がありません。")
           : line("the game folder " + folder + " does not exist.");
        return out;
    }
    // The packs are found as the engine finds them: without regard to case.
    const THostPaths host(folder);
    if (!host.Find("GameData")) {
        ja ? line("ゲームフォルダー " + folder + " に GameData フォルダーがありません。")
           : line("the game folder " + folder + " has no GameData folder.");
        return out;
    }
    std::vector<std::string> present;
    for (int n = 0; n < 16; ++n) {
        const auto disk = host.Find("GameData\\data" + std::to_string(n) + ".pack");
        // Only names that resolve to regular files count, so a directory named data3.pack is not
        // listed.
        if (disk && fs::is_regular_file(*disk, ec)) present.push_back(*disk);
    }
    if (present.empty()) {
        ja ? line(folder + "/GameData に data0.pack … data15.pack のどれもありません。")
           : line("none of data0.pack … data15.pack is in " + folder + "/GameData.");
        return out;
    }
    // Packs are there but one of them could not be opened.
    std::string names;
    // Found packs are listed by their names on disk, for example "data0.pack, DATA1.PACK".
    for (const std::string& p : present) names += (names.empty() ? "" : ", ") + fs::path(p).filename().string();
    ja ? line("見つかったパック (" + names + ") のどれかが読めないか壊れています。")
       : line("found " + names + ", but one of them cannot be read or is damaged.");
    return out;
}

void PrintMissingDataDetails(const std::string& gameFolder) {
    const std::string text = MissingDataDetails(gameFolder, ProcessLocaleIsJapanese());
    // Written in one call and flushed, so the text reaches standard error even if the process ends
    // right after.
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace zel
