/*
 * Turns pictures into the bytes of a motion movie that TMotionMovie can read. AddPicture,
 * AddRepeat and AddRecord append one record per frame in memory, with EncodeFrame and AutoType
 * choosing and producing each picture's stored form. Finish then lays out the file header, an
 * empty sound section, the movie header, every record with its links and reference, and an
 * optional index. Finish changes nothing, so it can be called again after more frames are added.
 */
#include "anim/uMotionMovieWriter.h"

#include <algorithm>
#include <cstring>

#include "anim/uMovieDecoder.h"
#include "base/ByteFields.h"
#include "base/MemStream.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/JpegCodec.h"

namespace zel {
namespace {

// strncpy pads a shorter text with NUL to all 8 bytes; a text of 8 or more characters is cut at 8
// with no NUL.
void Tag(TMemoryStream& s, const char* text) {
    char tag[8] = {};
    std::strncpy(tag, text, sizeof tag);
    s.Write(tag, sizeof tag);
}

// Appends v as 4 little-endian bytes, the order the decoder's GetI32 reads back.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    PutLe32(b, v);
    out.insert(out.end(), b, b + 4);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue: r=0xFF, g=0x80, b=0x40 give 0xF800 |
// 0x0400 | 0x0008 = 0xFC08.
uint16_t To565(uint32_t c) {
    const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

// Keeps the high nibble of each of A, R, G, B in that order: 0xFF8040C0 becomes 0xF84C.
uint16_t To4444(uint32_t c) {
    return static_cast<uint16_t>((c >> 28) << 12 | ((c >> 20) & 0xF) << 8 | ((c >> 12) & 0xF) << 4 | ((c >> 4) & 0xF));
}

}  // namespace

// Stops at the first pixel whose alpha byte is not 0xFF; an empty picture has none and gets
// mfJpeg.
int32_t TMotionMovieWriter::AutoType(const TARGB8888& picture) {
    for (int32_t y = 0; y < picture.Height(); ++y) {
        const uint32_t* row = picture.Row(y);
        for (int32_t x = 0; x < picture.Width(); ++x)
            if ((row[x] >> 24) != 0xFF) return mfJpegWithMask;
    }
    return mfJpeg;
}

bool TMotionMovieWriter::EncodeFrame(const TARGB8888& picture, int32_t type, int quality, std::vector<uint8_t>& out,
                                     std::string* why) {
    out.clear();
    if (picture.Empty()) {
        if (why) *why = "the picture is empty";
        return false;
    }
    const int32_t w = picture.Width(), h = picture.Height();
    switch (type) {
        case mfJpeg: return EncodeJpeg(picture, quality, out, why);
        // Channel index 1 is the one stored as grey.
        case mfGreyJpeg: return EncodeGreyJpeg(picture, 1, quality, out, why);
        // Layout: colour JPEG size, colour JPEG, mask size, mask JPEG, the mask made from channel
        // 3. This is the layout the decoder's mfJpegWithMask case splits.
        case mfJpegWithMask: {
            std::vector<uint8_t> colour, mask;
            if (!EncodeJpeg(picture, quality, colour, why) || !EncodeGreyJpeg(picture, 3, quality, mask, why))
                return false;
            PutU32(out, static_cast<uint32_t>(colour.size()));
            out.insert(out.end(), colour.begin(), colour.end());
            PutU32(out, static_cast<uint32_t>(mask.size()));
            out.insert(out.end(), mask.begin(), mask.end());
            return true;
        }
        case mfBgr24:
        case mfArgb32:
        case mfRgb565:
        case mfArgb4444: break;
        default:
            if (why) *why = "frame type " + std::to_string(type) + " is unknown";
            return false;
    }
    // Raw frames start with width and height, then rows top to bottom with no padding.
    PutU32(out, static_cast<uint32_t>(w));
    PutU32(out, static_cast<uint32_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = picture.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = row[x];
            switch (type) {
                // Blue, green, red: the low byte of the pixel first, and alpha is dropped.
                case mfBgr24:
                    out.push_back(static_cast<uint8_t>(c));
                    out.push_back(static_cast<uint8_t>(c >> 8));
                    out.push_back(static_cast<uint8_t>(c >> 16));
                    break;
                case mfArgb32: PutU32(out, c); break;
                default: {
                    // Both 16-bit forms are stored low byte first.
                    const uint16_t v = type == mfRgb565 ? To565(c) : To4444(c);
                    out.push_back(static_cast<uint8_t>(v));
                    out.push_back(static_cast<uint8_t>(v >> 8));
                    break;
                }
            }
        }
    }
    return true;
}

bool TMotionMovieWriter::AddPicture(const TARGB8888& picture, int32_t type, int quality, std::string* why) {
    TRecord r;
    r.type = type;
    // Read before the push, so a picture's identifier is its frame number.
    r.identifier = FrameCount();
    if (!EncodeFrame(picture, type, quality, r.data, why)) return false;
    // Only a picture that encodes sets the movie size, and only while SetSize has not been called.
    if (!sized_) SetSize(picture.Width(), picture.Height());
    records_.push_back(std::move(r));
    return true;
}

void TMotionMovieWriter::AddRepeat(int32_t frame) {
    TRecord r;
    r.identifier = FrameCount();
    // Keeps the target among the frames already added: with 5 frames, AddRepeat(9) refers to frame
    // 4 and AddRepeat(-3) to frame 0.
    r.repeats = std::clamp(frame, 0, std::max(FrameCount() - 1, 0));
    records_.push_back(std::move(r));
}

// Does not set the movie size, unlike AddPicture.
void TMotionMovieWriter::AddRecord(int32_t type, std::vector<uint8_t> data, int32_t identifier) {
    TRecord r;
    r.type = type;
    r.identifier = identifier;
    r.data = std::move(data);
    records_.push_back(std::move(r));
}

std::vector<uint8_t> TMotionMovieWriter::Finish() const {
    // First pass: each record's offset from the start of the frame data, needed for the links and
    // references written below.
    const int32_t header = TMotionMovieFrame::kHeaderSize;
    std::vector<int64_t> offsets;
    int64_t total = 0;
    for (const TRecord& r : records_) {
        offsets.push_back(total);
        total += header + static_cast<int64_t>(r.data.size());
    }
    TMemoryStream s;
    Tag(s, "MMFILE");
    s.WriteI32(1);
    Tag(s, "MMSOUND");
    s.WriteI32(0);
    s.WriteI32(0);  // no sound
    s.WriteI32(0);
    Tag(s, "MMMOVIE");
    s.WriteI32(0);
    s.WriteI32(duration_);
    s.WriteI32(FrameCount());
    s.WriteI32(width_);
    s.WriteI32(height_);
    // The frame data size the reader checks the records against.
    s.WriteI32(static_cast<int32_t>(total));
    for (size_t i = 0; i < records_.size(); ++i) {
        const TRecord& r = records_[i];
        const int64_t size = header + static_cast<int64_t>(r.data.size());
        // The next-link is this record's own size, so it lands on the following record: sizes 40
        // and 60 put record 1 at 40 and record 2 at 100.
        s.WriteI32(i + 1 < records_.size() ? static_cast<int32_t>(size) : 0);
        // The back-link is minus the previous record's size: record 2 at 100 after record 1 at 40
        // stores -60.
        s.WriteI32(i > 0 ? static_cast<int32_t>(offsets[i - 1] - offsets[i]) : 0);
        s.WriteI32(r.identifier);
        s.WriteI32(0);
        // Only a record earlier in the list can be referred to. The reference is then the negative
        // distance back to it, and the type is copied from that record.
        const bool repeat = r.repeats >= 0 && static_cast<size_t>(r.repeats) < i;
        s.WriteI32(repeat ? static_cast<int32_t>(offsets[static_cast<size_t>(r.repeats)] - offsets[i]) : 0);
        s.WriteI32(static_cast<int32_t>(r.data.size()));
        s.WriteI32(repeat ? records_[static_cast<size_t>(r.repeats)].type : r.type);
        s.Write(r.data.data(), r.data.size());
    }
    if (indexStep_ > 0) {
        Tag(s, "MMINDEX");
        s.WriteI32(0);
        std::vector<size_t> entries;
        // Entries at 0, step, 2·step and so on; 20 records with step 8 give entries for frames 0,
        // 8 and 16.
        for (size_t i = 0; i < records_.size(); i += static_cast<size_t>(indexStep_)) entries.push_back(i);
        s.WriteI32(static_cast<int32_t>(entries.size()));
        for (size_t i : entries) {
            s.WriteI32(static_cast<int32_t>(i));
            s.WriteI32(static_cast<int32_t>(offsets[i]));
        }
    }
    return s.TakeBytes();
}

}  // namespace zel
