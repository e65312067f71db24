/*
 * Lints a game folder's scripts without starting the engine. LintGame first tries the folder's
 * packs through TGameStorage. When those do not open, TSourceFolderFiles reads the folder's
 * regular files into memory, converted as a packed game would hold them. It then serves them to
 * the linter through the same IGameFiles interface. Conversion problems found while reading are
 * printed ahead of the linter's findings and are counted with them in the summary and the exit
 * status.
 */
#include "shell/GameLint.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "base/AtomicFile.h"
#include "base/ErrorLog.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "script/ScriptLint.h"
#include "shell/MissingData.h"
#include "shell/SystemConfigLib.h"
#include "storage/GameStorage.h"

namespace zel {

namespace fs = std::filesystem;

namespace {

// A game's UTF-8 source folder (what zelpack --sjis-from-utf8 packs), read as
// the packed game would be: names with backslashes in Shift-JIS, the texts of
// ".s", ".txt" and ".dat" files converted to Shift-JIS.
class TSourceFolderFiles final : public IGameFiles {
public:
    // False when the folder holds no script.
    bool Read(const fs::path& folder, std::vector<std::string>& names, std::vector<std::string>& problems) {
        std::error_code ec;
        bool scripts = false;
        // Errors end the walk quietly through ec instead of throwing; what was gathered up to then
        // is kept.
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            // A failed status check counts as not a regular file, so the entry is skipped.
            if (!it->is_regular_file(ec)) continue;
            std::string rel = it->path().lexically_relative(folder).generic_string();
            // Game paths use backslashes: "System/etc/Game.dat" becomes "System\etc\Game.dat".
            std::replace(rel.begin(), rel.end(), '/', '\\');
            std::string name;
            // A file whose name has no Shift-JIS form is left out without a problem line.
            if (!Utf8ToSjis(rel, name)) continue;
            const std::string ext = AsciiLower(it->path().extension().string());
            std::string bytes;
            if (!ReadWholeFile(it->path().string(), bytes)) continue;
            if (ext == ".s" || ext == ".txt" || ext == ".dat") {
                std::string_view text(bytes);
                // A UTF-8 byte-order mark is dropped so it is not converted as text.
                if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
                std::string sjis;
                size_t bad = 0;
                if (!Utf8ToSjis(text, sjis, &bad)) {
                    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(bad), '\n');
                    problems.push_back(rel + ":" + std::to_string(line) + ":1: a character without a Shift-JIS form");
                }
                // The converted bytes replace the file's bytes whether or not the conversion
                // succeeded.
                bytes = std::move(sjis);
            }
            // Only a ".s" file marks the folder as holding scripts; other files are kept but
            // cannot make Read succeed.
            scripts = scripts || ext == ".s";
            names.push_back(name);
            // Keys are lowercased normalized paths, so lookups ignore case. Two files that
            // normalize to the same key leave the later one's bytes, though both names stay in
            // names.
            files_[AsciiLower(NormalizeGamePath(name))] = std::move(bytes);
        }
        return scripts;
    }
    // Lookups normalize the requested path the same way the keys were built.
    bool GameFileExists(std::string_view p) override { return files_.count(AsciiLower(NormalizeGamePath(p))) != 0; }
    std::unique_ptr<TMemoryStream> OpenGameFile(std::string_view p) override {
        const auto it = files_.find(AsciiLower(NormalizeGamePath(p)));
        // An unknown path gives nullptr.
        return it == files_.end() ? nullptr : std::make_unique<TMemoryStream>(it->second);
    }

private:
    std::map<std::string, std::string> files_;
};

}  // namespace

int LintGame(const std::string& gameFolder, std::FILE* out, std::FILE* err) {
    // Nothing the loader reports while linting goes to a log file.
    SetErrorLogFolder("");
    TGameStorage storage(gameFolder);
    TSourceFolderFiles sources;
    IGameFiles* files = &storage;
    std::vector<std::string> names, problems;
    // Packs take priority, so a folder that has them is never read as sources.
    if (storage.OpenGamePacks("GameData")) {
        names = storage.PackedFileNames();
    } else if (sources.Read(gameFolder, names, problems)) {
        files = &sources;  // the UTF-8 sources of a game, not yet packed
    } else {
        // This is the text the window shows when start-up finds no data, followed by the details
        // on where the data was looked for.
        std::fprintf(err, "%s\n", "起動に必要なデータがみつからないため起動できません。");
        std::fputs(MissingDataDetails(gameFolder, ProcessLocaleIsJapanese()).c_str(), err);
        return 2;
    }
    TScriptLinter linter(*files, names);
    // Game.dat is optional here; without it the linter knows no extension classes.
    if (auto game = files->OpenGameFile("System\\etc\\Game.dat")) {
        TSystemData settings;
        LoadSystemSettings(settings, game->View());
        linter.SetExtensionClasses({settings.DLLObjectName.begin(), settings.DLLObjectName.end()});
    }
    linter.LintAll();
    for (const std::string& p : problems) std::fprintf(out, "%s\n", p.c_str());
    for (const TLintFinding& f : linter.Findings()) std::fprintf(out, "%s\n", TScriptLinter::Format(f).c_str());
    // Scripts are counted by a case-insensitive ".s" suffix on a longer name: "a.S" counts, a bare
    // ".s" does not.
    size_t scripts = 0;
    for (const std::string& n : names)
        if (n.size() > 2 && AsciiLower(n).compare(n.size() - 2, 2, ".s") == 0) ++scripts;
    // Conversion problems count as errors too: 2 findings and 1 problem print "3 errors" and
    // return 1.
    const size_t n = linter.Findings().size() + problems.size();
    std::fprintf(err, "zel: %zu script%s checked, %zu error%s\n", scripts, scripts == 1 ? "" : "s", n,
                 n == 1 ? "" : "s");
    // Only out is flushed here.
    std::fflush(out);
    return n == 0 ? 0 : 1;
}

}  // namespace zel
