// Video containers: the input is a whole video file, opened through FFmpeg's
// own probing (the stream's byte and duration limits), then decoded from the
// start and after a seek: pictures taken at a fixed clock and sound pulled,
// at a small picture size, until the streams end or a second has run.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "media/VideoStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    zelfuzz::ResetErrors();
    if (size > (1u << 20)) return 0;
    const int fd = ::memfd_create("video", 0);
    if (fd < 0) return 0;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string why;
    if (auto stream = TVideoStream::Open(path, true, &why)) {
        stream->SetPictureSize(33, 17);
        // The sound is pulled as fast as the clock runs (the stream's 44100
        // frames a second): pulled slower, the pictures run ahead of it and
        // every pull waits for sound the decoder has not reached.
        constexpr size_t kFramesPerStep = 4410;
        std::vector<int32_t> acc(2 * kFramesPerStep);
        for (int64_t seekTo : {int64_t{0}, int64_t{700}}) {
            stream->Seek(seekTo);
            stream->SetRunning(true);
            // A second from each start reaches what later seconds would (the
            // same packets, pictures and sound again) at a third of the work.
            for (int64_t ms = seekTo; ms < seekTo + 1000 && !stream->Done(); ms += 100) {
                if (auto pic = stream->TakePicture(ms, true))
                    if (pic->pixels.size() != size_t(pic->width) * size_t(pic->height)) __builtin_trap();
                stream->MixInto(acc.data(), kFramesPerStep, true);
            }
        }
    } else if (why.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    ::close(fd);
    return 0;
}
