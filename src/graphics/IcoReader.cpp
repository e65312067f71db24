/*
 * Decodes a Windows icon file into an ARGB image. DecodeIco checks the directory and picks the
 * entry with the largest declared area (more bits per pixel breaks a tie) whose byte range fits in
 * the data. It then sends those bytes to the PNG decoder when they start with the PNG signature,
 * or to DecodeIconBitmap otherwise. DecodeIconBitmap puts a BMP file header in front of the colour
 * rows so the ordinary bitmap reader can decode them, then turns set mask bits into transparent
 * pixels. Decoder errors are caught and become false, and out is written only on success.
 */
#include "graphics/IcoReader.h"

#include <string>
#include <utility>

#include "base/ByteFields.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/BmpReader.h"
#include "graphics/ImageFileError.h"
#include "graphics/PngReader.h"

namespace zel {

namespace {

// Limit on each side, checked on both the PNG and the bitmap path; with at most 32 bits per pixel
// it also bounds how many bytes the bitmap copy can take.
constexpr int32_t kMaxIconSide = 1024;

// A bitmap image of the icon: the colour rows through the bitmap reader
// (with a file header put in front and the height halved), then the mask.
bool DecodeIconBitmap(const uint8_t* p, size_t len, TARGB8888& out) {
    // Every info-header field read below lies in the first 40 bytes, the last being the palette
    // count at offset 32.
    if (len < 40) return false;
    const uint32_t header = GetLe32(p);
    // The palette and pixel rows start at offset header, so the header has to end inside the
    // image's bytes.
    if (header < 40 || header > len) return false;
    const int32_t w = GetI32(p + 4), doubled = GetI32(p + 8);
    const uint16_t bits = GetLe16(p + 14);
    // The stored height covers colour rows plus mask rows, so it must be even: a 32 x 32 icon
    // stores 64.
    if (w <= 0 || w > kMaxIconSide || doubled <= 0 || doubled % 2 != 0 || doubled / 2 > kMaxIconSide) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    if (GetLe32(p + 16) != 0) return false;  // compressed rows are not used in icons
    const int32_t h = doubled / 2;
    const uint32_t used = GetLe32(p + 32);
    // Only depths of 8 or less have a palette. For 4 bits, a used count of 0 or 20 gives 16
    // entries and a count of 10 gives 10.
    const size_t paletteEntries = bits <= 8 ? (used != 0 && used <= (1u << bits) ? used : (1u << bits)) : 0;
    // Rows are padded to 4 bytes. For w = 20 at 24 bits a colour row is (480 + 31) / 32 * 4 = 60
    // bytes, and a mask row is (20 + 31) / 32 * 4 = 4 bytes.
    const size_t colourRow = (size_t(w) * bits + 31) / 32 * 4, maskRow = (size_t(w) + 31) / 32 * 4;
    // The mask starts right after the last colour row.
    const size_t pixelsAt = header + paletteEntries * 4, maskAt = pixelsAt + colourRow * size_t(h);
    if (maskAt > len) return false;

    std::string bmp;
    // The 14-byte file header holds "BM", the total size, a zero reserved word, and the offset of
    // the pixels counted from the start of the file.
    bmp.reserve(14 + maskAt);
    bmp += "BM";
    AppendLe32(bmp, static_cast<uint32_t>(14 + maskAt));
    AppendLe32(bmp, 0);
    AppendLe32(bmp, static_cast<uint32_t>(14 + pixelsAt));
    // Copies the info header, palette and colour rows but not the mask, so the bitmap reader sees
    // an ordinary picture.
    bmp.append(reinterpret_cast<const char*>(p), maskAt);
    auto* info = reinterpret_cast<uint8_t*>(bmp.data() + 14);
    // Writes the halved height over the doubled one, and zeroes the image-size field at offset 20
    // of the copy.
    PutI32(info + 8, h);
    PutLe32(info + 20, 0);
    TARGB8888 img;
    // The reader's return value is not used; the size check below decides whether the decode
    // worked.
    TBmpReader::Read(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), img, 255);
    if (img.Width() != w || img.Height() != h) return false;

    // A 32-bit image keeps its own alpha unless every alpha byte is 0. In that case all pixels are
    // first made opaque, and the mask then clears the transparent ones, as it does for the other
    // depths.
    bool useMask = bits != 32;
    if (!useMask) {
        useMask = true;
        for (int32_t y = 0; y < h && useMask; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (img.Row(y)[x] >> 24 != 0) {
                    useMask = false;
                    break;
                }
        if (useMask)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) img.Row(y)[x] |= 0xFF000000u;
    }
    // If the mask rows run past len, the image is kept as it is, with no mask applied.
    if (useMask && maskAt + maskRow * size_t(h) <= len) {
        for (int32_t y = 0; y < h; ++y) {
            // Mask row y belongs to picture row h - 1 - y, because the decoded image rows are
            // indexed top-down.
            const uint8_t* m = p + maskAt + size_t(y) * maskRow;  // bottom-up
            uint32_t* row = img.Row(h - 1 - y);
            // Bit 7 of each mask byte is the leftmost pixel: x = 10 reads byte 1, shifted right by
            // 5.
            for (int32_t x = 0; x < w; ++x)
                if ((m[x >> 3] >> (7 - (x & 7))) & 1) row[x] &= 0x00FFFFFFu;
        }
    }
    out = std::move(img);
    return true;
}

}  // namespace

bool DecodeIco(const uint8_t* data, size_t size, TARGB8888& out) {
    // The first word is the reserved 0 and the second is the type, which must be 1 (an icon).
    if (size < 6 || GetLe16(data) != 0 || GetLe16(data + 2) != 1) return false;
    const size_t count = GetLe16(data + 4);
    // Each directory entry is 16 bytes after the 6-byte header, so 3 images need at least 54
    // bytes.
    if (count == 0 || 6 + count * 16 > size) return false;
    size_t best = count;
    uint32_t bestArea = 0, bestBits = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + i * 16;
        // A width or height byte of 0 stands for 256.
        const uint32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256, bits = GetLe16(e + 6);
        const uint32_t len = GetLe32(e + 8), at = GetLe32(e + 12);
        // Comparing len with size - at rather than at + len with size avoids wrapping; entries
        // with empty or out-of-range data are skipped.
        if (len == 0 || at > size || len > size - at) continue;
        // The first usable entry is always taken. A later one replaces it only with a larger area,
        // or the same area and more bits per pixel. Both values come from the directory, not from
        // the image itself.
        if (best == count || w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
            best = i;
            bestArea = w * h;
            bestBits = bits;
        }
    }
    // No entry had a usable byte range.
    if (best == count) return false;
    const uint8_t* e = data + 6 + best * 16;
    const uint8_t* p = data + GetLe32(e + 12);
    const size_t len = GetLe32(e + 8);
    try {
        if (IsPngSignature(p, len)) {
            TARGB8888 img;
            DecodePng(p, len, img);
            // PNG icons get the same side limit as bitmap ones.
            if (img.Empty() || img.Width() > kMaxIconSide || img.Height() > kMaxIconSide) return false;
            out = std::move(img);
            return true;
        }
        return DecodeIconBitmap(p, len, out);
    } catch (const EImageFileError&) {
        return false;
    }
}

}  // namespace zel
