/*
 * Stores and loads the short text field, a length byte then room bytes, in a record buffer or a
 * TMemoryStream; the stream forms go through a 256-byte local buffer and the buffer forms, so both
 * lay out the same bytes.
 */
#include "base/ByteFields.h"

#include <algorithm>
#include <cstring>

#include "base/MemStream.h"
#include "base/SjisText.h"

namespace zel {

void PutShortText(uint8_t* field, size_t room, std::string_view text) {
    // A length byte holds at most 255, so room is capped there.
    room = std::min<size_t>(room, 255);
    const std::string t = CutToBytes(text, room);
    std::memset(field, 0, room + 1);
    field[0] = static_cast<uint8_t>(t.size());
    std::memcpy(field + 1, t.data(), t.size());
}

std::string GetShortText(const uint8_t* field, size_t room) {
    const size_t n = std::min<size_t>(field[0], room);
    return std::string(reinterpret_cast<const char*>(field + 1), n);
}

void WriteShortText(TMemoryStream& s, size_t room, std::string_view text) {
    room = std::min<size_t>(room, 255);
    uint8_t field[256];
    PutShortText(field, room, text);
    s.Write(field, room + 1);
}

std::string ReadShortText(TMemoryStream& s, size_t room) {
    room = std::min<size_t>(room, 255);
    s.Require(room + 1);
    uint8_t field[256];
    s.Read(field, room + 1);
    return GetShortText(field, room);
}

}  // namespace zel
