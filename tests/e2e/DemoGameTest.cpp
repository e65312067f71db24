// The bundled demo game, as the build packs it into the build tree and as
// `./run.sh` starts it: a headless play-through must run without an error,
// reach its scenes in order and show them on screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

// The value of an integer variable of the global store in a dump.
std::string GlobalInt(const std::string& vars, const std::string& name) {
    const std::string key = "2\t" + name + "\tint\t1\t";
    const size_t at = vars.find(key);
    if (at == std::string::npos) return "<none>";
    return vars.substr(at + key.size(), vars.find('\n', at) - at - key.size());
}

std::string GlobalStr(const std::string& vars, const std::string& name) {
    const std::string key = "2\t" + name + "\tstr\t1\t";
    const size_t at = vars.find(key);
    if (at == std::string::npos) return "<none>";
    return vars.substr(at + key.size(), vars.find('\n', at) - at - key.size());
}

// A copy of the packed demo in a fresh folder (the game writes its settings,
// saves and error log beside itself).
fs::path FreshDemo(const std::string& tag) {
    const fs::path work = fs::temp_directory_path() / ("zel_demo_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(fs::path(ZEL_DEMO_DIR), work / "demo", fs::copy_options::recursive);
    return work;
}

// The whole story as a player plays it (tests/e2e/demo_playthrough.txt, which
// CI plays through ./run.sh too): the title, a name typed into the dialog,
// voiced lines, the menu and a save into slot 1, the backlog, the choice, a
// quick save at dusk, the end; from the title the load screen brings slot 1
// back, a quick load goes to dusk, and the story ends on the title again.
TEST(DemoGame, PlaysThroughTheWholeStory) {
    ASSERT_TRUE(fs::exists(fs::path(ZEL_DEMO_DIR) / "GameData" / "data0.pack")) << "the demo game is not packed";
    const fs::path work = FreshDemo("story");
    const int frames[] = {38, 300, 395, 415, 560, 740, 1265, 1515, 1540, 1580, 1799, 850};
    constexpr int kShots = 12;
    RunOptions o{.frames = 1800, .step = 20, .input = ZEL_SOURCE_DIR "/tests/e2e/demo_playthrough.txt", .audio = true};
    for (int f : frames) o.shots.emplace_back(f, "s" + std::to_string(f) + ".png");
    // Aoi's mouth while she speaks her first line, and while Ren speaks his.
    const int mouthFrames[] = {290, 294, 298, 302, 306, 310, 386};
    for (int f : mouthFrames) o.shots.emplace_back(f, "m" + std::to_string(f) + ".png");
    // The wipe from morning to dusk, half way.
    o.shots.emplace_back(1150, "wipe.png");
    // The moon rising at dusk, still on its way up.
    o.shots.emplace_back(1200, "moon.png");
    const RunResult run = RunPacked(work / "demo", work, o);
    std::string errorLog;
    ASSERT_EQ(run.status, 0) << run.err;
    zel::ReadWholeFile((work / "demo" / "ERRORLOG.txt").string(), errorLog);
    EXPECT_EQ(errorLog.find("[ERROR]"), std::string::npos) << errorLog;

    Picture shot[kShots];
    for (int i = 0; i < kShots; ++i) {
        std::string png, why;
        ASSERT_TRUE(zel::ReadWholeFile((work / ("s" + std::to_string(frames[i]) + ".png")).string(), png));
        ASSERT_TRUE(DecodeRgbPng(png, shot[i], why)) << frames[i] << ": " << why;
        ASSERT_EQ(shot[i].width, 1280);
        ASSERT_EQ(shot[i].height, 720);
    }
    auto r = [](uint32_t c) { return int(c >> 16); };
    auto g = [](uint32_t c) { return int((c >> 8) & 0xFF); };
    auto b = [](uint32_t c) { return int(c & 0xFF); };
    auto count = [&](const Picture& p, int x0, int y0, int x1, int y1, auto test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(p.At(x, y)) ? 1 : 0;
        return n;
    };
    auto light = [&](uint32_t c) { return r(c) > 215 && g(c) > 215 && b(c) > 200; };
    auto yellow = [&](uint32_t c) { return r(c) > 200 && g(c) > 160 && b(c) < 120; };
    auto dayBlue = [&](uint32_t c) { return b(c) > 0xB0 && r(c) < 0x90; };
    const Picture &title = shot[0], &line = shot[1], &menu = shot[2], &save = shot[3], &log = shot[4],
                  &choice = shot[5], &dusk = shot[6], &load = shot[7], &loaded = shot[8], &quick = shot[9],
                  &end = shot[10], &autoOn = shot[11];
    // The title: its name in large letters, three buttons.
    EXPECT_GT(count(title, 300, 110, 980, 210, light), 3000);
    for (int y : {416, 506, 596}) EXPECT_TRUE(light(title.At(500, y))) << y << std::hex << " " << title.At(500, y);
    // Aoi's first line in the window under her name plate: white text with
    // its yellow words; the day behind.
    EXPECT_GT(count(line, 70, 570, 1240, 640, light), 100);
    EXPECT_GT(count(line, 70, 570, 700, 640, yellow), 30);
    EXPECT_GT(count(line, 60, 525, 200, 560,
                    [&](uint32_t c) { return r(c) > 200 && g(c) > 180 && b(c) > 100 && b(c) < 200; }),
              20);
    EXPECT_TRUE(dayBlue(line.At(640, 300))) << std::hex << line.At(640, 300);
    // The menu over the dimmed, frozen scene: nine entries on its panel.
    EXPECT_GT(count(menu, 920, 130, 1200, 650, light), 8000);
    EXPECT_LT(b(menu.At(300, 100)), 0xA0) << std::hex << menu.At(300, 100);
    // The save screen: its header and six empty slots.
    EXPECT_GT(count(save, 60, 30, 200, 90, light), 300);
    EXPECT_TRUE(fs::exists(work / "demo" / "SaveData" / "SaveData0.svd"));
    // The backlog: both lines so far, each with its speaker's face on the
    // left and the voice icon on the right; Aoi's name in her colour.
    auto skin = [&](uint32_t c) { return r(c) > 230 && g(c) > 200 && b(c) > 170 && b(c) < 215; };
    EXPECT_GT(count(log, 40, 110, 140, 180, skin), 200);
    EXPECT_GT(count(log, 40, 180, 140, 250, skin), 200);
    EXPECT_GT(count(log, 1130, 110, 1180, 200,
                    [&](uint32_t c) { return r(c) > 240 && g(c) > 200 && b(c) > 130 && b(c) < 190; }),
              40);
    EXPECT_GT(count(log, 140, 110, 400, 135,
                    [&](uint32_t c) { return b(c) > 230 && g(c) > 180 && r(c) < 190 && r(c) > 120; }),
              10);
    // The choice: the river's waves in the middle button.
    EXPECT_GT(count(choice, 560, 370, 720, 440, [&](uint32_t c) { return b(c) > 180 && r(c) < 120; }), 100);
    // The system buttons on the window (auto at 730..826, 526..558): plain
    // while the story runs, greyed at the choice (no mode may start during
    // a button wait), lit while auto mode runs after the play-through's click
    // on it (it turned Ren's answer to the choice by itself).
    auto plain = [&](uint32_t c) { return b(c) > r(c) + 20 && r(c) < 40; };
    auto greyed = [&](uint32_t c) { return r(c) > 40 && std::abs(r(c) - b(c)) < 20 && g(c) < 100; };
    auto lit = [&](uint32_t c) { return r(c) > 200 && g(c) > 170 && b(c) < 150; };
    EXPECT_TRUE(plain(line.At(736, 542))) << std::hex << line.At(736, 542);
    EXPECT_TRUE(greyed(choice.At(736, 542))) << std::hex << choice.At(736, 542);
    EXPECT_TRUE(plain(choice.At(936, 542))) << std::hex << choice.At(936, 542);  // the log stays available
    EXPECT_TRUE(lit(autoOn.At(736, 542))) << std::hex << autoOn.At(736, 542);
    // Dusk after the wipe, Aoi's last line typed; the camera has drifted 40
    // pixels and the scene still covers the screen's left edge.
    EXPECT_FALSE(dayBlue(dusk.At(640, 40))) << std::hex << dusk.At(640, 40);
    for (int y : {40, 300, 500}) EXPECT_GT(r(dusk.At(5, y)) + g(dusk.At(5, y)) + b(dusk.At(5, y)), 60) << y;
    EXPECT_GT(count(dusk, 70, 570, 1240, 640, light), 100);
    {
        // The morning the wipe has not yet reached is blurred and greyed by
        // its effect text: its sky keeps its brightness and loses its blue.
        std::string png, why;
        Picture wipe;
        ASSERT_TRUE(zel::ReadWholeFile((work / "wipe.png").string(), png));
        ASSERT_TRUE(DecodeRgbPng(png, wipe, why)) << why;
        const uint32_t sky = choice.At(100, 100), faded = wipe.At(100, 100);
        EXPECT_TRUE(dayBlue(sky)) << std::hex << sky;
        EXPECT_GT(g(faded), 120) << std::hex << faded;  // the morning, not dusk
        EXPECT_LT(b(faded) - r(faded), (b(sky) - r(sky)) / 2) << std::hex << faded << " " << sky;
    }
    {
        // The moon (anim/moon.m, a motion movie) rises as it plays: its lit
        // crescent stands higher once the movie has reached its last frame
        // (the dusk shot) than on the way (the camera has come to rest by
        // both shots).
        std::string png;
        ASSERT_TRUE(zel::ReadWholeFile((work / "moon.png").string(), png));
        const Picture rising = Decoded(png);
        ASSERT_EQ(rising.width, 1280);
        auto moonlit = [&](uint32_t c) { return r(c) > 220 && g(c) > 180; };
        auto middleRow = [&](const Picture& p, int& lit) {
            long sum = 0;
            lit = 0;
            for (int y = 20; y < 170; ++y)
                for (int x = 220; x < 360; ++x)
                    if (moonlit(p.At(x, y))) sum += y, ++lit;
            return lit ? double(sum) / lit : 0.0;
        };
        int litRising = 0, litRisen = 0;
        const double yRising = middleRow(rising, litRising), yRisen = middleRow(dusk, litRisen);
        EXPECT_GT(litRising, 100);
        EXPECT_GT(litRisen, 100);
        EXPECT_GT(yRising - yRisen, 4.0) << yRising << " then " << yRisen;
    }
    EXPECT_TRUE(fs::exists(work / "demo" / "SaveData" / "QuickSaveData0.svd"));
    // The load screen over the title: slot 1 shows the day scene it holds.
    EXPECT_GT(count(load, 76, 141, 268, 249, dayBlue), 2000);
    // Loaded: the day again; then the quick load: dusk.
    EXPECT_TRUE(dayBlue(loaded.At(640, 40))) << std::hex << loaded.At(640, 40);
    EXPECT_FALSE(dayBlue(quick.At(640, 40))) << std::hex << quick.At(640, 40);
    EXPECT_GT(count(quick, 70, 570, 1240, 640, light), 100);
    // And the title at the end.
    EXPECT_TRUE(light(end.At(500, 416))) << std::hex << end.At(500, 416);

    const std::string& vars = run.dump;
    ASSERT_FALSE(vars.empty());  // the dump was written
    EXPECT_EQ(GlobalStr(vars, "name"), "Hikari") << vars;
    EXPECT_EQ(GlobalInt(vars, "choice"), "2") << vars;
    EXPECT_EQ(GlobalStr(vars, "place"), "river") << vars;
    EXPECT_EQ(GlobalInt(vars, "loops"), "1") << vars;
    EXPECT_EQ(GlobalInt(vars, "autopages"), "1") << vars;  // Ren's answer, turned in auto mode
    EXPECT_EQ(GlobalInt(vars, "scene"), "0") << vars;      // the title

    // Aoi's mouth (anim/aoi.txt) opens and closes while her voice plays and
    // rests closed while Ren speaks on his own channel: her open mouth is a
    // 16 x 15 dark red rectangle at (412, 365) of the screen, the closed one
    // a line three pixels high.
    int open = 0, closed = 0;
    for (int f : mouthFrames) {
        std::string png;
        ASSERT_TRUE(zel::ReadWholeFile((work / ("m" + std::to_string(f) + ".png")).string(), png));
        const Picture p = Decoded(png);
        ASSERT_EQ(p.width, 1280) << f;
        const int lips = count(p, 413, 366, 427, 380,
                               [&](uint32_t c) { return r(c) >= 90 && r(c) <= 170 && g(c) < 90 && b(c) < 90; });
        if (f == 386) EXPECT_LT(lips, 80) << "her mouth moves while Ren speaks";
        else if (lips > 150) ++open;
        else if (lips > 20) ++closed;
    }
    EXPECT_GE(open, 1) << "her mouth never opened while she spoke";
    EXPECT_GE(closed, 1) << "her mouth never closed while she spoke";

    // The star chimes once, when it appears, from its own key action
    // (anim/sparkle.txt): the chime's two bell partials (2637 and 3951 Hz)
    // ring out together and decay over a second, which no click, note or
    // voice of the demo does.
    std::string wav;
    ASSERT_TRUE(zel::ReadWholeFile((work / "out.wav").string(), wav));
    const std::vector<int16_t> left = WavLeftChannel(wav);
    auto partial = [&](size_t from, double hz) {  // Goertzel amplitude over 50 ms
        const size_t n = 2205;
        const double k = 2 * std::cos(2 * M_PI * hz / 44100);
        double s1 = 0, s2 = 0;
        for (size_t i = from; i < from + n && i < left.size(); ++i) {
            const double s = left[i] + k * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) * 2 / n;
    };
    int chimes = 0;
    for (size_t at = 0; at + 10 * 2205 < left.size(); at += 2205) {
        bool ringing = partial(at, 2637.0) > 500 && partial(at, 3951.1) > 200;
        for (size_t w = 1; ringing && w <= 8; ++w)
            ringing = partial(at + w * 2205, 2637.0) > 150 && partial(at + w * 2205, 3951.1) > 60;
        if (!ringing) continue;
        ++chimes;
        at += 30 * 2205;  // past this one
    }
    EXPECT_EQ(chimes, 1) << "the star's chime in the recording";
    fs::remove_all(work);
}

// Started and left alone, the demo waits on its title screen, which stays
// still; a cancelled name dialog gives the default name.
TEST(DemoGame, WaitsOnTheTitleAndNamesAnUnnamedPlayerSora) {
    const fs::path work = FreshDemo("title");
    const fs::path input = work / "play.txt", dump = work / "dump.txt";
    const fs::path a = work / "a.png", b = work / "b.png";
    ASSERT_EQ(
        RunPacked(work / "demo", work, {.frames = 300, .step = 20, .shots = {{100, "a.png"}, {299, "b.png"}}}).status,
        0);
    std::string vars, pa, pb;
    ASSERT_TRUE(zel::ReadWholeFile(dump.string(), vars));
    EXPECT_EQ(GlobalInt(vars, "scene"), "0") << vars;
    ASSERT_TRUE(zel::ReadWholeFile(a.string(), pa));
    ASSERT_TRUE(zel::ReadWholeFile(b.string(), pb));
    EXPECT_EQ(pa, pb) << "the title screen moved";
    // The title names the machine (the built-in system information) and, with
    // plug-ins not allowed (as a headless run is unless told), plays on
    // without the sample plug-in; allowed, its counter counts the showing.
    const std::string machine = GlobalStr(vars, "machine");
    EXPECT_TRUE(!machine.empty() && machine != "<none>") << vars;
    EXPECT_NE(GlobalStr(vars, "plugin").find("no plug-in"), std::string::npos) << vars;
    const fs::path other = FreshDemo("plugin");
    const RunResult allowed = RunPacked(other / "demo", other, {.frames = 120, .step = 20, .extra = "--allow-plugins"});
    ASSERT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_EQ(GlobalStr(allowed.dump, "plugin"), "count 1") << allowed.dump;
    fs::remove_all(other);
    // New game with nothing typed: the dialog is cancelled.
    ASSERT_TRUE(zel::AtomicWriteFile(input.string(), "40 click 640 416\n"));
    fs::remove_all(work / "demo" / "SaveData");
    ASSERT_EQ(RunPacked(work / "demo", work, {.frames = 90, .step = 20, .input = input.string()}).status, 0);
    ASSERT_TRUE(zel::ReadWholeFile(dump.string(), vars));
    EXPECT_EQ(GlobalStr(vars, "name"), "Sora") << vars;
    EXPECT_EQ(GlobalInt(vars, "scene"), "2") << vars;
    // Two starts: the play count kept in the name=value file beside the game
    // is 2, and the name went in with it.
    EXPECT_EQ(GlobalInt(vars, "plays"), "2") << vars;
    std::string prefs;
    ASSERT_TRUE(zel::ReadWholeFile((work / "demo" / "save" / "prefs.txt").string(), prefs));
    EXPECT_EQ(prefs, "plays=2\r\nname=Sora\r\n");
    fs::remove_all(work);
}

// Auto mode turns the pages by itself, skip mode runs through them; either
// stops at the choice, which waits for the player.
TEST(DemoGame, AutoAndSkipModesReachTheChoiceWithoutAClick) {
    struct Case {
        const char* key;
        int frames;
    };
    // Auto mode gives each page the reading time of its characters.
    for (const Case c : {Case{"65", 1600}, Case{"83", 200}}) {
        SCOPED_TRACE(c.key);
        const fs::path work = FreshDemo(std::string("mode") + c.key);
        const fs::path input = work / "play.txt", dump = work / "dump.txt";
        ASSERT_TRUE(zel::AtomicWriteFile(input.string(), std::string("40 click 640 416\n110 key ") + c.key + "\n"));
        ASSERT_EQ(RunPacked(work / "demo", work, {.frames = c.frames, .step = 20, .input = input.string()}).status, 0);
        std::string vars;
        ASSERT_TRUE(zel::ReadWholeFile(dump.string(), vars));
        EXPECT_EQ(GlobalInt(vars, "scene"), "5") << vars;
        EXPECT_EQ(GlobalInt(vars, "choice"), "0") << vars;
        fs::remove_all(work);
    }
}

// Correlation of 0.3 s of sound at two times.
double Correlation(const std::vector<int16_t>& s, double t1, double t2) {
    const size_t a = size_t(t1 * 44100), b = size_t(t2 * 44100), n = size_t(0.3 * 44100);
    if (a + n > s.size() || b + n > s.size()) return -2;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) ma += s[a + i], mb += s[b + i];
    ma /= double(n), mb /= double(n);
    double num = 0, da = 0, db = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = s[a + i] - ma, y = s[b + i] - mb;
        num += x * y, da += x * x, db += y * y;
    }
    return da > 0 && db > 0 ? num / std::sqrt(da * db) : 0;
}

