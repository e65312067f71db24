// The player's text scale: message windows lay out and draw their text that
// much larger, from config.txt's TextScale or the --text-scale option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

using namespace zel::e2e;
namespace fs = std::filesystem;

namespace {

// The rows and columns that hold bright (text) pixels.
struct Extent {
    int right = -1, bottom = -1;
};

Extent TextExtent(const std::string& png) {
    const Picture p = Decoded(png);
    Extent e;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if ((p.At(x, y) & 0xFF) > 0x80) {
                e.right = std::max(e.right, x);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

}  // namespace

TEST(TextScaleGame, TheSettingAndTheOptionMakeTheTextLarger) {
    const fs::path work = WorkFolder("textscale");
    struct Case {
        const char* config;  // TextScale line of config.txt, or none
        const char* option;  // --text-scale, or none
        int penX, lineY;     // three characters of 32 pixels, and a line, scaled
    };
    const Case cases[] = {
        {nullptr, nullptr, 96, 32},
        {nullptr, "--text-scale 150", 144, 48},
        {"TextScale=200\r\n", nullptr, 192, 64},
        {"TextScale=200\r\n", "--text-scale 75", 72, 24},  // the option wins for its run
        {"TextScale=900\r\n", nullptr, 192, 64},           // held to 200
    };
    Extent plain;
    for (const Case& c : cases) {
        const fs::path root = work / "game";
        fs::remove_all(root);
        ASSERT_TRUE(PackGame(GameSource("textscale"), root));
        fs::create_directories(root / "GameData" / "System");
        if (c.config) {
            ASSERT_TRUE(zel::AtomicWriteFile((root / "GameData" / "System" / "config.txt").string(), c.config));
        }
        const RunResult r =
            RunPacked(root, work, {.frames = 3, .shots = {{3, "shot.png"}}, .extra = c.option ? c.option : ""});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(DumpValue(r.dump, "penX"), std::to_string(c.penX))
            << (c.config ? c.config : "") << (c.option ? c.option : "");
        EXPECT_EQ(DumpValue(r.dump, "lineY"), std::to_string(c.lineY))
            << (c.config ? c.config : "") << (c.option ? c.option : "");
        const Extent e = TextExtent(r.pngs[0]);
        if (!c.config && !c.option) {
            plain = e;
            EXPECT_GT(e.right, 40);  // the three characters were drawn
        } else if (c.penX > 96) {
            // The same three characters reach further right and further down.
            EXPECT_GT(e.right, plain.right + (c.penX - 96) / 2);
            EXPECT_GT(e.bottom, plain.bottom + (c.lineY - 32) / 2);
        } else {
            EXPECT_LT(e.right, plain.right);
        }
        // The player's setting is kept as it was, the option is not stored.
        std::string cfg;
        zel::ReadWholeFile((root / "GameData" / "System" / "config.txt").string(), cfg);
        if (c.config && std::string(c.config) == "TextScale=200\r\n") {
            EXPECT_NE(cfg.find("TextScale=200\r\n"), std::string::npos) << cfg;
        }
        if (!c.config) {
            EXPECT_EQ(cfg.find("TextScale"), std::string::npos) << cfg;
        }
    }
    fs::remove_all(work);
}
