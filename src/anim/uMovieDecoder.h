// TMotionMovie: the reader and frame decoder of motion movies (".m").
//
// A motion movie is a run of still frames with an index for seeking and
// links between neighbouring frames. All integers are signed 32-bit
// little-endian:
//
//   file header    8-byte tag (not compared), value
//   sound section  8-byte tag, value, sound size Z, value, Z bytes (kept,
//                  never played)
//   movie header   8-byte tag, value, duration D (ms), frame count N,
//                  width, height, frame data size F
//   frame data     F bytes of frame records; offsets count from here (the
//                  data origin)
//   index          8-byte tag, value, entry count K, K pairs (frame number,
//                  offset of that frame's record), frame numbers increasing
//
// A frame record is 28 bytes of header and its data:
//   0 distance to the next frame's record    4 distance to the previous one
//   8 frame identifier   12 not used   16 reference   20 data size S
//   24 frame type        28 S bytes of data
// A reference that is not 0 says the frame shows the picture of the record
// that many bytes further on (negative: back), followed until a record
// whose reference is 0. The previous-distance is added when stepping back,
// so it is negative.
//
// Frame types: 0 a colour JPEG (alpha 255); 1 a grey JPEG (grey g becomes
// 255, g, g, g); 2 u32 size and a colour JPEG, then u32 size and a grey
// JPEG whose grey values are the alpha; 16 u32 width, u32 height and rows
// of B, G, R bytes; 17 the same with 32-bit pixels as stored; 18 the same
// with 16-bit RGB 5-6-5 pixels, c = r5 << 19 | g6 << 10 | b5 << 3 |
// 0xFF000000, then c | (c >> 6 & 0x030303); 19 16-bit ARGB 4-4-4-4, each
// 4-bit channel n becomes n * 17. A grey JPEG row holds the indices 0..235
// of the row decoder's 236-level quantiser, used as they are for grey and
// alpha (so neither exceeds 235). Types 2, 17 and 19 carry alpha.
//
// Untrusted files: Parse refuses a file unless every record the links reach
// from frame 0 lies whole inside the frame data, each link forward goes at
// least a header forward (so N frames need N * 28 bytes at least), and
// every reference chain ends within kMaxReferenceHops steps (so a cycle is
// refused). An index whose entries are not increasing frames at their
// records' offsets is not used, nor are links back that do not lead to the
// record before: seeks then walk forward from an earlier frame. A file
// that ends with its frame data has no index. A frame whose data cannot be
// decoded (a damaged JPEG, raw rows longer than its data, a mask of another
// size than its picture, an unknown type) leaves the last picture in place
// and says why in LastError. Raw types 18 and 19 are converted pixel by
// pixel, so odd widths decode as well.
//
// Seeking (SeekFrame) reads no frame data: it starts from the index entry
// nearest to the frame (from a guess made with the spacing of the first two
// entries, on a tie the later entry) or from the current frame when that is
// nearer, and steps along the links. CurrentBitmap decodes only when the
// record reached after following references holds another identifier than
// the picture decoded last.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/ARGB8888Lib.h"

namespace zel {

class TJpegLoader;

struct TMotionMovieFileHeadder {
    std::array<uint8_t, 8> tag{};
    int32_t value = 0;
};

struct TMotionMovieSound {
    std::array<uint8_t, 8> tag{};
    int32_t value = 0;
    int32_t size = 0;
    int32_t value2 = 0;
    std::vector<uint8_t> data;
};

struct TMotionMovieMovie {
    std::array<uint8_t, 8> tag{};
    int32_t value = 0;
    int32_t duration = 0;
    int32_t frameCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t dataSize = 0;
};

struct TMotionMovieIndex {
    struct TEntry {
        int32_t frame = 0;
        int32_t offset = 0;
    };
    std::array<uint8_t, 8> tag{};
    int32_t value = 0;
    std::vector<TEntry> entries;
};

// The header of one frame record.
struct TMotionMovieFrame {
    static constexpr int32_t kHeaderSize = 28;
    int32_t next = 0;
    int32_t previous = 0;
    int32_t identifier = 0;
    int32_t spare = 0;
    int32_t reference = 0;
    int32_t size = 0;
    int32_t type = 0;
};

enum : int32_t {
    mfJpeg = 0,
    mfGreyJpeg = 1,
    mfJpegWithMask = 2,
    mfBgr24 = 16,
    mfArgb32 = 17,
    mfRgb565 = 18,
    mfArgb4444 = 19,
};

class TMotionMovie {
public:
    static constexpr int kMaxReferenceHops = 64;

