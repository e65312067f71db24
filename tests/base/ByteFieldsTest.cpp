// Record fields: little-endian integers and the length-byte text field that
// object blocks, saves and sound records all store.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "base/ByteFields.h"
#include "base/MemStream.h"

namespace zel {
namespace {

TEST(ByteFields, IntegersAreLittleEndianTwosComplement) {
    uint8_t b[4];
    PutI32(b, -2);
    EXPECT_EQ(b[0], 0xFE);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_EQ(GetI32(b), -2);
    PutLe32(b, 0x12345678u);
    EXPECT_EQ(b[0], 0x78);
    EXPECT_EQ(b[3], 0x12);
    PutLe16(b, 0xBEEF);
    EXPECT_EQ(GetLe16(b), 0xBEEF);
    std::string s;
    AppendLe32(s, 54);
    AppendLe16(s, 0x1234);
    EXPECT_EQ(s, std::string("\x36\0\0\0\x34\x12", 6));
}

// A 127-byte room never holds half a character: whatever the position of the
// double-byte characters, the text read back is a whole-character prefix.
TEST(ByteFields, ShortTextIsCutOnWholeCharacters) {
    const std::string kanji = "\x95\x5C";  // a character whose trail byte is a backslash
    struct Case {
        std::string text;
        size_t expectBytes;
    } cases[] = {
        {std::string(127, 'a'), 127},
        {std::string(200, 'a'), 127},
        {std::string(126, 'a') + kanji, 126},        // the character would end at byte 128
        {std::string(125, 'a') + kanji + "b", 127},  // it ends at 127 exactly
        {std::string(1, 'a') +
             [&] {
                 std::string k;
                 for (int i = 0; i < 70; ++i) k += kanji;
                 return k;
             }(),
         127},
        {std::string(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        std::array<uint8_t, 128> field;
        field.fill(0xAA);
        PutShortText(field.data(), 127, c.text);
        EXPECT_EQ(field[0], c.expectBytes);
        const std::string back = GetShortText(field.data(), 127);
        EXPECT_EQ(back, c.text.substr(0, c.expectBytes));
        for (size_t i = 1 + back.size(); i < field.size(); ++i) ASSERT_EQ(field[i], 0) << "room not cleared at " << i;

        TMemoryStream s;
        WriteShortText(s, 127, c.text);
        EXPECT_EQ(s.Size(), 128u);
        s.Rewind();
        EXPECT_EQ(ReadShortText(s, 127), back);
        EXPECT_TRUE(s.AtEnd());
    }
}

TEST(ByteFields, ADamagedLengthByteNeverReadsPastTheField) {
    std::array<uint8_t, 16> field{};
    field[0] = 200;
    for (size_t i = 1; i < field.size(); ++i) field[i] = 'x';
    EXPECT_TRUE(ShortTextOverflows(field.data(), 15));
    EXPECT_EQ(GetShortText(field.data(), 15), std::string(15, 'x'));
    TMemoryStream cut(
        std::string_view("\x05"
                         "ab",
                         3));
    EXPECT_THROW(ReadShortText(cut, 15), EStreamError);
}

}  // namespace
}  // namespace zel
