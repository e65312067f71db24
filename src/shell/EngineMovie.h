// The engine's video player as the engine system object owns it: the one
// TZelDirectShowPlayer of the run, drawing over the display, playing its
// sound through the sound device's mixer and timed by the engine's clock.
#pragma once

#include <memory>

#include "media/VideoPlayer.h"
#include "shell/ShellInterfaces.h"

namespace zel {

struct TPlatform;

class TEngineMovie final : public IMoviePlayer {
public:
    // Plays on the platform's display, sound device and clock; off while
    // the MovieDecoder setting is 0.
    explicit TEngineMovie(const TPlatform& platform);
    TZelDirectShowPlayer& Player() { return player_; }

    int32_t State() const override { return player_.State(); }
    void Stop() override { player_.Stop(); }
    void Update() override { player_.Update(); }
    void SaveState(TMemoryStream& s) override { player_.SaveState(s); }
    void LoadState(TMemoryStream& s) override { player_.LoadState(s); }

private:
    TZelDirectShowPlayer player_;
};

}  // namespace zel
