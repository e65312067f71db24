/*
 * Loads pictures held in memory streams into TARGB8888 images, chosen by file extension, and saves
 * them as BMP or JPEG. LoadFromStream lower-cases the extension, sends the stream to the BMP,
 * JPEG, PNG or ARGB reader, and decodes into a temporary that replaces img only after it succeeds.
 * Decoder errors come back as EImageFileError naming the file. ARGB files hold a 25-byte header
 * and one or two embedded pictures: a colour picture and an optional mask whose green byte becomes
 * alpha. Unknown extensions and unrecognised ARGB data return true with img left empty.
 */
#include "graphics/ImageFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "base/ByteFields.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/BmpReader.h"
#include "graphics/BmpWriter.h"
#include "graphics/ImageFileError.h"
#include "graphics/JpegCodec.h"
#include "graphics/PngReader.h"
#include "platform/Dialogs.h"

namespace zel {

namespace {

// With no dialog host, the Shift-JIS message is converted to UTF-8 and written to stderr.
void ShowBadJpegMessage(IDialogHost* messages) {
    const std::string text = Sj("規格外のJPEGを読み込みました。読み込みを中断します。");
    if (messages) {
        messages->Message(text, "OK");
    } else {
        std::fprintf(stderr, "%s\n", SjisToUtf8(text).c_str());
    }
}

// The same text serves as both the message and the detail.
[[noreturn]] void Fail(const std::string& why) { throw EImageFileError(why, why); }

// A PNG that may be preceded by 4 bytes of something else.
void DecodePngWithPrefix(const uint8_t* data, size_t size, TARGB8888& img) {
    if (size < 4) Fail("file ends before the PNG signature");
    static const uint8_t kStart[4] = {0x89, 'P', 'N', 'G'};
    // When the first four bytes are not the start of the PNG signature, they are taken as the
    // prefix and skipped. What follows is not checked here; DecodePng rejects it if it is not a
    // PNG.
    if (std::memcmp(data, kStart, 4) != 0) {
        data += 4;
        size -= 4;
    }
    DecodePng(data, size, img);
}

// Alpha := the mask's green byte, pixel by pixel; the sizes must agree.
void ApplyMask(TARGB8888& colour, const TARGB8888& mask) {
    if (mask.Width() != colour.Width() || mask.Height() != colour.Height())
        Fail("the alpha mask is " + std::to_string(mask.Width()) + "x" + std::to_string(mask.Height()) +
             " but the picture is " + std::to_string(colour.Width()) + "x" + std::to_string(colour.Height()));
    for (int32_t y = 0; y < colour.Height(); ++y) {
        uint32_t* c = colour.Row(y);
        const uint32_t* m = mask.Row(y);
        // Green sits in bits 8 to 15; shifting it left by 16 puts it in the alpha byte. A mask
        // pixel of 0xFF123456 gives alpha 0x34.
        for (int32_t x = 0; x < colour.Width(); ++x) c[x] = (c[x] & 0x00FFFFFFu) | (m[x] & 0x0000FF00u) << 16;
    }
}

void ReadArgb(const TMemoryStream& s, TARGB8888& out) {
    const uint8_t* p = s.Data();
    const size_t size = s.Size();
    // Returning without writing out leaves the caller with an empty picture, not an error.
    if (size < 16) return;  // cannot hold the magic: not ours
    size_t magicLen = 0;
    while (magicLen < 16 && p[magicLen] != 0) ++magicLen;
    if (!EqualsNoCase(std::string_view(reinterpret_cast<const char*>(p), magicLen), "ARGBSaveData1")) return;
    // The header is 16 bytes of magic, a kind byte at 16, and little-endian int32 part sizes at 17
    // and 21.
    if (size < 25) Fail("file ends inside the header");
    const uint8_t kind = p[16];
    if (kind > 4) return;
    auto i32 = [&](size_t at) { return GetI32(p + at); };
    // Negative sizes count as 0.
    const int64_t sizeA = std::max<int32_t>(i32(17), 0);
    // Kinds 0 and 1 have no second part: its size is not looked at.
    const int64_t sizeB = kind <= 1 ? 0 : std::max<int32_t>(i32(21), 0);
    // The sum is done in 64 bits, so two sizes near 2^31 cannot wrap past the check. Part B starts
    // right after part A.
    if (25 + sizeA + sizeB > int64_t(size)) Fail("a part reaches past the end of the file");
    const uint8_t* a = p + 25;
    const uint8_t* b = a + sizeA;
    TARGB8888 colour, mask;
    // Kind 0 is a BMP, 1 a PNG, 2 a JPEG with a JPEG grey mask, 3 a JPEG with a PNG mask, and 4 a
    // PNG with a JPEG grey mask.
    switch (kind) {
        case 0: TBmpReader::Read(a, size_t(sizeA), colour, 0); break;
        case 1: DecodePngWithPrefix(a, size_t(sizeA), colour); break;
        case 2:
            DecodeJpeg(a, size_t(sizeA), TJpegOutput::Colour, colour);
            DecodeJpeg(b, size_t(sizeB), TJpegOutput::GreyLevels, mask);
            ApplyMask(colour, mask);
            break;
        case 3:
            DecodeJpeg(a, size_t(sizeA), TJpegOutput::Colour, colour);
            DecodePngWithPrefix(b, size_t(sizeB), mask);
            ApplyMask(colour, mask);
            break;
        default:
            DecodePngWithPrefix(a, size_t(sizeA), colour);
            DecodeJpeg(b, size_t(sizeB), TJpegOutput::GreyLevels, mask);
            ApplyMask(colour, mask);
            break;
    }
    out = std::move(colour);
}

// The extension keeps its dot and is lower-cased: "a.b.PNG" gives ".png", and a name with no dot
// gives an empty string that matches no reader.
std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : AsciiLower(std::string_view(name).substr(dot));
}

}  // namespace

