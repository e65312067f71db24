#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/AudioOutput.h"

namespace zel {
namespace {

// A pause parks the card's thread inside the callback until the next resume:
// SDL's own pause keeps the thread waking every period to copy silence, so a
// silent game would still wake twenty times a second for nothing. Parked,
// the device runs dry (it plays silence by itself) and the thread sleeps;
// the resume renders the period again at once, so the new sound starts
// within a period. SDL holds the device's lock around the callback, and some
// of its own paths take that lock (closing the subsystem, a device going
// away): so a parked thread still looks up four times a second, hands back
// silence and parks again, and such a path waits at most that long.
class TSdlAudioOutput final : public IAudioOutput {
public:
    ~TSdlAudioOutput() override { Close(); }

    bool Open(RenderFn render, std::string* err) override {
        Close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (err) *err = SDL_GetError();
            return false;
        }
        render_ = std::move(render);
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        // 2048 frames (46 ms) a period: the card's thread wakes 21 times a
        // second, not 43, and a new sound still starts within a period.
        want.samples = 2048;
        want.callback = &TSdlAudioOutput::Callback;
        want.userdata = this;
        // No changes allowed: SDL converts whatever the device needs, so the
        // callback always sees the engine's own format.
        dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (dev_ == 0) {
            if (err) *err = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            render_ = nullptr;
            return false;
        }
        SDL_PauseAudioDevice(dev_, 0);
        return true;
    }

    // A resume waits for a render in progress (the lock is recursive, so the
    // render itself may pause or resume): a pause decided inside that render
    // cannot outlive the resume.
    void SetPaused(bool paused) override {
        const std::lock_guard<std::recursive_mutex> rendering(renderLock_);
        {
            const std::lock_guard<std::mutex> l(parkLock_);
            parked_ = paused;
        }
        if (!paused) parkWake_.notify_all();
    }

    void Close() override {
        if (dev_ == 0) return;
        {
            const std::lock_guard<std::mutex> l(parkLock_);
            closing_ = true;
        }
        parkWake_.notify_all();
        SDL_CloseAudioDevice(dev_);  // waits for a running callback
        dev_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        render_ = nullptr;
        const std::lock_guard<std::mutex> l(parkLock_);
        closing_ = false;
        parked_ = false;
    }

private:
    static void Callback(void* self, Uint8* stream, int len) {
        auto* o = static_cast<TSdlAudioOutput*>(self);
        auto* out = reinterpret_cast<int16_t*>(stream);
        const size_t frames = static_cast<size_t>(len) / 4;
        const auto silence = [&] { std::memset(stream, 0, static_cast<size_t>(len)); };
        bool rendered = false;
        std::unique_lock<std::mutex> l(o->parkLock_);
        for (;;) {
            if (o->closing_) return silence();
            if (o->parked_) {
                if (!o->parkWake_.wait_for(l, std::chrono::milliseconds(250),
                                           [o] { return !o->parked_ || o->closing_; }))
                    return silence();
                if (o->closing_) return silence();
                // Woken by a new sound: the period is rendered (again) with it.
            } else if (rendered) {
                return;
            }
            l.unlock();
            o->Render(out, frames);  // may pause the card
            rendered = true;
            l.lock();
        }
    }

    void Render(int16_t* out, size_t frames) {
        const std::lock_guard<std::recursive_mutex> rendering(renderLock_);
        render_(out, frames);
    }

    SDL_AudioDeviceID dev_ = 0;
    RenderFn render_;
    std::recursive_mutex renderLock_;  // held while the callback renders
    std::mutex parkLock_;
    std::condition_variable parkWake_;
    bool parked_ = false;   // under parkLock_
    bool closing_ = false;  // under parkLock_
};

}  // namespace

std::unique_ptr<IAudioOutput> MakeSdlAudioOutput() { return std::make_unique<TSdlAudioOutput>(); }

}  // namespace zel
