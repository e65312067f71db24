// The script linter: what it finds, where it says it is, and what it leaves alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "base/ErrorLog.h"
#include "script/ScriptLint.h"
#include "script/ZelScriptLib.h"

using namespace zel;
using zeltest::MemGameFiles;
using zeltest::S;

namespace {

// Lints the files (UTF-8 sources stored as Shift-JIS) and gives the findings formatted.
std::vector<std::string> Lint(const std::vector<std::pair<std::string, std::string>>& sources,
                              std::vector<std::string> extensionClasses = {}) {
    MemGameFiles files;
    std::vector<std::string> names;
    for (const auto& [name, text] : sources) {
        files.Add(name, S(text));
        names.push_back(name);
    }
    TScriptLinter linter(files, names);
    linter.SetExtensionClasses(std::move(extensionClasses));
    linter.LintAll();
    std::vector<std::string> out;
    for (const TLintFinding& f : linter.Findings()) out.push_back(TScriptLinter::Format(f));
    return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(ScriptLint, CleanScriptsHaveNoFindings) {
    const Lines found = Lint({{"main.s",
                               "@@top\r\n"
                               "\\gvar,int,a\r\n"
                               "\\if,a==1 \\cal,a=2 \\else \\cal,a=3 \\fi\r\n"
                               "\\for,a=0,a<3,a++\r\n"
                               "\t\\if,a==1 \\brk \\fi\r\n"
                               "\\next\r\n"
                               "\\case,a \\ans,1 \\cal,a=0 \\end\r\n"
                               "@@@lib.s\r\n"
                               "\\sub,@@helper\r\n"             // a label of the include
                               "\\sub,@@other,\"scene.s\"\r\n"  // a quoted file
                               "\\jmp,@@other,scene.s\r\n"      // a bare file
                               "\\go,target,place\r\n"          // computed: not checked
                               "\\go,\"@@top\",self\r\n"
                               "// \\nosuch in a comment\r\n"
                               "/* \\nosuch\r\n in a block */ \\wait,10\r\n"
                               "こんにちは、\"Sora\"\\w,100\r\n"  // message text, then a command
                               "\\t,\"a\\b\"\r\n"},
                              {"lib.s", "@@helper\r\n\\ret\r\n"},
                              {"scene.s", "@@other\r\n\\ret\r\n"}});
    EXPECT_EQ(found, Lines{});
}

TEST(ScriptLint, FindsEachKindAtItsPosition) {
    // Columns count characters of the line as written (a TAB and a kanji are one each).
    const Lines found = Lint({{"main.s",
                               "\\frob\r\n"
                               "@@top\r\n"
                               "\t\\cal,a=\"open\r\n"
                               "漢字\\w,1\\nosuch,2\r\n"
                               "\\go,@@nowhere\r\n"
                               "\\sub,@@x,\"gone.s\"\r\n"
                               "\\jmp,@@top,lib.s\r\n"
                               "\\go\r\n"
                               "\\if,1\r\n"
                               "@@second\r\n"
                               "\\else\r\n"
                               "\\fi\r\n"
                               "\\brk\r\n"
                               "\\case,1 \\then \\end\r\n"
                               "\\for \\ans,1 \\next\r\n"
                               "\\cal,(1+2\r\n"
                               "\\cal,x] \\t,{a\r\n"
                               "\\waiting,1\r\n"
                               "@@@main.s\r\n"
                               "@@@!none.s\r\n"
                               "\\for\r\n"
                               "/* open\r\n"},
                              {"lib.s", "@@helper\r\n"}});
    const Lines expected = {
        "main.s:1:1: unknown command word \\frob",
        "main.s:3:9: @@top: a double quote is not closed",
        "main.s:4:7: @@top: unknown command word \\nosuch (a command word has at most 4 letters)",
        "main.s:5:1: @@top: \\go: label @@nowhere not found in main.s",
        "main.s:6:1: @@top: \\sub: file not found: gone.s",
        "main.s:7:1: @@top: \\jmp: label @@top not found in lib.s",
        "main.s:8:1: @@top: \\go: no label given",
        "main.s:9:1: @@top: \\if is not closed before the label @@second",
        "main.s:11:1: @@second: \\else outside \\if or \\case",
        "main.s:12:1: @@second: \\fi closes no open block",
        "main.s:13:1: @@second: \\brk outside \\for",
        "main.s:14:9: @@second: \\then outside \\if",
        "main.s:15:6: @@second: \\ans outside \\case",
        "main.s:16:6: @@second: ( is not closed",
        "main.s:17:7: @@second: ] without its opening bracket",
        "main.s:17:12: @@second: a { is not closed",
        "main.s:18:1: @@second: unknown command word \\waiting (a command word has at most 4 letters)",
        "main.s:19:1: @@second: the file includes itself",
        "main.s:20:1: @@second: included file not found: none.s",
        "main.s:21:1: @@second: \\for is not closed at the end of the file",
        "main.s:22:1: @@second: a /* comment is not closed at the end of the file",
    };
    EXPECT_EQ(found, expected);
    // Linting leaves nothing in the engine's error list.
    EXPECT_TRUE(ErrorLines().empty());
    EXPECT_FALSE(ErrorFlag());
}

TEST(ScriptLint, ExtensionObjectsTakeWordsOfTheirOwn) {
    const std::string script =
        "@@top\r\n"
        "\\gvar,counter,c\r\n"
        "\\gvar,list,l\r\n"
        "\\scp,c\r\n"
        "\\add,1\r\n"  // the plug-in's word
        "\\scp,l\r\n"
        "\\push,1\r\n";  // a word of the plug-in class "list", or nothing
    // "counter" is no kind of ours; "list" is one unless a plug-in provides it.
    EXPECT_EQ(Lint({{"a.s", script}}), Lines{"a.s:7:1: @@top: unknown command word \\push"});
    EXPECT_EQ(Lint({{"a.s", script}}, {"list"}), Lines{});
}

TEST(ScriptLint, EveryWordAHandlerMatchesIsKnown) {
    // The words the sources match with Cmd("..."), read from the sources
    // themselves: a word added to a handler and not to the linter's table
    // would be reported in every game that uses it.
    namespace fs = std::filesystem;
    const std::regex word(R"re(Cmd\("([^"]{1,4})"\))re");
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZEL_SOURCE_DIR) / "src")) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (auto it = std::sregex_iterator(s.begin(), s.end(), word); it != std::sregex_iterator(); ++it) {
            EXPECT_TRUE(IsKnownCommandWord(CommandCode((*it)[1].str())))
                << (*it)[1].str() << " in " << entry.path().filename();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    // Words built at run time: the configuration object's table.
    for (const char* w : {"fs", "?fs", "dfs", "fn2", "?fsc", "dcvv", "ma", "?mcw"})
        EXPECT_TRUE(IsKnownCommandWord(CommandCode(w))) << w;
    EXPECT_FALSE(IsKnownCommandWord(CommandCode("zzzz")));
    EXPECT_FALSE(IsKnownCommandWord(-1));
}
