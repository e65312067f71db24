// The wait-cursor and notice layers in a save: tests/games/cursorsave saves
// with both layers shown, clears them and loads the save again. The test
// reads the save file with its own numbers: the checksummed wrapper, the
// 1024-byte header, the thumbnail, the body unscrambled (key 46203, the
// default CodeKey) and unpacked; then the two image records of item 6, each
// a 4776-byte block followed by 16 frame names (u16 length + bytes), found
// by the main file name the block holds at offset 2082.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"
#include "base/MemStream.h"
#include "storage/PackLib.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

constexpr uint32_t kDefaultKey = 46203;
constexpr size_t kBlock = 4776, kMainName = 2082, kX = 2058, kY = 2062, kVisible = 0, kSpeed = 3120;

int32_t I32(const std::string& s, size_t at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(uint8_t(s[at + i])) << (8 * i);
    return int32_t(u);
}

uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

// The game-state stream of a save file ("" when it does not decode).
std::string SaveBody(const std::string& file) {
    zel::TMemoryStream in(std::vector<uint8_t>(file.begin(), file.end()));
    auto payload = zel::UnwrapChecked(in);
    if (!payload) return {};
    const std::string p = payload->ToString();
    if (p.size() < 1032 || p.compare(0, 10, "ZELSAVE110") != 0) return {};
    const bool scrambled = p[16] == 1, packed = p[17] == 1;
    const size_t thumb = size_t(I32(p, 1024)), at = 1028 + thumb;
    if (at + 4 > p.size()) return {};
    const size_t size = size_t(I32(p, at));
    if (at + 4 + size > p.size()) return {};
    std::vector<uint8_t> body(p.begin() + long(at + 4), p.begin() + long(at + 4 + size));
    if (scrambled) zel::UnscrambleBlocks(body.data(), body.size(), kDefaultKey);
    auto stream = std::make_unique<zel::TMemoryStream>(std::move(body));
    if (packed) stream = zel::UnpackStream(std::move(stream));
    return stream ? stream->ToString() : std::string();
}

// Where the image record whose main file is `name` begins (npos when none).
size_t RecordOf(const std::string& body, const std::string& name) {
    std::string lower = body;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
    const std::string field = std::string(1, char(name.size())) + name;
    const size_t at = lower.find(field);
    return at == std::string::npos || at < kMainName ? std::string::npos : at - kMainName;
}

TEST(SaveLayoutGame, TheWaitCursorAndNoticeLayersAreSavedAsItemSix) {
    const auto work = WorkFolder("cursorsave");
    const RunResult r =
        RunGame("cursorsave", work, {.frames = 20, .step = 100, .shots = {{8, "cleared.png"}, {20, "loaded.png"}}});
    ASSERT_EQ(r.status, 0) << r.err;  // the memo lines went into the list
    EXPECT_EQ(DumpValue(r.dump, "psAfterLoad"), "100");
    EXPECT_EQ(DumpValue(r.dump, "cleared"), "0");  // the loaded game's
    EXPECT_EQ(DumpValue(r.dump, "fltAfter"), "blur,2");

    std::string file;
    ASSERT_TRUE(zel::ReadWholeFile((work / "game" / "SaveData" / "slot.svd").string(), file));
    const std::string body = SaveBody(file);
    ASSERT_FALSE(body.empty());
    const size_t cursor = RecordOf(body, "anim\\cursor.b"), notice = RecordOf(body, "anim\\notice.b");
    ASSERT_NE(cursor, std::string::npos);
    ASSERT_NE(notice, std::string::npos);
    EXPECT_EQ(body[cursor + kVisible], 1);
    EXPECT_EQ(I32(body, cursor + kX), 40);
    EXPECT_EQ(I32(body, cursor + kY), 50);
    EXPECT_EQ(I32(body, cursor + kSpeed), 50);
    // The frame names: "blur,2" for picture 0, then 15 empty ones; the notice
    // record follows at once.
    size_t at = cursor + kBlock;
    EXPECT_EQ(U16(body, at), 6);
    EXPECT_EQ(body.substr(at + 2, 6), "blur,2");
    at += 8;
    for (int i = 1; i < 16; ++i, at += 2) EXPECT_EQ(U16(body, at), 0) << i;
    EXPECT_EQ(at, notice);
    EXPECT_EQ(I32(body, notice + kX), 200);
    EXPECT_EQ(I32(body, notice + kY), 60);

    // Cleared after the save, back after the load.
    const Picture cleared = Decoded(r.pngs[0]), loaded = Decoded(r.pngs[1]);
    EXPECT_TRUE(Near(cleared.At(50, 60), 0x000000, 8)) << std::hex << cleared.At(50, 60);
    EXPECT_TRUE(Near(loaded.At(50, 60), 0xFF0000, 8)) << std::hex << loaded.At(50, 60);
    EXPECT_TRUE(Near(loaded.At(210, 70), 0x0000FF, 8)) << std::hex << loaded.At(210, 70);
    fs::remove_all(work);
}

}  // namespace
