// Hot reload for authors (zel --watch SRC): SRC is the UTF-8 source folder
// the game was packed from. When a script (".s") in it changes, the running
// game reads that script again, converted to Shift-JIS as
// "zelpack --sjis-from-utf8" converts it, and the game script stays where it
// was (its file, label, lines since the label and column) with every variable
// as it was; a changed include reloads the file that includes it. A script that no longer reads (text without a Shift-JIS form, a
// load error, or the label the game stands under gone) is not taken: the game
// goes on with the old one and the reason is said on standard error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace zel {

class TGameStorage;
class TZelScript;

class TScriptWatch {
public:
    TScriptWatch(std::filesystem::path sourceFolder, TGameStorage& storage);

    // Looks for changed scripts (at most every intervalMs of wall-clock time)
    // and takes each into the game script.
    void Poll(TZelScript& script, int64_t intervalMs = 300);

    // Takes a script's new UTF-8 text into storage and, when the game script
    // runs it, into the script. False, with nothing changed, when it does not
    // read; why says what is wrong.
    static bool Apply(TZelScript& script, TGameStorage& storage, const std::string& gamePath, std::string_view utf8,
                      std::string* why);

private:
    std::filesystem::path folder_;
    TGameStorage& storage_;
    std::map<std::string, std::filesystem::file_time_type> seen_;  // host path -> last write time
    int64_t lastPoll_ = -1;
    bool first_ = true;
};

}  // namespace zel