// The music's loop tag sends it back from 12 s to 2 s: past its first turn the
// sound repeats every ten seconds, to the sample.
TEST(DemoGame, MusicPlaysAndTurnsAtItsLoopPoint) {
    const fs::path work = FreshDemo("music");
    const fs::path wav = work / "out.wav";
    ASSERT_EQ(RunPacked(work / "demo", work, {.frames = 800, .step = 20, .audio = true}).status, 0);
    std::string bytes;
    ASSERT_TRUE(zel::ReadWholeFile(wav.string(), bytes));
    const std::vector<int16_t> left = WavLeftChannel(bytes);
    ASSERT_GE(left.size(), size_t(15.5 * 44100));  // 800 frames of 20 ms
    int peak = 0;
    for (size_t i = size_t(3 * 44100); i < size_t(5 * 44100); ++i) peak = std::max(peak, std::abs(int(left[i])));
    EXPECT_GT(peak, 2000);
    EXPECT_GT(Correlation(left, 4.0, 14.0), 0.99);
    EXPECT_LT(Correlation(left, 4.0, 5.0), 0.5);  // the phrase itself does not repeat every second
    fs::remove_all(work);
}

// The menu's entries are the layout's animation (system/Menu/entry.anim.txt):
// the one under the pointer glows (its picture tinted warm), the others show
// their pictures plain; quick load is locked (faint) until a quick save
// exists, and after F5 it is not.
TEST(DemoGame, MenuEntriesGlowUnderThePointerAndQuickLoadWaitsForAQuickSave) {
    const fs::path work = FreshDemo("menuglow");
    const fs::path input = work / "play.txt";
    const fs::path before = work / "before.png", after = work / "after.png";
    // New game, a name, the first line; the menu with the pointer on "load";
    // back; F5; the menu again.
    ASSERT_TRUE(zel::AtomicWriteFile(input.string(),
                                     "35 text Hikari\n40 click 640 416\n300 click 640 300\n"
                                     "380 move 1060 214\n380 down right\n381 up right\n"
                                     "410 key 27\n440 key 116\n480 down right\n481 up right\n"));
    ASSERT_EQ(
        RunPacked(
            work / "demo", work,
            {.frames = 500, .step = 20, .input = input.string(), .shots = {{400, "before.png"}, {499, "after.png"}}})
            .status,
        0);
    std::string a, b;
    ASSERT_TRUE(zel::ReadWholeFile(before.string(), a));
    ASSERT_TRUE(zel::ReadWholeFile(after.string(), b));
    const Picture menu = Decoded(a), again = Decoded(b);
    ASSERT_EQ(menu.width, 1280);
    ASSERT_EQ(again.width, 1280);
    // Entries are 58 pixels apart from "save" at y 130: compare each with
    // "save" (same picture frame, other caption) pixel by pixel.
    auto differs = [](const Picture& p, int y1, int y2) {
        int n = 0;
        for (int y = 0; y < 52; ++y)
            for (int x = 0; x < 280; ++x) n += Near(p.At(920 + x, y1 + y), p.At(920 + x, y2 + y), 6) ? 0 : 1;
        return n;
    };
    auto brightness = [](const Picture& p, int y0) {
        int64_t sum = 0;
        for (int y = 0; y < 52; ++y)
            for (int x = 0; x < 280; ++x) {
                const uint32_t c = p.At(920 + x, y0 + y);
                sum += (c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF);
            }
        return sum / (52 * 280);
    };
    // Hovered "load" (y 188) differs from "save" far beyond its caption and
    // is brighter than the plain "log" entry (y 362).
    EXPECT_GT(differs(menu, 130, 188), 6000);
    EXPECT_GT(brightness(menu, 188), brightness(menu, 362) + 10);
    // Locked "quick load" (y 304) is faint before the quick save and plain after.
    EXPECT_LT(brightness(menu, 304), brightness(menu, 362) - 100);
    EXPECT_GT(brightness(again, 304), brightness(again, 362) - 60);
    fs::remove_all(work);
}

