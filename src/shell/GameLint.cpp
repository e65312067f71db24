#include "shell/GameLint.h"

#include "base/ErrorLog.h"
#include "base/MemStream.h"
#include "script/ScriptLint.h"
#include "shell/MissingData.h"
#include "shell/SystemConfigLib.h"
#include "storage/GameStorage.h"

namespace zel {

int LintGame(const std::string& gameFolder, std::FILE* out, std::FILE* err) {
    // Nothing the loader reports while linting goes to a log file.
    SetErrorLogFolder("");
    TGameStorage storage(gameFolder);
    if (!storage.OpenGamePacks("GameData")) {
        std::fprintf(err, "%s\n", "起動に必要なデータがみつからないため起動できません。");
        std::fputs(MissingDataDetails(gameFolder, ProcessLocaleIsJapanese()).c_str(), err);
        return 2;
    }
    const std::vector<std::string> names = storage.PackedFileNames();
    TScriptLinter linter(storage, names);
    if (auto game = storage.OpenGameFile("System\\etc\\Game.dat")) {
        TSystemData settings;
        LoadSystemSettings(settings, game->View());
        linter.SetExtensionClasses({settings.DLLObjectName.begin(), settings.DLLObjectName.end()});
    }
    linter.LintAll();
    for (const TLintFinding& f : linter.Findings()) std::fprintf(out, "%s\n", TScriptLinter::Format(f).c_str());
    size_t scripts = 0;
    for (const std::string& n : names)
        if (n.size() > 2 && (n.compare(n.size() - 2, 2, ".s") == 0 || n.compare(n.size() - 2, 2, ".S") == 0)) ++scripts;
    const size_t n = linter.Findings().size();
    std::fprintf(err, "zel: %zu script%s checked, %zu error%s\n", scripts, scripts == 1 ? "" : "s", n,
                 n == 1 ? "" : "s");
    std::fflush(out);
    return n == 0 ? 0 : 1;
}

}  // namespace zel