    TMotionMovie();
    ~TMotionMovie();
    TMotionMovie(const TMotionMovie&) = delete;
    TMotionMovie& operator=(const TMotionMovie&) = delete;

    // Reads a whole file. False (why says what is wrong; the movie is as it
    // was) for a file that is cut short or whose records do not hold
    // together. On success frame 0 is current and nothing is decoded yet.
    bool Parse(std::vector<uint8_t> bytes, std::string* why = nullptr);

    // Makes frame n (limited to 0..N-1) current: from the index entry
    // nearest to n, or from the current frame when that is nearer, stepping
    // along the links without reading frame data.
    void SeekFrame(int32_t n);
    // The frame shown at ms: min(max(ms, 0), D) * N / D; frame 0 when D <= 0.
    void SeekTime(int32_t ms);
    // The picture of the current frame, decoded when it differs from the
    // one decoded last. nullptr when the movie has no frames or the frame
    // cannot be decoded (LastError says why; the bitmap keeps the last
    // picture).
    const TARGB8888* CurrentBitmap();

    int32_t FrameCount() const { return movie_.frameCount; }
    int32_t Duration() const { return movie_.duration; }
    int32_t Width() const { return movie_.width; }
    int32_t Height() const { return movie_.height; }
    bool HasAlpha() const { return alpha_; }
    int32_t CurrentFrame() const { return current_; }
    // The identifier of the record whose picture the bitmap holds (after
    // references), -1 before the first decode.
    int32_t DecodedIdentifier() const { return decoded_ ? decodedId_ : -1; }
    const TARGB8888& Bitmap() const { return bitmap_; }
    const std::vector<uint8_t>& SoundData() const { return sound_.data; }
    const TMotionMovieIndex& Index() const { return index_; }
    const std::string& LastError() const { return lastError_; }

    // For tests and measurements: frames decoded since Parse, and the
    // records stepped over by the last seek.
    int64_t DecodeCount() const { return decodeCount_; }
    int32_t LastSeekSteps() const { return lastSeekSteps_; }

private:
    bool RecordAt(int64_t offset, TMotionMovieFrame& out) const;
    bool ResolveReferences(int64_t offset, int64_t& out) const;
    bool Decode(const TMotionMovieFrame& record, int64_t offset, std::string& why);
    bool DecodeJpegFrame(const uint8_t* data, size_t size, bool asAlpha, std::string& why);
    bool DecodeRawFrame(int32_t type, const uint8_t* data, size_t size, std::string& why);
    TJpegLoader& Jpeg();
    void PrepareWork(int32_t width, int32_t height);

    std::vector<uint8_t> bytes_;
    size_t origin_ = 0;
    TMotionMovieFileHeadder file_;
    TMotionMovieSound sound_;
    TMotionMovieMovie movie_;
    TMotionMovieIndex index_;
    bool backLinks_ = true;  // every link back leads to the frame before
    int32_t current_ = 0;
    int64_t currentOffset_ = 0;
    int32_t lastRequested_ = -1;
    bool lastFailed_ = false;
    bool decoded_ = false;
    int32_t decodedId_ = 0;
    bool alpha_ = false;
    TARGB8888 bitmap_;
    TARGB8888 work_;  // the next picture is decoded here, then swapped in
    std::unique_ptr<TJpegLoader> jpeg_;
    std::string lastError_;
    int64_t decodeCount_ = 0;
    int32_t lastSeekSteps_ = 0;
};

}  // namespace zel
