/*
 * Checks the reading and writing of the settings text. ParseSettingInt's accepted integer forms,
 * then LoadUserSettings and LoadSystemSettings with their defaults, clamps and case-insensitive
 * names, then the save round trip with its backup. Also covered are the message table, the actor
 * and font tables, and how ApplyFontSettings fills eight font slots. FakeSlots records, per slot,
 * the face name, bitmap flag, decoration and antialiasing it was given, so the test can read back
 * what ApplyFontSettings chose. Font files come from an in-memory file set, and the last test asks
 * the installed system for Japanese faces.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "base/AtomicFile.h"
#include "shell/SystemConfigLib.h"
#include "storage/MemoryGameFiles.h"

using namespace zel;
namespace fs = std::filesystem;

// Accepted forms are a signed decimal, "$" hexadecimal and surrounding spaces. Trailing junk, an
// empty text, a bare "$" and a decimal too large for 64 bits give nullopt. "$FF00FF00" stays the
// positive 0xFF00FF00 as an int64.
TEST(SettingsText, IntegersBooleansAndDefaults) {
    struct Case {
        const char* v;
        std::optional<int64_t> want;
    } ints[] = {
        {"12", 12},
        {"-7", -7},
        {"$00ff80", 0x00FF80},
        {"$FF00FF00", 0xFF00FF00ll},
        {"1x", std::nullopt},
        {"", std::nullopt},
        {"$", std::nullopt},
        {" 42 ", 42},
        {"99999999999999999999", std::nullopt},
    };
    for (auto c : ints) EXPECT_EQ(ParseSettingInt(c.v), c.want) << c.v;
    TSystemData r;
    // Font[0].Name=none reads as an empty name, and Font[2].StyleColor takes the hexadecimal value
    // 0x00FF80.
    LoadUserSettings(r, "fpslimit=60\r\nInterlace=abc\r\nFont[2].StyleColor=$00ff80\r\nFont[0].Name=none\r\n");
    EXPECT_EQ(r.FPSLimit, 60);  // names ignore case
    EXPECT_EQ(r.Interlace, 0);  // a value that does not parse takes the default
    EXPECT_EQ(r.Font[2].StyleColor, 0x00FF80);
    EXPECT_EQ(r.Font[0].Name, "");
    // A decimal value beyond 32 bits is no integer; hexadecimal keeps its 32 bits.
    LoadUserSettings(r, "MessageSpeed=4294967297\r\nAutoPlayClickTime=-2147483649\r\nCacheSize=$FFFFFFFF\r\n");
    // The two decimals beyond 32 bits leave the defaults 20 and 3000. $FFFFFFFF keeps its 32 bits
    // and reads as -1 in CacheSize.
    EXPECT_EQ(r.MessageSpeed, 20);
    EXPECT_EQ(r.AutoPlayClickTime, 3000);
    EXPECT_EQ(r.CacheSize, -1);
    // ConfigStartupSkip reads "true" as true, and ConfigSoundTab reads "maybe" as true as well.
    // CodeKey $7FFFFFFF is kept to its low 24 bits, 0xFFFFFF. ScreenWidth 0 falls back to 800, and
    // the unset ThumWidth is 128.
    LoadSystemSettings(r, "ConfigStartupSkip=true\r\nConfigSoundTab=maybe\r\nCodeKey=$7FFFFFFF\r\nScreenWidth=0\r\n");
    EXPECT_TRUE(r.ConfigStartupSkip);
    EXPECT_TRUE(r.ConfigSoundTab);
    EXPECT_EQ(r.CodeKey, 0xFFFFFF);
    EXPECT_EQ(r.ScreenWidth, 800);  // a screen width of 0 cannot be shown
    EXPECT_EQ(r.ThumWidth, 128);
}

// The save keeps the comment line and the unknown CustomKey. It drops ActorVolume[3] once it is
// 255, writes StyleColor as "$" with six upper-case digits, and writes the empty font name as
// "none". The .bak holds the text exactly as it was before the save.
TEST(SettingsFile, RoundTripKeepsUnknownLinesAndWritesABackup) {
    const fs::path dir = fs::temp_directory_path() / ("zelcfg" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "config.txt").string();
    ASSERT_TRUE(AtomicWriteFile(path, "; my note\r\nFPSLimit=30\r\nCustomKey=1\r\nActorVolume[3]=100\r\n"));
    TSystemData r;
    LoadUserSettingsFile(r, path);
    EXPECT_EQ(r.FPSLimit, 30);
    EXPECT_EQ(r.ActorVolume[3], 100);
    r.ActorVolume[3] = 255;  // 255 is not written back
    r.ActorVolume[5] = 10;
    r.Font[1].StyleColor = 0x00ff80;
    ASSERT_TRUE(SaveUserSettingsFile(r, path));
    std::string text, bak;
    ASSERT_TRUE(ReadWholeFile(path, text));
    ASSERT_TRUE(ReadWholeFile(path + ".bak", bak));
    EXPECT_EQ(bak, "; my note\r\nFPSLimit=30\r\nCustomKey=1\r\nActorVolume[3]=100\r\n");
    EXPECT_NE(text.find("; my note\r\n"), std::string::npos);
    EXPECT_NE(text.find("CustomKey=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("Font[1].StyleColor=$00FF80\r\n"), std::string::npos);
    EXPECT_NE(text.find("Font[0].Name=none\r\n"), std::string::npos);
    EXPECT_EQ(text.find("ActorVolume[3]"), std::string::npos);
    EXPECT_NE(text.find("ActorVolume[5]=10\r\n"), std::string::npos);
    TSystemData back;
    LoadUserSettingsFile(back, path);
    EXPECT_EQ(back.Font[1].StyleColor, 0x00FF80);
    EXPECT_EQ(back.ActorVolume[5], 10);
    // Saving what the file already holds leaves it as it is; the backup, as
    // after every save, holds what the file held before it.
    ASSERT_TRUE(SaveUserSettingsFile(back, path));
    std::string again, bakAgain;
    ASSERT_TRUE(ReadWholeFile(path, again));
    ASSERT_TRUE(ReadWholeFile(path + ".bak", bakAgain));
    EXPECT_EQ(again, text);
    EXPECT_EQ(bakAgain, text);
    fs::remove_all(dir);
}

TEST(MessageTable, KeysIgnoreCaseAndMissingKeysAreEmpty) {
    TMessageTable m;
    // Lines without "=" are skipped, a key is found whatever its case, and an absent key gives an
    // empty string.
    m.Load("EXIT_Text=Quit?\r\nOK=Fine\r\nnot an entry\r\n");
    EXPECT_EQ(m.Text("exit_text"), "Quit?");
    EXPECT_EQ(m.Text("OK"), "Fine");
    EXPECT_EQ(m.Text("RESET_Text"), "");
}

#include <map>

#include "base/MemStream.h"
#include "base/Sjis.h"
#include "graphics/FontSlots.h"
#include "platform/SystemFonts.h"
#include "storage/GameFiles.h"

namespace {

using MapFiles = zeltest::TMemoryGameFiles;

struct FakeSlots : IFontSlots {
    std::string names[8];
    bool bitmap[8] = {};
    TFontDecoration deco[8];
    int aa[8] = {};
    std::string SlotFontName(int s) const override { return names[s]; }
    bool SlotIsBitmapFont(int s) const override { return bitmap[s]; }
    void LoadBitmapFont(int s, const std::string& n, TMemoryStream*, TMemoryStream*) override {
        names[s] = n;
        bitmap[s] = true;
    }
    void SetSystemFont(int s, const std::string& face, uint32_t, bool, int ss, const TFontDecoration& d) override {
        names[s] = face;
        bitmap[s] = false;
        deco[s] = d;
        aa[s] = ss;
    }
};

}  // namespace

// Actor lists are split on commas, with spaces and the trailing "//" comment removed. A
// "system\font\" entry becomes the font name with kind "1". system_fix picks the installed fixed
// face and system_pro the proportional one. Plain system yields two names.
TEST(FontSettings, TablesAndSlotResolution) {
    TSystemData r;
    LoadActorTable(r, "act[0]=alice, al // comment\r\nact[31]=bob\r\n");
    EXPECT_EQ(r.ActorList[0], (std::vector<std::string>{"alice", "al"}));
    EXPECT_EQ(r.ActorList[31], (std::vector<std::string>{"bob"}));
    const std::vector<TFontFamily> installed{{"FixedFace", true}, {"PropFace", false}};
    LoadFontTable(r,
                  "font[0].list[0]=system\\font\\Round\r\n"
                  "font[1].list[0]=system_fix\r\n"
                  "font[2].list[0]=system_pro\r\n"
                  "font[3].list[0]=system\r\n",
                  installed);
    EXPECT_EQ(r.FontNames[0], (std::vector<std::string>{"Round"}));
    EXPECT_EQ(r.FontKinds[0], (std::vector<std::string>{"1"}));
    EXPECT_EQ(r.FontNames[1], (std::vector<std::string>{"FixedFace"}));
    EXPECT_EQ(r.FontNames[2], (std::vector<std::string>{"PropFace"}));
    EXPECT_EQ(r.FontNames[3].size(), 2u);

    MapFiles files;
    files.Add("system\\font\\Round.of", "OF");
    FakeSlots slots;
    r.Font[0].Name = " Unknown ";  // not in a list whose first entry is a font file: that file
    r.Font[1].Name = "Nope";       // not in a list of installed fonts: the default face
    r.Font[1].Style = 2 | 4 | 8;   // shadow and thick outline (bit 3 overrides bit 2's layers)
    r.Font[1].StyleColor = 0x123456;
    r.Font[1].AA = 2;
    // ApplyFontSettings trims " Unknown " and loads slot 0 as a bitmap font from Round.of. Slot 1
    // gets the default face, and its AA of 2 reaches the slot as 4. In the decoration, layer 15 is
    // opaque white, layer 0 is the style colour at alpha 0x66, and layer 9 is that colour opaque
    // at dx 1, while layer 2 sits at dx -2.
    ApplyFontSettings(r, slots, files);
    EXPECT_EQ(r.Font[0].Name, "Unknown");
    EXPECT_TRUE(slots.bitmap[0]);
    EXPECT_EQ(slots.names[0], "Round");
    EXPECT_EQ(slots.names[1], Sj("ＭＳ ゴシック"));
    EXPECT_EQ(slots.aa[1], 4);
    const auto& d = slots.deco[1];
    EXPECT_EQ(d.layers[15].colour, 0xFFFFFFFFu);
    EXPECT_EQ(d.layers[0].colour, 0x66123456u);
    EXPECT_EQ(d.layers[2].dx, -2);
    EXPECT_EQ(d.layers[9].dx, 1);
    EXPECT_EQ(d.layers[9].colour, 0xFF123456u);
    EXPECT_EQ(slots.names[7], Sj("ＭＳ ゴシック"));  // an empty list: the default face
}

TEST(SystemFonts, JapaneseFaceNamesResolveToInstalledFonts) {
    const auto file = FontFileFor(Sj("ＭＳ ゴシック"));
    ASSERT_TRUE(file.has_value());
    // Debian installs IPA Gothic as ipag.ttf and as the fonts-japanese-gothic.ttf alternative.
    EXPECT_TRUE(file->find("ipag") != std::string::npos || file->find("japanese-gothic") != std::string::npos) << *file;
    const auto mincho = FontFileFor(Sj("ＭＳ 明朝"));
    ASSERT_TRUE(mincho.has_value());
    EXPECT_TRUE(mincho->find("ipam") != std::string::npos || mincho->find("japanese-mincho") != std::string::npos)
        << *mincho;
    // Every family returned has a name that does not begin with '@'.
    const auto families = JapaneseFontFamilies();
    EXPECT_FALSE(families.empty());
    for (const auto& f : families) EXPECT_NE(f.name.front(), '@');
}
