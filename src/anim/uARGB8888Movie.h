// TARGB8888Movie: a motion movie shown as an ordinary picture.
//
// Image() is a TARGB8888 that borrows the movie's frame bitmap. Its frame
// hook takes the cell drawer's frame number as a time in ms (SetTime), so
// an animation key's frame number chooses the movie frame, and its
// transparency hook answers whether that frame carries alpha. Each frame
// stamps the picture's content serial with the base serial taken at load
// plus the frame's identifier: the cell drawer sees a change exactly when
// another picture is shown.
//
// A frame that cannot be decoded keeps the last picture on screen and is
// reported once per movie (ReportError, named with SetName).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/ARGB8888Lib.h"

namespace zel {

class TMemoryStream;
class TMotionMovie;

class TARGB8888Movie {
public:
    TARGB8888Movie();
    ~TARGB8888Movie();
    // The picture's hooks point at this object: it stays where it is made.
    TARGB8888Movie(const TARGB8888Movie&) = delete;
    TARGB8888Movie& operator=(const TARGB8888Movie&) = delete;

    // Copies size bytes from the stream's position and reads them as a
    // movie; the picture then shows frame 0. False (why says what is wrong;
    // the movie is as it was) for a damaged file or a first frame that does
    // not decode. A movie of no frames loads and shows an empty picture.
    bool LoadFromStream(TMemoryStream& stream, size_t size, std::string* why = nullptr);
    bool LoadFromBytes(std::vector<uint8_t> bytes, std::string* why = nullptr);

    // The name error messages give the movie.
    void SetName(std::string name) { name_ = std::move(name); }

    const TARGB8888& Image() const { return image_; }
    // The frame hook: the frame shown at ms, decoded when it is another picture.
    void SetTime(int32_t ms);
    int32_t Duration() const;
    const TMotionMovie& Movie() const { return *movie_; }

private:
    void Show();

    std::unique_ptr<TMotionMovie> movie_;
    TARGB8888 image_;
    int32_t baseSerial_ = 0;
    std::string name_ = "movie";
    bool reported_ = false;
};

}  // namespace zel
