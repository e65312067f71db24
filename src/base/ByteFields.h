// Fields of the fixed-size records the engine stores (object state blocks,
// save headers, log values): little-endian integers at a byte offset, and the
// "short text" field, one length byte followed by room for `room` bytes of
// Shift-JIS text.
//
// A short text is always cut on a whole character: a double-byte character
// that does not fit is left out entirely, so a record never holds half a
// character (a lone lead byte would swallow the byte after it when read back).
// Reading clamps the length byte to the room and never reads past the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zel {

class TMemoryStream;

inline void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Signed 32-bit fields, as two's complement.
inline void PutI32(uint8_t* p, int32_t v) { PutLe32(p, static_cast<uint32_t>(v)); }
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetLe32(p)); }

// Appends to a byte string being built.
inline void AppendLe16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
inline void AppendLe32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Writes the length byte and the text cut to `room` bytes on a whole
// character; the rest of the room is zeroed. The field is room + 1 bytes.
void PutShortText(uint8_t* field, size_t room, std::string_view text);
// The text of a field written by PutShortText (the length byte clamped to room).
std::string GetShortText(const uint8_t* field, size_t room);
// The length byte alone says more than the room holds: a damaged field.
inline bool ShortTextOverflows(const uint8_t* field, size_t room) { return field[0] > room; }

// The same field written to and read from a stream (room + 1 bytes either way).
void WriteShortText(TMemoryStream& s, size_t room, std::string_view text);
std::string ReadShortText(TMemoryStream& s, size_t room);

}  // namespace zel
