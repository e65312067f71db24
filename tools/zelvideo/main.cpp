// zelvideo: writes video files for the engine's movie folder (GameData/movie/)
// with the engine's video writer: MPEG-4 pictures and 16-bit PCM sound in
// AVI. The demo's opening video is made with it at build time.
//
//   zelvideo opening OUT.avi [--width W] [--height H] [--fps F] [--seconds S]
//   zelvideo frames OUT.avi [--width W] [--height H] [--fps F] [--seconds S] [--sound]
//
// "opening" paints a dawn: a sky from night blue to gold, a sun rising over
// a dark hill, with a soft two-note chord that swells and fades. "frames"
// paints each frame a plain colour that names it (a test pattern) over a
// 440 Hz tone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "media/VideoWriter.h"
#include <CLI/CLI.hpp>

namespace {

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

void PaintDawn(const zel::TVideoPlan& plan, int32_t frame, uint32_t* px) {
    const double t = static_cast<double>(frame) / std::max(1, plan.frames - 1);  // 0 ... 1
    const int w = plan.width, h = plan.height;
    const double sunX = w * 0.5, sunY = h * (0.95 - 0.55 * t), sunR = h * 0.12;
    for (int y = 0; y < h; ++y) {
        const double v = static_cast<double>(y) / h;
        const uint32_t top = Mix(0xFF0A1030u, 0xFF3A6EC8u, t), low = Mix(0xFF302040u, 0xFFF0B060u, t);
        const uint32_t sky = Mix(top, low, v);
        for (int x = 0; x < w; ++x) {
            uint32_t c = sky;
            const double dx = x - sunX, dy = y - sunY, d = std::sqrt(dx * dx + dy * dy);
            if (d < sunR) c = Mix(0xFFFFE080u, 0xFFFFF8E0u, 1 - d / sunR);
            else if (d < sunR * 2.5) c = Mix(c, 0xFFFFD070u, (1 - (d - sunR) / (sunR * 1.5)) * 0.5 * t);
            // The hill: a gentle curve over the lower quarter.
            const double hill = h * (0.78 + 0.06 * std::cos((x - w * 0.3) / w * 2 * M_PI));
            if (y > hill) c = Mix(0xFF101818u, 0xFF284028u, t);
            px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = c;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"zelvideo: writes video files for GameData/movie/"};
    app.require_subcommand(1);
    std::string out;
    int width = 320, height = 180, fps = 25;
    double seconds = 3;
    bool sound = false;
    auto add = [&](CLI::App* sub) {
        sub->add_option("out", out, "the video file to write")->required();
        sub->add_option("--width", width, "picture width")->check(CLI::Range(16, 4096));
        sub->add_option("--height", height, "picture height")->check(CLI::Range(16, 4096));
        sub->add_option("--fps", fps, "frames a second")->check(CLI::Range(1, 120));
        sub->add_option("--seconds", seconds, "length")->check(CLI::Range(0.1, 600.0));
    };
    CLI::App* opening = app.add_subcommand("opening", "the demo's opening: a dawn with a chord");
    add(opening);
    CLI::App* frames = app.add_subcommand("frames", "a test pattern: each frame a colour that names it");
    add(frames);
    frames->add_flag("--sound", sound, "a 440 Hz tone");
    CLI11_PARSE(app, argc, argv);

    zel::TVideoPlan plan;
    plan.width = width;
    plan.height = height;
    plan.fps = fps;
    plan.frames = std::max(1, static_cast<int>(std::lround(seconds * fps)));
    if (opening->parsed()) {
        plan.sound = true;
        plan.amplitude = 9000;
        const double length = seconds;
        plan.tone = [length](double s) {
            // A fifth (A4 and E5) that swells in and fades out.
            const double env = std::min({1.0, s / 0.6, std::max(0.0, (length - s) / 0.8)});
            return env * 0.5 * (std::sin(2 * M_PI * 440 * s) + std::sin(2 * M_PI * 660 * s));
        };
        plan.paint = [&plan](int32_t n, uint32_t* px) { PaintDawn(plan, n, px); };
    } else {
        plan.sound = sound;
    }
    std::string why;
    if (!zel::WriteVideoFile(out, plan, &why)) {
        std::fprintf(stderr, "zelvideo: %s: %s\n", out.c_str(), why.c_str());
        return 1;
    }
    return 0;
}