// The menu's "config" entry opens the configuration: ten steps down on the
// music slider (heard at once: tests/games/configdialog measures it on a
// steady tone), four up on the text speed; "設定" keeps both, and
// config.txt holds them at exit. The message window's "vol"
// system button opens the configuration on its volume page.
TEST(DemoGame, TheMenuOpensTheConfigurationAndItsChangesLast) {
    const fs::path work = FreshDemo("config");
    const fs::path input = work / "play.txt";
    std::string play =
        "35 text Hikari\n40 click 640 416\n300 click 640 300\n"
        "380 move 1060 678\n380 down right\n381 up right\n400 click 1060 678\n"
        "440 key 34\n";  // the volume page
    for (int f = 444; f <= 462; f += 2) play += std::to_string(f) + " key 37\n";
    play += "470 key 34\n474 key 34\n";  // past the voice page to the message page
    for (int f = 478; f <= 484; f += 2) play += std::to_string(f) + " key 39\n";
    for (int f = 488; f <= 494; f += 2) play += std::to_string(f) + " key 40\n";
    play += "498 key 13\n520 click 578 542\n560 key 27\n";
    ASSERT_TRUE(zel::AtomicWriteFile(input.string(), play));
    const RunResult r = RunPacked(work / "demo", work,
                                  {.frames = 600,
                                   .step = 20,
                                   .input = input.string(),
                                   .shots = {{430, "system.png"}, {466, "volume.png"}, {540, "button.png"}}});
    ASSERT_EQ(r.status, 0) << r.err;
    // The dialog's face over the dimmed scene, on the page each way opened.
    auto face = [](const Picture& p) {
        int n = 0;
        for (int y = 200; y < 520; y += 8)
            for (int x = 360; x < 920; x += 8) n += Near(p.At(x, y), 0xE8E4DC, 2) ? 1 : 0;
        return n;
    };
    const Picture system = Decoded(r.pngs[0]), volume = Decoded(r.pngs[1]), button = Decoded(r.pngs[2]);
    ASSERT_EQ(system.width, 1280);
    EXPECT_GT(face(system), 800);
    EXPECT_GT(face(volume), 800);
    EXPECT_GT(face(button), 800);
    // The system button opened the volume page: the same page the menu's
    // dialog showed after Page Down, but with the music slider further left.
    EXPECT_NE(r.pngs[1], r.pngs[2]);
    std::string config;
    ASSERT_TRUE(zel::ReadWholeFile((work / "demo" / "GameData" / "System" / "config.txt").string(), config));
    for (const char* line : {"BGMVolume=135\r\n", "MessageSpeed=30\r\n"})
        EXPECT_NE(config.find(line), std::string::npos) << line << " not in\n" << config;
    fs::remove_all(work);
}

