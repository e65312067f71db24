// Script object plug-ins: the C interface's block, the 255-byte cut on whole
// characters, where plug-in files may come from, loading and binding, the
// registry's last-match rule, result 2's copy-back and the call order a
// plug-in sees (init, create, op, destroy, final).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/AtomicFile.h"
#include "base/Sjis.h"
#include "ext/PluginConsent.h"
#include "ext/ZelDLLCustomObject.h"
#include "ext/uScriptObjectDLL.h"
#include "zel/plugin.h"

using namespace zel;
namespace fs = std::filesystem;

namespace {

// These pin the layout the plug-in's C interface is compiled against: a change to the block's
// size, to where Str starts or to the handle's width breaks every built plug-in, so these fail the
// build first.
static_assert(sizeof(ZelObjectParams) == 2080);
static_assert(offsetof(ZelObjectParams, Str) == 32);
static_assert(sizeof(ZelObjectHandle) == sizeof(void*));

// The full test plug-in and one built without ObjectTimeMove, as paths fixed at build time; each
// test copies them under its own game root.
const fs::path kFull = ZEL_TEST_OBJECT_PLUGIN;
const fs::path kNoTimeMove = ZEL_TEST_OBJECT_PLUGIN_NO_TIME_MOVE;

// A fresh temporary game root per test, and the log file the test plug-in writes its calls to
// through ZEL_OBJECT_PLUGIN_LOG; the variable is set for the root's lifetime, then unset and the
// whole tree removed on destruction.
class GameRoot {
public:
    GameRoot() {
        std::string tmpl = (fs::temp_directory_path() / "zel-objdll-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so tmpl holds the created directory's name
        // afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
        log_ = (path_ / "calls.log").string();
        ::setenv("ZEL_OBJECT_PLUGIN_LOG", log_.c_str(), 1);
    }
    ~GameRoot() {
        ::unsetenv("ZEL_OBJECT_PLUGIN_LOG");
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }
    // Copies a plug-in to DIR/NAME under the root, replacing a copy already there, and returns the
    // full path for comparison with ModulePath.
    std::string Install(const fs::path& file, const std::string& name, const std::string& dir = "DLL") const {
        fs::create_directories(path_ / dir);
        fs::copy_file(file, path_ / dir / name, fs::copy_options::overwrite_existing);
        return (path_ / dir / name).string();
    }
    std::string Calls() const {
        std::string s;
        // s starts empty, so a log that was never written is expected to read as empty text.
        ReadWholeFile(log_, s);
        return s;
    }

private:
    fs::path path_;
    std::string log_;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Traced byte counts: 150 two-byte characters are 300 bytes and 127 of them 254, so a 128th would
// reach 256; one leading ASCII byte makes the cut land exactly on 255. 128 of 表 are 256 bytes, and
// its trail byte must stay counted with its lead. 254 bytes plus a two-byte character is 256, so
// the whole character goes.
TEST(PluginText, CutsAt255BytesOnWholeCharacters) {
    const std::string a = Sj("あ"), hyo = Sj("表");  // 表's second byte is 0x5C
    struct {
        std::string in, want;
    } cases[] = {
        {"", ""},
        {std::string(255, 'x'), std::string(255, 'x')},
        {std::string(300, 'x'), std::string(255, 'x')},
        {Repeat(a, 150), Repeat(a, 127)},              // 254 bytes: the 128th would split
        {"a" + Repeat(a, 150), "a" + Repeat(a, 127)},  // exactly 255
        {Repeat(hyo, 128), Repeat(hyo, 127)},
        {std::string(254, 'x') + a, std::string(254, 'x')},
        {std::string(254, 'x') + "\x82", std::string(254, 'x') + "\x82"},  // a lone lead byte counts one
    };
    for (const auto& c : cases) EXPECT_EQ(CutOnCharacter(c.in), c.want) << c.in.size();
}

// Configured paths use backslashes and .dll, yet resolve to the installed .so; an absent file
// comes back empty without a refusal, while absolute paths, climbing with .., another folder, a
// doubled separator or an empty text are refused.
TEST(PluginFiles, OnlyTheGamesDllFolderIsSearched) {
    GameRoot root;
    const std::string file = root.Install(kFull, "Counter.so");
    root.Install(kFull, "evil.so", "elsewhere");
    struct {
        const char* configured;
        bool found, refused;
    } cases[] = {
        {"DLL\\Counter.dll", true, false},
        {"dll/COUNTER.SO", true, false},   // folder and file without regard to case
        {"counter", true, false},          // a bare name is looked for in DLL/
        {"DLL\\other.dll", false, false},  // absent: skipped without a word
        {"/tmp/evil.so", false, true},
        {"C:\\game\\DLL\\Counter.dll", false, true},
        {"..\\DLL\\Counter.dll", false, true},
        {"DLL\\..\\elsewhere\\evil.dll", false, true},
        {"elsewhere\\evil.dll", false, true},
        {"DLL\\\\Counter.dll", false, true},
        {"", false, true},
    };
    for (const auto& c : cases) {
        // Reset on every pass, so each case's refusal flag is its own.
        bool refused = false;
        const std::string got = FindPluginFile(root.str(), c.configured, refused);
        EXPECT_EQ(!got.empty(), c.found) << c.configured;
        EXPECT_EQ(refused, c.refused) << c.configured;
        if (c.found) {
            // equivalent compares the files themselves, so the test does not depend on how the
            // returned path is spelled.
            EXPECT_TRUE(fs::equivalent(got, file)) << c.configured;
        }
    }
}

// A text file fails at loading and the message names its path; a real library missing
// ObjectTimeMove fails at binding and the message names the entry point.
TEST(ScriptObjectDLL, LoadFailuresNameThePathOrTheEntryPoint) {
    GameRoot root;
    const std::string notLib = root.str() + "/DLL/broken.so";
    fs::create_directories(root.str() + "/DLL");
    std::ofstream(notLib) << "not a library";
    try {
        TScriptObjectDLL::Load(notLib);
        ADD_FAILURE() << "loaded a text file";
    } catch (const EScriptObjectDLLError& e) {
        EXPECT_EQ(std::string(e.what()), "Not Found ObjectDLL \r\n(" + notLib + ")");
    }
    // ObjectTimeMove is never called, yet a plug-in without it does not load.
    const std::string partial = root.Install(kNoTimeMove, "partial.so");
    try {
        TScriptObjectDLL::Load(partial);
        ADD_FAILURE() << "loaded without ObjectTimeMove";
    } catch (const EScriptObjectDLLError& e) {
        EXPECT_EQ(std::string(e.what()), Sj("関数(ObjectTimeMove)の所得に失敗しました"));
    }
    EXPECT_EQ(root.Calls(), "");  // never initialised
}

TEST(ScriptObjectDLL, CallsComeInOrderAndTheFinalizerBeforeUnloading) {
    GameRoot root;
    {
        auto dll = std::shared_ptr<TScriptObjectDLL>(TScriptObjectDLL::Load(root.Install(kFull, "log.so")));
        EXPECT_EQ(dll->ModulePath(), root.str() + "/DLL/log.so");
        {
            TScriptObjectClass object(dll);
            object.Init();
            TPluginAnswer answer;
            object.Command("\\echo", {}, answer);
            EXPECT_EQ(answer.Result, 2);
        }
        dll->Release();
        dll->Release();  // once only
    }
    // create and reset come before the command and destroy after it; a single final comes from the
    // first Release, and neither the second Release nor the shared_ptr's end writes another.
    EXPECT_EQ(root.Calls(), "init\ncreate\nreset\nop \\echo\ndestroy\nfinal\n");
}

TEST(ScriptObjectDLL, ResultsComeBackOnlyForAnswerTwo) {
    GameRoot root;
    auto dll = std::shared_ptr<TScriptObjectDLL>(TScriptObjectDLL::Load(root.Install(kFull, "res.so")));
    TScriptObjectClass object(dll);
    // Eight argument slots with only 1 and 7 set, so every other slot must come back as 0 and
    // empty text.
    std::array<TPluginArgument, 8> args;
    args[1] = {5, "five"};
    args[7] = {-1, std::string(300, 'z')};
    TPluginAnswer a;
    object.Command("\\echo", args, a);
    ASSERT_EQ(a.Result, 2);
    EXPECT_EQ(a.Ints[0], 0);
    EXPECT_EQ(a.Ints[1], 5);
    EXPECT_EQ(a.Texts[1], "five");
    EXPECT_EQ(a.Ints[7], -1);
    EXPECT_EQ(a.Texts[7], std::string(255, 'z'));  // cut, NUL-terminated
    for (int j : {0, 2, 3, 4, 5, 6}) EXPECT_EQ(a.Texts[static_cast<size_t>(j)], "") << j;
    // A slot the plug-in fills without a NUL gives its 256 bytes, no more.
    object.Command("\\fill", {}, a);
    EXPECT_EQ(a.Texts[3], std::string(256, 'f'));
    EXPECT_EQ(a.Ints[1], 7);
    // Answer 1: taken, the block is not read back.
    object.Command("\\quiet", {}, a);
    EXPECT_EQ(a.Result, 1);
    EXPECT_EQ(a.Ints[0], 0);
    // A command word of 300 bytes arrives cut, NUL-terminated: not one of the class's.
    object.Command("\\echo" + std::string(300, 'o'), {}, a);
    EXPECT_EQ(a.Result, 0);
    // \echo is 5 bytes, so the 255-byte cut keeps 250 of the o's; the log line shows the plug-in
    // saw exactly that.
    EXPECT_NE(root.Calls().find("op \\echo" + std::string(250, 'o') + "\n"), std::string::npos);
}

TEST(ScriptObjectRegistry, ExistingFilesInEntryOrderAndTheLastMatchingWordWins) {
    GameRoot root;
    const std::string first = root.Install(kFull, "first.so");
    const std::string second = root.Install(kFull, "second.so");
    // Sixteen settings, most left empty: only filled entries count, a missing file is skipped
    // silently and a path outside the folder lands in refused.
    std::vector<TPluginSetting> settings(16);
    settings[2] = {"DLL\\first.dll", "Shared"};
    settings[3] = {"DLL\\missing.dll", "ghost"};
    settings[5] = {"DLL\\second.dll", "shared"};
    settings[7] = {"DLL\\first.dll", "img"};
    settings[9] = {"..\\first.dll", "outside"};
    std::vector<std::string> refused;
    TZelDLLCustomObject registry;
    registry.Create(root.str(), settings, &refused);
    // Three entries: first.so as Shared, second.so as shared and first.so again as img; the words
    // are kept lower-cased.
    ASSERT_EQ(registry.Count(), 3u);
    EXPECT_EQ(registry.NameAt(0), "shared");
    EXPECT_EQ(registry.NameAt(1), "shared");
    EXPECT_EQ(registry.NameAt(2), "img");
    EXPECT_EQ(registry.At(0), registry.At(2));  // one module per file
    // Lookup ignores case, and with two entries named shared the later one, second.so, answers.
    EXPECT_EQ(registry.Find("SHARED")->ModulePath(), second);
    EXPECT_EQ(registry.Find("img")->ModulePath(), first);
    EXPECT_EQ(registry.Find("ghost"), nullptr);
    EXPECT_EQ(refused, std::vector<std::string>{"..\\first.dll"});
    registry.Release();
    // One init and one final per distinct file, not per entry, since first.so is loaded once for
    // both of its entries.
    EXPECT_EQ(root.Calls(), "init\ninit\nfinal\nfinal\n");
}

TEST(ScriptObjectRegistry, AFailedLoadLeavesNothingLoaded) {
    GameRoot root;
    root.Install(kFull, "good.so");
    root.Install(kNoTimeMove, "bad.so");
    std::vector<TPluginSetting> settings = {{"DLL\\good.dll", "good"}, {"DLL\\bad.dll", "bad"}};
    TZelDLLCustomObject registry;
    EXPECT_THROW(registry.Create(root.str(), settings), EScriptObjectDLLError);
    EXPECT_EQ(registry.Count(), 0u);
    // good.so was loaded and initialised before bad.so failed, and Create finalised it before
    // throwing, leaving the count at zero.
    EXPECT_EQ(root.Calls(), "init\nfinal\n");
}

// Answers are keyed by game root and plug-in files: another root, an added file or a changed byte
// turns a remembered answer back to Unknown.
TEST(PluginConsent, RememberedPerGameUntilAPluginChanges) {
    GameRoot root;
    const std::string a = root.Install(kFull, "a.so");
    const std::string store = root.str() + "/config/zel/plugins.txt";
    TPluginConsent consent(store);
    using A = TPluginConsent::TAnswer;
    EXPECT_EQ(consent.Recall(root.str(), {a}), A::Unknown);
    ASSERT_TRUE(consent.Remember(root.str(), {a}, true));
    EXPECT_EQ(consent.Recall(root.str(), {a}), A::Allowed);
    EXPECT_EQ(consent.Recall(root.str() + "/DLL", {a}), A::Unknown);  // another game
    // An added plug-in, then a changed one, void the answer.
    const std::string b = root.Install(kFull, "b.so");
    EXPECT_EQ(consent.Recall(root.str(), {a, b}), A::Unknown);
    ASSERT_TRUE(consent.Remember(root.str(), {a, b}, false));
    EXPECT_EQ(consent.Recall(root.str(), {a, b}), A::Refused);
    // Appending one byte changes b's contents while its name stays, and that alone voids the
    // refusal.
    std::ofstream(b, std::ios::app) << "x";
    EXPECT_EQ(consent.Recall(root.str(), {a, b}), A::Unknown);
    // One line per game: the refusal replaced the allowance.
    std::string text;
    ASSERT_TRUE(ReadWholeFile(store, text));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

// Fixed digests for the empty text, short texts and a million bytes; the 56-byte text needs
// padding into a second 64-byte block, since 56 + 1 + 8 exceeds 64.
TEST(PluginConsent, Sha256OfKnownTexts) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
