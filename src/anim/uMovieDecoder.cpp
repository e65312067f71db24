/*
 * Reads a motion movie held in memory and decodes its frames one at a time into ARGB pictures.
 * Parse reads the file, sound, movie and index sections and checks every frame record, its links
 * and its reference chain. It keeps the bytes and new state only when all of these pass, so a
 * failed Parse leaves the movie as it was. SeekFrame and SeekTime move the current frame by
 * walking record links, starting from frame 0, an index entry or the current frame. CurrentBitmap
 * then follows references and decodes into a work buffer that is swapped with the shown bitmap.
 */
#include "anim/uMovieDecoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/ByteFields.h"
#include "base/MemStream.h"
#include "graphics/ImageFileError.h"
#include "graphics/JpegRowDecoder.h"

namespace zel {
namespace {

constexpr int32_t kHeader = TMotionMovieFrame::kHeaderSize;

void ReadTag(TMemoryStream& s, std::array<uint8_t, 8>& tag) { s.Read(tag.data(), tag.size()); }

// Lets each check set the reason and return false in one statement.
bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// The frame types whose pictures carry alpha; CurrentBitmap sets the bitmap's transparency flag
// from this.
bool TypeHasAlpha(int32_t type) { return type == mfJpegWithMask || type == mfArgb32 || type == mfArgb4444; }

// The header of the record at offset (from the data origin); false when the
// header or its data reach outside the frame data.
bool RecordIn(const uint8_t* frames, int64_t dataSize, int64_t offset, TMotionMovieFrame& out) {
    // Offsets are relative to the start of the frame data. The header must fit wholly inside it
    // before any field is read.
    if (offset < 0 || offset > dataSize - kHeader) return false;
    const uint8_t* p = frames + offset;
    out.next = GetI32(p);
    out.previous = GetI32(p + 4);
    out.identifier = GetI32(p + 8);
    out.spare = GetI32(p + 12);
    out.reference = GetI32(p + 16);
    out.size = GetI32(p + 20);
    out.type = GetI32(p + 24);
    // The data size must be non-negative and end inside the frame data, so a decode never reads
    // past it.
    return out.size >= 0 && out.size <= dataSize - offset - kHeader;
}

// The record whose picture the record at offset shows: references followed
// until one is 0, at most kMaxReferenceHops of them.
bool ResolveIn(const uint8_t* frames, int64_t dataSize, int64_t offset, int64_t& out) {
    // The loop runs kMaxReferenceHops + 1 times, so a chain that loops back on itself runs out of
    // hops and fails instead of spinning.
    TMotionMovieFrame rec;
    for (int hop = 0; hop <= TMotionMovie::kMaxReferenceHops; ++hop) {
        if (!RecordIn(frames, dataSize, offset, rec)) return false;
        if (rec.reference == 0) {
            out = offset;
            return true;
        }
        offset += rec.reference;
    }
    return false;
}

// Puts each field at the top of its channel byte, then copies the top two bits of each channel
// into its lowest two: red 31 becomes 0xF8 | 0x03 = 0xFB.
uint32_t From565(uint16_t v) {
    const uint32_t r5 = v >> 11, g6 = (v >> 5) & 0x3F, b5 = v & 0x1F;
    const uint32_t c = r5 << 19 | g6 << 10 | b5 << 3 | 0xFF000000u;
    return c | ((c >> 6) & 0x030303u);
}

// Multiplying a nibble by 17 repeats it in both halves of the byte: 0xF becomes 0xFF and 0x8
// becomes 0x88.
uint32_t From4444(uint16_t v) {
    const uint32_t a = v >> 12, r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
    return (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | b * 17;
}

}  // namespace

TMotionMovie::TMotionMovie() = default;
TMotionMovie::~TMotionMovie() = default;

bool TMotionMovie::Parse(std::vector<uint8_t> bytes, std::string* why) {
    TMemoryStream s(std::move(bytes));
    TMotionMovieFileHeadder file;
    TMotionMovieSound sound;
    TMotionMovieMovie movie;
    TMotionMovieIndex index;
    size_t origin = 0;
    // Stream reads past the end throw EStreamError, caught below as a cut-short file.
    try {
        ReadTag(s, file.tag);
        file.value = s.ReadI32();
        ReadTag(s, sound.tag);
        sound.value = s.ReadI32();
        sound.size = s.ReadI32();
        sound.value2 = s.ReadI32();
        if (sound.size < 0) return Fail(why, "the sound section has a negative size");
        // Checked before resizing so a large size field cannot allocate more than the file holds.
        if (static_cast<size_t>(sound.size) > s.Remaining()) return Fail(why, "the sound section is cut short");
        sound.data.resize(static_cast<size_t>(sound.size));
        s.Read(sound.data.data(), sound.data.size());
        ReadTag(s, movie.tag);
        movie.value = s.ReadI32();
        movie.duration = s.ReadI32();
        movie.frameCount = s.ReadI32();
        movie.width = s.ReadI32();
        movie.height = s.ReadI32();
        movie.dataSize = s.ReadI32();
        // Record offsets count from here, the first byte after the movie header.
        origin = s.Position();
        if (movie.frameCount < 0) return Fail(why, "the frame count is negative");
        if (movie.dataSize < 0) return Fail(why, "the frame data has a negative size");
        if (static_cast<size_t>(movie.dataSize) > s.Remaining()) return Fail(why, "the frame data is cut short");
        s.Skip(static_cast<size_t>(movie.dataSize));
        // A file that ends with its frame data has no index: seeks then
        // start from frame 0.
        if (!s.AtEnd()) {
            ReadTag(s, index.tag);
            index.value = s.ReadI32();
            const int32_t count = s.ReadI32();
            if (count < 0) return Fail(why, "the index has a negative entry count");
            // Each entry is two 32-bit values, 8 bytes; this runs before resizing the entries
            // vector.
            s.RequireItems(static_cast<uint64_t>(count), 8);
            index.entries.resize(static_cast<size_t>(count));
            for (auto& e : index.entries) {
                e.frame = s.ReadI32();
                e.offset = s.ReadI32();
            }
        }
    } catch (const EStreamError&) {
        return Fail(why, "the file is cut short");
    }

    // Every frame needs a record of its own, each at least a header further
    // on than the one before.
    const int32_t n = movie.frameCount;
    // Done in 64 bits so a huge frame count cannot overflow. For example, 10 frames need at least
    // 10 headers of frame data.
    if (int64_t{n} * kHeader > movie.dataSize) return Fail(why, "more frames than the frame data can hold");

    // Walk the links once: each record and its reference chain must be
    // whole, each step must go the way it says and come back the same way.
    const uint8_t* frames = s.Data() + origin;
    const int64_t dataSize = movie.dataSize;
    std::vector<int32_t> offsets(static_cast<size_t>(n));
    const auto badFrame = [&](int32_t i, const char* text) {
        return Fail(why, "frame " + std::to_string(i) + ": " + text);
    };
    bool backLinks = true;
    int64_t off = 0;
    for (int32_t i = 0; i < n; ++i) {
        TMotionMovieFrame rec;
        int64_t target = 0;
        // Every frame's own record and the end of its reference chain must be readable, so
        // CurrentBitmap and SeekFrame can later read them without further checks.
        if (!RecordIn(frames, dataSize, off, rec)) return badFrame(i, "its record lies outside the frame data");
        if (!ResolveIn(frames, dataSize, off, target))
            return badFrame(i, "its reference leads outside the frame data or round in a circle");
        // The last frame's next-link is not checked because no walk follows it.
        if (i + 1 < n && rec.next < kHeader) return badFrame(i, "its link to the next frame does not go forward");
        // A back-link that misses the previous frame does not fail the file; it only turns off
        // walking backwards.
        if (i > 0 && off + rec.previous != offsets[static_cast<size_t>(i - 1)]) backLinks = false;
        // Offsets fit in 32 bits because the frame data size is itself a 32-bit value.
        offsets[static_cast<size_t>(i)] = static_cast<int32_t>(off);
        off += rec.next;
    }
    // An index that does not agree with the links is not used, and links
    // back that do not lead to the frame before are not followed: seeks
    // then step forward from an earlier frame.
    bool indexUsable = true;
    for (size_t i = 0; i < index.entries.size() && indexUsable; ++i) {
        const auto& e = index.entries[i];
        // Entries must name existing frames in strictly rising order and match the walked offsets.
        // One bad entry drops the whole index.
        indexUsable = e.frame >= 0 && e.frame < n && (i == 0 || e.frame > index.entries[i - 1].frame) &&
                      e.offset == offsets[static_cast<size_t>(e.frame)];
    }
    if (!indexUsable) index.entries.clear();

    // State is replaced only from here on, after all checks. The frames pointer above pointed into
    // the stream's bytes, which now live in bytes_ at the same origin.
    bytes_ = s.TakeBytes();
    origin_ = origin;
    movie_ = movie;
    backLinks_ = backLinks;
    file_ = file;
    sound_ = std::move(sound);
    index_ = std::move(index);
    current_ = 0;
    currentOffset_ = 0;
    // -1 matches no frame, so the first CurrentBitmap always resolves and decodes.
    lastRequested_ = -1;
    lastFailed_ = false;
    decoded_ = false;
    decodedId_ = 0;
    alpha_ = false;
    bitmap_.Clear();
    work_.Clear();
    lastError_.clear();
    decodeCount_ = 0;
    lastSeekSteps_ = 0;
    return true;
}

bool TMotionMovie::RecordAt(int64_t offset, TMotionMovieFrame& out) const {
    return RecordIn(bytes_.data() + origin_, movie_.dataSize, offset, out);
}

bool TMotionMovie::ResolveReferences(int64_t offset, int64_t& out) const {
    return ResolveIn(bytes_.data() + origin_, movie_.dataSize, offset, out);
}

void TMotionMovie::SeekFrame(int32_t n) {
    lastSeekSteps_ = 0;
    const int32_t count = movie_.frameCount;
    if (count <= 0) return;
    // Out-of-range requests go to the first or last frame. Asking for the current frame returns
    // early with zero steps.
    n = std::clamp(n, 0, count - 1);
    if (n == current_) return;

    // The starting point: frame 0, else the index entry nearest to n, else
    // the current frame when it is nearer still. Without usable links back
    // only frames up to n can start the walk.
    int32_t frame = 0;
    int64_t offset = 0;
    const auto& entries = index_.entries;
    const int64_t k = static_cast<int64_t>(entries.size());
    const auto entryFrame = [&](int64_t i) { return int64_t{entries[static_cast<size_t>(i)].frame}; };
    if (k >= 2) {
        // Entries are usually evenly spaced: guess from the first spacing
        // (Parse made it positive), then look on for the first entry past n.
        const int64_t spacing = entryFrame(1) - entryFrame(0);
        // With entries at 0, 8, 16, 24 and n = 13: the guess is 13/8-1 = 0, the loop stops at
        // frame 16, and 16 is nearer than 8 so it is picked. Without back-links the pick falls
        // back to frame 8.
        int64_t i = spacing > 0 ? std::clamp<int64_t>(n / spacing - 1, 0, k - 1) : 0;
        while (i < k && entryFrame(i) <= n) ++i;
        int64_t pick = i;
        if (i == k) pick = k - 1;
        else if (i > 0 && std::abs(entryFrame(i - 1) - n) < std::abs(entryFrame(i) - n)) pick = i - 1;
        if (!backLinks_)
            while (pick >= 0 && entryFrame(pick) > n) --pick;
        if (pick >= 0) {
            frame = entries[static_cast<size_t>(pick)].frame;
            offset = entries[static_cast<size_t>(pick)].offset;
        }
    }
    // The current frame wins only when strictly nearer. Without back-links it also has to lie
    // before n, since the walk can only go forward.
    if (std::abs(int64_t{current_} - n) < std::abs(int64_t{frame} - n) && (backLinks_ || current_ < n)) {
        frame = current_;
        offset = currentOffset_;
    }
    // Parse checked every link on the way, so the walk stays in the data.
    TMotionMovieFrame rec;
    int32_t steps = 0;
    while (frame != n) {
        // A record that cannot be read stops the seek with the current frame unchanged.
        if (!RecordAt(offset, rec)) return;
        // Forward steps use the record's next-link and backward steps its back-link, both checked
        // by Parse.
        offset += frame < n ? rec.next : rec.previous;
        frame += frame < n ? 1 : -1;
        ++steps;
    }
    current_ = n;
    currentOffset_ = offset;
    lastSeekSteps_ = steps;
}

// A movie with no positive duration always shows frame 0.
void TMotionMovie::SeekTime(int32_t ms) {
    const int64_t d = movie_.duration;
    if (d <= 0) {
        SeekFrame(0);
        return;
    }
    const int64_t t = std::clamp<int64_t>(ms, 0, d);
    // Computed in 64 bits. With a duration of 1000 and 40 frames, 500 ms gives frame 20; ms equal
    // to the duration gives 40, which SeekFrame clamps to 39.
    SeekFrame(static_cast<int32_t>(t * movie_.frameCount / d));
}

const TARGB8888* TMotionMovie::CurrentBitmap() {
    if (movie_.frameCount <= 0) return nullptr;
    // A frame asked for again returns the same answer, a failure included, so a bad frame is
    // decoded and reported only once until another frame is current.
    if (current_ == lastRequested_) return lastFailed_ ? nullptr : &bitmap_;
    lastRequested_ = current_;
    int64_t offset = 0;
    TMotionMovieFrame rec;
    if (!ResolveReferences(currentOffset_, offset) || !RecordAt(offset, rec)) {
        lastFailed_ = true;
        lastError_ = "frame " + std::to_string(current_) + ": its record cannot be read";
        return nullptr;
    }
    // Identifiers are compared once references are followed: a frame that
    // repeats the picture just decoded costs nothing.
    if (decoded_ && rec.identifier == decodedId_) {
        lastFailed_ = false;
        return &bitmap_;
    }
    std::string why;
    if (!Decode(rec, offset, why)) {
        lastFailed_ = true;
        lastError_ = "frame " + std::to_string(current_) + ": " + why;
        // On failure bitmap_ still holds the last good picture for the next identifier match.
        work_.Clear();
        return nullptr;
    }
    // The picture shown before keeps its buffer for the next decode.
    std::swap(bitmap_, work_);
    decoded_ = true;
    decodedId_ = rec.identifier;
    alpha_ = TypeHasAlpha(rec.type);
    bitmap_.SetTransparencyFlag(alpha_);
    lastFailed_ = false;
    ++decodeCount_;
    return &bitmap_;
}

// Reallocates only on a size change or when work_ only borrows its buffer, so decodes never write
// into borrowed memory.
void TMotionMovie::PrepareWork(int32_t width, int32_t height) {
    // Every pixel is written by the decode: a buffer of the right size is
    // used as it is, without clearing it first.
    if (work_.Width() != width || work_.Height() != height || work_.HasBorrowedBuffer()) work_.NewImage(width, height);
}

// Created on first use and kept for every later JPEG frame.
TJpegLoader& TMotionMovie::Jpeg() {
    if (!jpeg_) jpeg_ = std::make_unique<TJpegLoader>();
    return *jpeg_;
}

bool TMotionMovie::Decode(const TMotionMovieFrame& rec, int64_t offset, std::string& why) {
    // Parse and RecordIn guarantee that rec.size bytes from here lie inside the frame data.
    const uint8_t* data = bytes_.data() + origin_ + offset + kHeader;
    const size_t size = static_cast<size_t>(rec.size);
    try {
        switch (rec.type) {
            case mfJpeg:
            case mfGreyJpeg: return DecodeJpegFrame(data, size, false, why);
            case mfJpegWithMask: {
                if (size < 4) return why = "the colour picture's size is missing", false;
                const int32_t colourSize = GetI32(data);
                // Adding 8 makes room for both size words. A frame of 100 bytes with a colour size
                // of 60 leaves 32 bytes for the mask.
                if (colourSize < 0 || uint64_t{static_cast<uint32_t>(colourSize)} + 8 > size)
                    return why = "the colour picture does not fit in the frame", false;
                const uint8_t* mask = data + 4 + colourSize;
                const size_t left = size - 8 - static_cast<size_t>(colourSize);
                const int32_t maskSize = GetI32(mask);
                if (maskSize < 0 || static_cast<size_t>(maskSize) > left)
                    return why = "the mask does not fit in the frame", false;
                // The colour picture must be decoded first. The mask's header callback only checks
                // against work_'s size, and its rows replace just the alpha byte of pixels already
                // written.
                return DecodeJpegFrame(data + 4, static_cast<size_t>(colourSize), false, why) &&
                       DecodeJpegFrame(mask + 4, static_cast<size_t>(maskSize), true, why);
            }
            case mfBgr24:
            case mfArgb32:
            case mfRgb565:
            case mfArgb4444: return DecodeRawFrame(rec.type, data, size, why);
            default: return why = "frame type " + std::to_string(rec.type) + " is unknown", false;
        }
    } catch (const EZelError& e) {
        why = e.what();
        return false;
    } catch (const std::bad_alloc&) {
        why = "out of memory";
        return false;
    }
}

bool TMotionMovie::DecodeJpegFrame(const uint8_t* data, size_t size, bool asAlpha, std::string& why) {
    TJpegLoader& jpeg = Jpeg();
    TARGB8888& out = work_;
    // Every callback is set again on each call, so a mask decode never keeps a colour decode's
    // callbacks, or the reverse.
    if (asAlpha) {
        jpeg.onHeader = [&out](int32_t w, int32_t h, int32_t) {
            if (w != out.Width() || h != out.Height())
                throw EImageFileError("the mask is " + std::to_string(w) + " x " + std::to_string(h) +
                                      ", the picture " + std::to_string(out.Width()) + " x " +
                                      std::to_string(out.Height()));
        };
        jpeg.onRow8 = [&out](const uint8_t* row, int32_t y) {
            uint32_t* d = out.Row(y);
            for (int32_t x = 0; x < out.Width(); ++x) d[x] = (d[x] & 0xFFFFFFu) | uint32_t{row[x]} << 24;
        };
        jpeg.onRow24 = [&out](const uint8_t* row, int32_t y) {
            uint32_t* d = out.Row(y);
            // A colour mask uses the middle (green) byte of each pixel as alpha.
            for (int32_t x = 0; x < out.Width(); ++x) d[x] = (d[x] & 0xFFFFFFu) | uint32_t{row[3 * x + 1]} << 24;
        };
    } else {
        // The colour picture sizes the work buffer from its own header, before any row arrives.
        jpeg.onHeader = [this](int32_t w, int32_t h, int32_t) { PrepareWork(w, h); };
        jpeg.onRow8 = [&out](const uint8_t* row, int32_t y) {
            uint32_t* d = out.Row(y);
            // Grey rows fill red, green and blue with the same byte and make the pixel opaque.
            for (int32_t x = 0; x < out.Width(); ++x) d[x] = 0xFF000000u | uint32_t{row[x]} * 0x010101u;
        };
        jpeg.onRow24 = [&out](const uint8_t* row, int32_t y) {
            uint32_t* d = out.Row(y);
            for (int32_t x = 0; x < out.Width(); ++x)
                d[x] = 0xFF000000u | uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x];
        };
    }
    if (!jpeg.Decode(data, size)) return why = "the JPEG does not decode: " + jpeg.LastError(), false;
    return true;
}

bool TMotionMovie::DecodeRawFrame(int32_t type, const uint8_t* data, size_t size, std::string& why) {
    if (size < 8) return why = "the picture size is missing", false;
    const int32_t w = GetI32(data), h = GetI32(data + 4);
    // Width and height must be positive and at most kMaxSide before any allocation.
    if (w <= 0 || h <= 0 || w > TARGB8888::kMaxSide || h > TARGB8888::kMaxSide)
        return why = "the picture size " + std::to_string(w) + " x " + std::to_string(h) + " is not usable", false;
    const int64_t bytesPerPixel = type == mfBgr24 ? 3 : type == mfArgb32 ? 4 : 2;
    const int64_t rowBytes = int64_t{w} * bytesPerPixel;
    // Computed in 64 bits; size is at least 8 here. A 5-6-5 frame of 100 × 50 needs 200 × 50 =
    // 10000 bytes after its 8-byte size.
    if (rowBytes * h > static_cast<int64_t>(size - 8)) return why = "the rows are longer than the frame data", false;
    PrepareWork(w, h);
    const uint8_t* src = data + 8;
    for (int32_t y = 0; y < h; ++y, src += rowBytes) {
        uint32_t* d = work_.Row(y);
        switch (type) {
            case mfBgr24:
                for (int32_t x = 0; x < w; ++x)
                    d[x] = 0xFF000000u | uint32_t{src[3 * x + 2]} << 16 | uint32_t{src[3 * x + 1]} << 8 | src[3 * x];
                break;
            // Copied byte for byte, the stored 32-bit values becoming the row's pixels.
            case mfArgb32: std::memcpy(d, src, static_cast<size_t>(rowBytes)); break;
            case mfRgb565:
                for (int32_t x = 0; x < w; ++x) d[x] = From565(GetLe16(src + 2 * x));
                break;
            default:
                for (int32_t x = 0; x < w; ++x) d[x] = From4444(GetLe16(src + 2 * x));
                break;
        }
    }
    return true;
}

}  // namespace zel