// A still title and a still load screen send nothing to the window
// (--rows-out: the rows each frame sent). The load screen drew its backdrop
// anew and sent all 720 rows every frame.
TEST(DemoGame, AStillTitleAndAStillLoadScreenSendNothing) {
    const fs::path work = FreshDemo("still");
    const fs::path input = work / "input.txt";
    std::ofstream(input) << "120 click 640 506\n";  // Load
    const fs::path rowsFile = work / "rows.txt";
    const RunResult r = RunPacked(
        work / "demo", work,
        {.frames = 300, .step = 25, .input = input.string(), .extra = "--rows-out '" + rowsFile.string() + "'"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text;
    ASSERT_TRUE(zel::ReadWholeFile(rowsFile.string(), text));
    std::istringstream in(text);
    long title = 0, opening = 0, open = 0;
    int frame = 0, frames = 0;
    long n = 0;
    while (in >> frame >> n) {
        ++frames;
        if (frame >= 80 && frame < 120) title += n;
        else if (frame >= 120 && frame < 180) opening += n;
        else if (frame >= 180) open += n;
    }
    EXPECT_EQ(frames, 300);
    EXPECT_EQ(title, 0);
    EXPECT_GT(opening, 0);
    EXPECT_EQ(open, 0);
}

}  // namespace