bool LoadFromStream(TARGB8888& img, TMemoryStream* stream, const std::string& name, IDialogHost* messages) {
    if (!stream) return false;
    // img is emptied first, so every path, including an unknown extension, leaves it empty unless
    // a decode succeeds.
    img.Clear();
    const std::string ext = Extension(name);
    TARGB8888 tmp;
    bool opaque = false;  // the decoder knows every pixel is opaque
    try {
        if (ext == ".bmp") {
            TBmpReader::Read(*stream, tmp, 255);
        } else if (ext == ".jpg") {
            // JPEG and ARGB data are read from the start of the stream, PNG from its current
            // position.
            stream->Seek(0);
            try {
                DecodeJpeg(stream->Data(), stream->Size(), TJpegOutput::Auto, tmp);
                opaque = true;
            } catch (const EImageFileError&) {
                ShowBadJpegMessage(messages);
                tmp.Clear();
            }
        } else if (ext == ".png") {
            const size_t pos = stream->Position();
            DecodePngWithPrefix(stream->Data() + pos, stream->Remaining(), tmp);
        } else if (ext == ".argb") {
            stream->Seek(0);
            ReadArgb(*stream, tmp);
        }
    } catch (const EImageFileError& e) {
        img.Clear();
        // The detail falls back to what() when the decoder gave none.
        throw EImageFileError(name + Sj("の読み込みに失敗しました"), e.Detail().empty() ? e.what() : e.Detail());
    } catch (const std::exception& e) {  // a size the image refused, or no memory for it
        img.Clear();
        throw EImageFileError(name + Sj("の読み込みに失敗しました"), e.what());
    }
    img = std::move(tmp);
    // A JPEG is known to be opaque; other pictures are scanned to set the transparency flag.
    if (opaque) img.SetTransparencyFlag(false);
    else img.UpdateTransparency();
    return true;
}

bool LoadBmp(TARGB8888& img, TMemoryStream* stream) { return LoadFromStream(img, stream, ".bmp"); }
bool LoadJpg(TARGB8888& img, TMemoryStream* stream) { return LoadFromStream(img, stream, ".jpg"); }
bool LoadPng(TARGB8888& img, TMemoryStream* stream) { return LoadFromStream(img, stream, ".png"); }
bool LoadArgb(TARGB8888& img, TMemoryStream* stream) { return LoadFromStream(img, stream, ".argb"); }

bool SaveBmp(const TARGB8888& img, TMemoryStream& stream) { return WriteBmp32(img, stream); }

bool SaveJpeg(const TARGB8888& img, TMemoryStream& stream, int quality) {
    std::vector<uint8_t> bytes;
    try {
        // bytes starts empty, so what EncodeJpeg appends is the whole file written to the stream.
        if (!EncodeJpeg(img, quality, bytes)) return false;
        stream.Write(bytes.data(), bytes.size());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace zel
