// Reader of Windows icon files (".ico"), for the game's window icon.
//
// Layout (all integers little-endian):
//   0  2  0
//   2  2  1 (an icon; 2 would be a cursor)
//   4  2  number of images, then per image 16 bytes:
//         u8 width, u8 height (0 = 256), u8 colours, u8 0, u16 planes,
//         u16 bits per pixel, u32 byte length, u32 offset from the start
// An image is a PNG, or a bitmap without its file header whose height is
// twice the picture's: the colour rows (bottom-up), then as many rows of a
// 1-bit mask whose set bits are transparent. 32-bit rows carry their own
// alpha; when all of it is 0 the mask gives it, as for the other depths.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel {

class TARGB8888;

// The icon's largest image (the deepest of equal sizes) into out; false,
// out untouched, for anything it cannot read.
bool DecodeIco(const uint8_t* data, size_t size, TARGB8888& out);

}  // namespace zel
