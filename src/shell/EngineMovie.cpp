#include "shell/EngineMovie.h"

#include "shell/SystemConfigLib.h"
#include "shell/ZelSystemLib.h"
#include "sound/SoundDevice.h"

namespace zel {

namespace {

TVideoPlayerHost HostOf(const TPlatform& platform) {
    TVideoPlayerHost host;
    host.display = platform.display;
    host.clock = platform.clock;
    if (auto* device = dynamic_cast<TDDSD7*>(platform.sound)) {
        host.mixer = &device->Mixer();
        // A mixer pulled by the frame clock (headless runs): the pictures
        // wait for the decoder the same way the sound does.
        host.synchronous = device->Mixer().SynchronousRefill();
    }
    host.gameRoot = ".";
    host.enabled = [] { return ActiveSettings().MovieDecoder != 0; };
    return host;
}

}  // namespace

TEngineMovie::TEngineMovie(const TPlatform& platform) : player_(HostOf(platform)) {}

}  // namespace zel
