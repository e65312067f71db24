#include "anim/uARGB8888Movie.h"

#include "anim/uMovieDecoder.h"
#include "base/ErrorLog.h"
#include "base/MemStream.h"

namespace zel {

TARGB8888Movie::TARGB8888Movie() : movie_(std::make_unique<TMotionMovie>()) {}

TARGB8888Movie::~TARGB8888Movie() = default;

bool TARGB8888Movie::LoadFromStream(TMemoryStream& stream, size_t size, std::string* why) {
    if (size > stream.Remaining()) {
        if (why) *why = "the file is cut short";
        return false;
    }
    std::vector<uint8_t> bytes(stream.Data() + stream.Position(), stream.Data() + stream.Position() + size);
    stream.Skip(size);
    return LoadFromBytes(std::move(bytes), why);
}

bool TARGB8888Movie::LoadFromBytes(std::vector<uint8_t> bytes, std::string* why) {
    auto movie = std::make_unique<TMotionMovie>();
    if (!movie->Parse(std::move(bytes), why)) return false;
    if (movie->FrameCount() > 0 && !movie->CurrentBitmap()) {
        if (why) *why = movie->LastError();
        return false;
    }
    // The picture lets go of the old bitmap before the old movie goes.
    image_.Clear();
    baseSerial_ = image_.ContentSerial();
    movie_ = std::move(movie);
    reported_ = false;
    image_.SetFrameHook([this](int32_t frame) { SetTime(frame); });
    image_.SetTransparencyHook([this] { return movie_->HasAlpha(); });
    Show();
    return true;
}

int32_t TARGB8888Movie::Duration() const { return movie_->Duration(); }

void TARGB8888Movie::SetTime(int32_t ms) {
    movie_->SeekTime(ms);
    Show();
}

void TARGB8888Movie::Show() {
    const TARGB8888* frame = movie_->CurrentBitmap();
    if (!frame) {
        if (!reported_ && !movie_->LastError().empty()) {
            reported_ = true;
            ReportError(name_ + ": " + movie_->LastError());
        }
        return;
    }
    // A new picture may live in a new buffer: lend it again every time.
    image_.AttachBuffer(frame->Buffer());
    // Identifiers are any 32-bit value: the sum wraps (the serial keeps 24 bits).
    image_.SetContentSerial(
        static_cast<int32_t>(static_cast<uint32_t>(baseSerial_) + static_cast<uint32_t>(movie_->DecodedIdentifier())));
}

}  // namespace zel
