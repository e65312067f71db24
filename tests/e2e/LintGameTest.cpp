// zel --lint: a game with five seeded errors reports exactly those five, at
// their places; the demo and every game of the tests lint clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "E2eSupport.h"

using namespace zel::e2e;
namespace fs = std::filesystem;

namespace {

// Status starts at -1 and is overwritten with whatever Shell returns; out and err hold the
// linter's standard output and standard error.
struct LintResult {
    int status = -1;
    std::string out, err;
};

// Runs ZEL_BIN --lint on ROOT with both streams redirected into lint.out and lint.err in WORK,
// then reads them back, so a later call in the same folder replaces what an earlier one left.
LintResult Lint(const fs::path& root, const fs::path& work) {
    LintResult r;
    r.status = Shell(std::string(ZEL_BIN) + " --lint '" + root.string() + "' >'" + (work / "lint.out").string() +
                     "' 2>'" + (work / "lint.err").string() + "'");
    zel::ReadWholeFile((work / "lint.out").string(), r.out);
    zel::ReadWholeFile((work / "lint.err").string(), r.err);
    return r;
}

}  // namespace

TEST(LintGame, ReportsExactlyTheSeededErrors) {
    const fs::path work = WorkFolder("lint_seeded");
    // The seeded sources are packed first so the linter sees the game as the engine loads it,
    // which is why the expected places below use the lower-case "startup.s".
    ASSERT_TRUE(PackGame(fs::path(ZEL_SOURCE_DIR) / "tests" / "lint" / "seeded", work / "game"));
    const LintResult r = Lint(work / "game", work);
    EXPECT_EQ(r.status, 1) << r.err;
    // (zelpack stores the names in lower case.)
    EXPECT_EQ(r.out,
              "startup.s:10:17: @@top: a double quote is not closed\n"
              "startup.s:12:8: @@top: unknown command word \\shwo\n"
              "startup.s:14:1: @@top: \\sub: label @@greting not found in startup.s\n"
              "startup.s:17:1: @@top: \\go: file not found: scenes.s\n"
              "startup.s:20:1: @@loop: \\if is not closed before the label @@end\n");
    // The tally goes to standard error, apart from the one-line-per-error report on standard
    // output that is compared above.
    EXPECT_NE(r.err.find("zel: 2 scripts checked, 5 errors"), std::string::npos) << r.err;
    fs::remove_all(work);
}

TEST(LintGame, ASourceFolderIsLintedAsItWouldBePacked) {
    // The sources themselves, names as written on disk.
    const fs::path work = WorkFolder("lint_sources");
    const LintResult r = Lint(fs::path(ZEL_SOURCE_DIR) / "tests" / "lint" / "seeded", work);
    EXPECT_EQ(r.status, 1) << r.err;
    // rfind with position 0 only matches at the start, so the unclosed quote must be the first
    // line reported, with the file name in its on-disk case.
    EXPECT_EQ(r.out.rfind("StartUp.s:10:17: @@top: a double quote is not closed\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("StartUp.s:20:1: @@loop: \\if is not closed before the label @@end\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("zel: 2 scripts checked, 5 errors"), std::string::npos) << r.err;
    const LintResult demo = Lint(fs::path(ZEL_SOURCE_DIR) / "games" / "demo", work);
    EXPECT_EQ(demo.status, 0) << demo.out << demo.err;
    fs::remove_all(work);
}

TEST(LintGame, TheDemoAndEveryTestGameLintClean) {
    const fs::path work = WorkFolder("lint_clean");
    // The demo as the build packs it.
    const LintResult demo = Lint(ZEL_DEMO_DIR, work);
    EXPECT_EQ(demo.status, 0) << demo.out << demo.err;
    EXPECT_EQ(demo.out, "");
    std::vector<fs::path> games;
    // Only subfolders count as games; the iteration order is unspecified, but each game is packed
    // into its own folder named after it.
    for (const auto& e : fs::directory_iterator(fs::path(ZEL_SOURCE_DIR) / "tests" / "games"))
        if (e.is_directory()) games.push_back(e.path());
    for (const fs::path& src : games) {
        const fs::path root = work / src.filename();
        ASSERT_TRUE(PackGame(src, root)) << src;
        const LintResult r = Lint(root, work);
        EXPECT_EQ(r.status, 0) << src << "\n" << r.out << r.err;
        EXPECT_EQ(r.out, "") << src;
    }
    fs::remove_all(work);
}

TEST(LintGame, AFolderWithoutDataIsAStartFailure) {
    const fs::path work = WorkFolder("lint_nodata");
    // The "absent" folder is never created; status 2 here differs from the status 1 of a game that
    // lints with errors.
    const LintResult r = Lint(work / "absent", work);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("起動に必要なデータがみつからないため起動できません。\n", 0), 0u) << r.err;
    // Standard error must also name the range of pack files the linter looked for.
    EXPECT_NE(r.err.find("/GameData/data0.pack … data15.pack"), std::string::npos) << r.err;
    fs::remove_all(work);
}
