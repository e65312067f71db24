// TMotionMovieWriter: writes motion movies (".m"), the format read by
// TMotionMovie (uMovieDecoder.h, where the layout is described).
//
// What the writer chooses where the reader does not care: the section tags
// are "MMFILE", "MMSOUND", "MMMOVIE" and "MMINDEX" padded with NUL to 8
// bytes; the value after the file tag is 1 and the others 0; the sound
// section is empty. Records follow each other without gaps: the next-link
// is the record's size (0 on the last), the back-link minus the size of the
// record before (0 on the first). A frame's identifier is its frame number
// unless given; a repeated frame holds no data and refers to the record of
// the frame it repeats (a negative distance). The index has an entry every
// `indexStep` frames from frame 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel {

class TARGB8888;

class TMotionMovieWriter {
public:
    // The stored form of one picture as a frame of the given type (0, 1, 2,
    // 16..19): JPEGs of the given quality, raw rows otherwise (5-6-5 and
    // 4-4-4-4 keep the high bits of each channel). Type 1 stores the green
    // channel as grey, type 2's mask is the alpha channel. False (why set)
    // for an empty picture, an unknown type or an encoder failure.
    static bool EncodeFrame(const TARGB8888& picture, int32_t type, int quality, std::vector<uint8_t>& out,
                            std::string* why = nullptr);
    // Type 2 when some pixel is not opaque, else type 0.
    static int32_t AutoType(const TARGB8888& picture);

    void SetDuration(int32_t ms) { duration_ = ms; }
    // The width and height of the movie header (the first picture's size
    // unless set).
    void SetSize(int32_t width, int32_t height) { width_ = width, height_ = height, sized_ = true; }
    // An index entry every `frames` frames; 0 writes no index section.
    void SetIndexStep(int32_t frames) { indexStep_ = frames; }

    bool AddPicture(const TARGB8888& picture, int32_t type, int quality, std::string* why = nullptr);
    // A frame showing the picture of an earlier frame, stored once.
    void AddRepeat(int32_t frame);
    // A frame of the given bytes as they are (for test files of any shape).
    void AddRecord(int32_t type, std::vector<uint8_t> data, int32_t identifier);

    int32_t FrameCount() const { return static_cast<int32_t>(records_.size()); }
    std::vector<uint8_t> Finish() const;

private:
    struct TRecord {
        int32_t type = 0;
        int32_t identifier = 0;
        int32_t repeats = -1;  // the frame whose record this one refers to
        std::vector<uint8_t> data;
    };
    std::vector<TRecord> records_;
    int32_t duration_ = 0;
    int32_t width_ = 0, height_ = 0;
    bool sized_ = false;
    int32_t indexStep_ = 8;
};

}  // namespace zel
