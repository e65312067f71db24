// zel: runs a game. With --headless the same engine runs without a window or
// sound device, with a fixed frame step and scripted input, for automated
// play-throughs and the end-to-end tests.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/MessageLib.h"
#include "base/AtomicFile.h"
#include "base/ErrorLog.h"
#include "base/Sjis.h"
#include "platform/Clock.h"
#include "platform/DataFolders.h"
#include "platform/DesktopServices.h"
#include "platform/Devices.h"
#include "platform/Dialogs.h"
#include "platform/HeadlessDisplay.h"
#include "platform/PadInput.h"
#include "platform/QuitSignals.h"
#include "platform/SdlDisplay.h"
#include "platform/SdlInput.h"
#include "platform/SingleInstance.h"
#include "platform/SniTrayIcon.h"
#include "platform/Window.h"
#include "screens/KitDialogHost.h"
#include "screens/PadMenuLib.h"
#include "script/ZelVariableDump.h"
#include "shell/EngineFactory.h"
#include "shell/EngineScript.h"
#include "shell/GameLint.h"
#include "shell/InputRecorder.h"
#include "shell/InputScript.h"
#include "shell/MainWindow.h"
#include "shell/MissingData.h"
#include "shell/ScriptWatch.h"
#include "shell/SelfVoicing.h"
#include "shell/SystemConfigLib.h"
#include "shell/WindowDialogSurface.h"
#include "shell/uInputDevice.h"
#include "sound/SoundDevice.h"
#include "storage/GameStorage.h"
#include <CLI/CLI.hpp>

namespace fs = std::filesystem;
using namespace zel;

namespace {

// Makes an output path given on the command line absolute; false (with a
// message) when it cannot be. An empty path stays empty.
bool AbsoluteOutputPath(std::string& path, const char* what) {
    if (path.empty()) return true;
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    if (ec) {
        std::fprintf(stderr, "zel: bad %s path \"%s\"\n", what, path.c_str());
        return false;
    }
    path = full.string();
    return true;
}

struct Options {
    bool headless = false;
    int frames = -1;
    int step = 0;
    std::string input;
    std::vector<TInputEvent> inputEvents;
    std::vector<std::string> screenshots;
    std::vector<std::pair<int, std::string>> shots;  // frame, absolute path
    std::string dumpVars;
    std::string rowsOut;  // --rows-out: rows sent to the screen, frame by frame
    std::string audioOut;
    std::string record;               // --record: the player's input written here
    TSelfVoicing* voicing = nullptr;  // where finished pages go (--speak, --speech-out)
    std::string watch;                // --watch: the game's UTF-8 source folder
    bool trace = false;
    bool allowPlugins = false;
    std::string root;
    std::string writableRoot = ".";  // where settings, saves and the error log go
};

// The game root: the argument, else the folder of the executable when it
// holds a game, else the bundled demo game.
std::string ChooseRoot(const std::string& arg) {
    if (!arg.empty()) return arg;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && fs::is_directory(exe.parent_path() / "GameData", ec)) return exe.parent_path().string();
    // An installed engine: the demo installed beside it.
    if (const std::string share = InstalledDataFolder(); !share.empty() && fs::is_directory(share + "/demo", ec))
        return share + "/demo";
#ifdef ZEL_DEMO_DIR
    return ZEL_DEMO_DIR;
#else
    return exe.parent_path().string();
#endif
}

void PrintErrorList() {
    for (const auto& line : ErrorLines()) std::fprintf(stderr, "%s\n", SjisToUtf8(line).c_str());
}

// The display reports a failed switch to full screen through the message
// table, and keeps the settings' full-screen flag at what is really shown.
void WireDisplay(IDisplayDevice& display, IDialogHost& dialogs) {
    display.fullScreenError = [&dialogs] {
        dialogs.Message(Messages().Text("FullScreenError"), Messages().Text("OK"));
    };
    display.fullScreenChanged = [](bool full) { ActiveSettings().FullScreen = full ? 1 : 0; };
}

// The game pad's settings: the player's file in the writable folder, else
// the one the game folder holds, else the defaults; the pad plays them from
// the start, and the start-up dialog's pad window writes them back there.
void WirePad(TPlatform& platform, TPadInput& pad, const std::string& writableRoot) {
    platform.padSettingsFile = writableRoot + "/GameData/System/config_pad.txt";
    const std::string shipped = "GameData/System/config_pad.txt";
    pad.SetSettings(LoadPadSettingsFile(HostFileExists(platform.padSettingsFile) ? platform.padSettingsFile : shipped));
    platform.padSettings = [&pad](const TPadSettings& s) { pad.SetSettings(s); };
    // The stick moves the pointer for the time gone by just before the input is sampled.
    platform.input->beforeSample = [&pad, clock = platform.clock] { pad.Advance(clock->NowMs()); };
}

// Writes the screenshots asked for frame `frame`; false when one failed.
bool TakeScreenshots(const Options& o, int frame, const THeadlessDisplay& display) {
    bool ok = true;
    for (const auto& [at, path] : o.shots) {
        if (at != frame) continue;
        std::string err;
        if (!display.SaveScreenshot(path, &err)) {
            std::fprintf(stderr, "zel: cannot write the screenshot %s: %s\n", path.c_str(), err.c_str());
            ok = false;
        }
    }
    return ok;
}

// The engine's factory; with trace, every script prints each segment it
// dispatches, with its position, on standard output. fontsLoaded: see
// MakeEngineFactory.
// Whether the game's plug-ins may run: asked in the game window, never in a
// headless run; --allow-plugins allows them without asking.
TPluginPolicy g_pluginPolicy;

TEngineFactory Factory(bool trace, std::function<void(std::shared_ptr<TFontTable>)> fontsLoaded = {}) {
    TEngineFactory f = MakeEngineFactory(std::move(fontsLoaded), g_pluginPolicy);
    if (!trace) return f;
    f.makeParts = [makeParts = f.makeParts](IGameStorage& storage, const TPlatform& platform) {
        TZelSystemParts p = makeParts(storage, platform);
        p.makeScript = [make = p.makeScript](TZelSystem& sys, IEngineScript* parent) {
            std::unique_ptr<IEngineScript> s = make ? make(sys, parent) : nullptr;
            if (TZelScript* z = ScriptOf(s.get())) {
                const char* who = parent ? "system" : "game";
                z->SetTrace([who](std::string_view position, std::string_view segment) {
                    std::printf("%s\t%s\t%s\n", who, SjisToUtf8(position).c_str(), SjisToUtf8(segment).c_str());
                });
            }
            return s;
        };
        return p;
    };
    return f;
}

// Every variable of the system and global stores of the game script.
bool WriteVariableDump(TZelSystem* sys, const std::string& path) {
    std::string out;
    if (TZelScript* s = sys ? ScriptOf(sys->GameScript()) : nullptr) {
        DumpVariables(s->Calc().SystemStore(), 1, out);
        DumpVariables(s->Calc().GlobalStore(), 2, out);
    }
    std::string err;
    if (AtomicWriteFile(path, out, &err)) return true;
    std::fprintf(stderr, "zel: cannot write the variable dump %s: %s\n", path.c_str(), err.c_str());
    return false;
}

// What the mixer produced, as a 44.1 kHz s16 stereo WAV file written as the
// frames run (the sizes in its header are filled in at the end).
class TWavWriter {
public:
    explicit TWavWriter(const std::string& path) : path_(path), tmp_(path + ".part") {
        f_ = std::fopen(tmp_.c_str(), "wb");
        if (f_) std::fwrite(Header(0).data(), 1, 44, f_);
    }
    ~TWavWriter() {
        if (f_) std::fclose(f_);
    }
    bool Ok() const { return f_ != nullptr; }
    void Write(const int16_t* pcm, size_t frames) {
        if (f_ && std::fwrite(pcm, 4, frames, f_) != frames) failed_ = true;
        bytes_ += frames * 4;
    }
    bool Finish() {
        if (!f_) return false;
        const std::string h = Header(bytes_);
        const bool ok = !failed_ && std::fseek(f_, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, 44, f_) == 44;
        const bool closed = std::fclose(f_) == 0;
        f_ = nullptr;
        std::error_code ec;
        if (ok && closed) fs::rename(tmp_, path_, ec);
        if (!ok || !closed || ec) {
            std::fprintf(stderr, "zel: cannot write the sound file %s\n", path_.c_str());
            fs::remove(tmp_, ec);
            return false;
        }
        return true;
    }

private:
    static std::string Header(uint64_t bytes) {
        const auto data = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu - 36));
        std::string h;
        auto u32 = [&](uint32_t v) {
            for (int k = 0; k < 4; ++k) h += static_cast<char>(v >> (8 * k));
        };
        auto u16 = [&](uint16_t v) {
            h += static_cast<char>(v);
            h += static_cast<char>(v >> 8);
        };
        h += "RIFF";
        u32(36 + data);
        h += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(2);
        u32(44100);
        u32(176400);
        u16(4);
        u16(16);
        h += "data";
        u32(data);
        return h;
    }
    std::string path_, tmp_;
    std::FILE* f_ = nullptr;
    uint64_t bytes_ = 0;
    bool failed_ = false;
};

// Writes the recording of --record; false (said on standard error) when it cannot.
bool SaveRecording(const TInputRecorder& recorder, const std::string& path) {
    std::string err;
    if (recorder.Save(path, &err)) return true;
    std::fprintf(stderr, "zel: cannot write the recording %s: %s\n", path.c_str(), err.c_str());
    return false;
}

// The watch of --watch once the game script exists; none without the option.
std::unique_ptr<TScriptWatch> MakeWatch(const std::string& folder, TZelSystem* sys) {
    if (folder.empty() || !sys || !ScriptOf(sys->GameScript())) return nullptr;
    auto* storage = dynamic_cast<TGameStorage*>(sys->Storage());
    if (!storage) return nullptr;
    return std::make_unique<TScriptWatch>(folder, *storage);
}

int RunHeadless(const Options& o) {
    TFixedStepClock clock;
    THeadlessWindow window;
    TScriptedDialogHost dialogs(/*echo=*/true);
    THeadlessDisplay display;
    // No sound card: the mixer is pulled in step with the frame clock.
    TDDSD7 sound(nullptr);
    std::unique_ptr<TWavWriter> wav;
    if (!o.audioOut.empty()) {
        wav = std::make_unique<TWavWriter>(o.audioOut);
        if (!wav->Ok()) {
            std::fprintf(stderr, "zel: cannot create the sound file %s\n", o.audioOut.c_str());
            return 2;
        }
    }
    const uint64_t audioStart = clock.NowMs();
    uint64_t pulled = 0;
    std::vector<int16_t> pcm;
    auto pullAudio = [&] {
        const uint64_t due = (clock.NowMs() - audioStart) * 44100 / 1000;
        if (due <= pulled) return;
        pcm.resize(static_cast<size_t>(due - pulled) * 2);
        sound.Pull(pcm.data(), static_cast<size_t>(due - pulled));
        if (wav) wav->Write(pcm.data(), static_cast<size_t>(due - pulled));
        pulled = due;
    };
    WireDisplay(display, dialogs);
    TLiveInput live;
    TInputReplay replay(o.inputEvents);
    TPadInput pad(live);
    replay.pad = &pad;
    // Text the script commits is what the player types into the next text dialog.
    replay.onText = [&dialogs](const std::string& utf8) { dialogs.QueueText(utf8); };
    replay.onAnswer = [&dialogs](int32_t answer) { dialogs.QueueAnswer(answer); };
    // A clipboard of the run's own; a headless run opens nothing on the
    // desktop, it says what the player would have seen opened.
    TMemoryClipboard clipboard;
    auto wouldOpen = [](const std::string& target) {
        std::fprintf(stderr, "zel: would open %s\n", target.c_str());
        return true;
    };
    // --record writes what the replay delivers, in the same format.
    std::unique_ptr<TInputRecorder> recorder;
    std::unique_ptr<TRecordingDialogHost> recordingDialogs;
    if (!o.record.empty()) {
        recorder = std::make_unique<TInputRecorder>(live);
        recordingDialogs = std::make_unique<TRecordingDialogHost>(dialogs, *recorder);
    }
    IDialogHost* dialogHost = recordingDialogs ? static_cast<IDialogHost*>(recordingDialogs.get()) : &dialogs;
    TPlatform platform{&window,    &clock,    dialogHost, &display, &sound, &live,
                       &clipboard, wouldOpen, nullptr,    {},       {},     {}};
    if (o.voicing) platform.pagesFinished = [v = o.voicing](const std::string& page) { v->Page(page); };
    WirePad(platform, pad, o.writableRoot);
    TMainWindow main(platform, Factory(o.trace), ".");
    main.SetWritableRoot(o.writableRoot);
    // What a dialog answered ends there, as in a window: no click that was
    // down reaches the game after it.
    dialogs.onShown = [&main] {
        if (TZelSystem* sys = main.System()) sys->DialogClosed();
    };
    int ran = 0;
    bool shotsOk = true;
    bool dumpOk = true;
    try {
        main.Idle();  // start-up
        shotsOk &= TakeScreenshots(o, 0, display);
        std::string rows;  // --rows-out
        uint64_t rowsBefore = display.RowsShown();
        TZelSystem* sys = main.System();
        // Without --step a frame lasts as the frame limit says, which the
        // game may change while it runs.
        auto frameStep = [&o] { return o.step > 0 ? o.step : 1000 / std::max(ActiveSettings().FPSLimit, 10); };
        std::unique_ptr<TScriptWatch> watch = MakeWatch(o.watch, sys);
        live.clientWidth = ActiveSettings().ScreenWidth;
        live.clientHeight = ActiveSettings().ScreenHeight;
        while (ran < o.frames && !main.Closed()) {
            const int step = frameStep();
            if (sys) sys->SetFixedFrameStep(step);
            clock.Advance(static_cast<uint64_t>(step));
            if (recorder) {
                recorder->SetFrame(ran + 1);
                recorder->SetListening(true);
            }
            replay.Deliver(ran + 1, live);  // the input of the frame about to run
            if (recorder) recorder->SetListening(false);
            main.PumpEvents();
            if (!main.Idle()) break;
            pullAudio();
            if (watch) watch->Poll(*ScriptOf(sys->GameScript()));
            // A paused engine (minimized with MinimizeSystemStop) runs no
            // frame, and nothing restores a headless window: its ticks count
            // as the frames of the run, so the run still ends.
            if (sys && (sys->LastTickRanFrame() || !sys->Active())) {
                shotsOk &= TakeScreenshots(o, ++ran, display);
                if (!o.rowsOut.empty()) {
                    rows += std::to_string(ran) + ' ' + std::to_string(display.RowsShown() - rowsBefore) + '\n';
                    rowsBefore = display.RowsShown();
                }
            }
        }
        if (!o.dumpVars.empty()) dumpOk = WriteVariableDump(sys, o.dumpVars);
        if (!o.rowsOut.empty() && !AtomicWriteFile(o.rowsOut, rows)) {
            std::fprintf(stderr, "zel: cannot write the rows shown to %s\n", o.rowsOut.c_str());
            dumpOk = false;
        }
        main.Shutdown();
        if (recorder) dumpOk &= SaveRecording(*recorder, o.record);
        if (wav) dumpOk &= wav->Finish();
    } catch (const EFatalStartup&) {
        return 2;
    } catch (const EFatal&) {
        // Ended mid-run (its message went through the dialogs and the error list).
        PrintErrorList();
        return 1;
    }
    for (const auto& [at, path] : o.shots)
        if (at > ran) {
            std::fprintf(stderr, "zel: the game ended after frame %d; no screenshot %s\n", ran, path.c_str());
            shotsOk = false;
        }
    PrintErrorList();
    return ErrorLines().empty() && shotsOk && dumpOk ? 0 : 1;
}

// What the input asked of the system pointer: shown or hidden, moved.
void ApplyPointer(SDL_Window* window, TLiveInput& live, bool& shown) {
    if (live.cursorShown != shown) {
        SDL_ShowCursor(live.cursorShown ? SDL_ENABLE : SDL_DISABLE);
        shown = live.cursorShown;
    }
    if (live.warpPending) {
        live.warpPending = false;
        int wx = live.warpX, wy = live.warpY;
        // Game pixels to window pixels through the letterbox.
        if (SDL_Renderer* r = SDL_GetRenderer(window))
            SDL_RenderLogicalToWindow(r, static_cast<float>(live.warpX), static_cast<float>(live.warpY), &wx, &wy);
        SDL_WarpMouseInWindow(window, wx, wy);
    }
    // SDL reports the pointer in game pixels (the renderer's logical size).
    live.clientWidth = ActiveSettings().ScreenWidth;
    live.clientHeight = ActiveSettings().ScreenHeight;
}

int RunWindowed(bool trace, const std::string& writableRoot, TSingleInstance* instance, const std::string& record,
                TSelfVoicing* voicing, const std::string& watchFolder) {
    // SIGTERM, SIGINT and SIGHUP are ours (platform/QuitSignals.h): SDL
    // would turn them into a close request, which asks the player.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        TSdlDialogHost d;
        d.Message(Sj("ウィンドウを作成できません。"), Sj("ＯＫ"));
        std::fprintf(stderr, "zel: %s\n", SDL_GetError());
        return 2;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // no pads: mouse and keyboard only
    std::string err;
    auto window = TSdlWindow::Create(&err);
    if (!window) {
        std::fprintf(stderr, "zel: cannot create the window: %s\n", err.c_str());
        SDL_Quit();
        return 2;
    }
    TSystemClock clock;
    TSdlDisplay display(window->Handle());  // destroyed before the window
    // The dialogs are drawn in the game window once it shows the game and
    // the fonts exist; before that (and for a display that is lost) the
    // platform's message boxes stand in.
    TSdlDialogHost messageBoxes;
    TWindowDialogSurface surface(*window, display);
    TKitDialogHost dialogs(surface, nullptr, messageBoxes);
    WireDisplay(display, dialogs);
    TDDSD7 sound(MakeSdlAudioOutput());
    TLiveInput live;
    TSdlClipboard clipboard;
    // --record: the player's input as the window's events write it, and the
    // answers given in dialogs.
    std::unique_ptr<TInputRecorder> recorder;
    std::unique_ptr<TRecordingDialogHost> recordingDialogs;
    if (!record.empty()) {
        recorder = std::make_unique<TInputRecorder>(live);
        recordingDialogs = std::make_unique<TRecordingDialogHost>(dialogs, *recorder);
    }
    IDialogHost* dialogHost = recordingDialogs ? static_cast<IDialogHost*>(recordingDialogs.get()) : &dialogs;
    TPlatform platform;
    platform.window = window.get();
    platform.clock = &clock;
    platform.dialogs = dialogHost;
    platform.display = &display;
    platform.sound = &sound;
    platform.input = &live;
    platform.clipboard = &clipboard;
    platform.openWithDesktop = OpenWithDesktop;
    if (voicing) platform.pagesFinished = [voicing](const std::string& page) { voicing->Page(page); };
    // The notification-area icon, where the desktop has a session bus.
    std::unique_ptr<TSniTrayIcon> tray;
    if (SessionBusAvailable()) {
        tray = std::make_unique<TSniTrayIcon>();
        platform.tray = tray.get();
    }
    int status = 0;
    {
        TSdlInputMapper mapper(live);
        WirePad(platform, mapper.Pad(), writableRoot);
        window->rawEvents = [&mapper](const SDL_Event& e) { mapper.Apply(e); };
        surface.passOn = window->rawEvents;
        bool cursorShown = true;
        auto fontsLoaded = [&surface, &dialogs](std::shared_ptr<TFontTable> fonts) {
            dialogs.SetFonts(fonts.get());
            // Text that reads at the game's own size: 22 pixels on a 720-line screen.
            dialogs.SetCell(std::clamp(ActiveSettings().ScreenHeight / 32, 14, 32));
            surface.SetFonts(std::move(fonts));
        };
        TMainWindow main(platform, Factory(trace, fontsLoaded), ".");
        main.SetWritableRoot(writableRoot);
        // What the player did in a dialog ends there: no key stays down, no
        // click reaches the game, and the dialog's time is no frame time.
        surface.finished = [&mapper, &main] {
            mapper.ReleaseAll();
            if (TZelSystem* sys = main.System()) sys->DialogClosed();
        };
        std::unique_ptr<TScriptWatch> watch;
        try {
            while (!main.Closed()) {
                if (instance && instance->TakeRaiseRequest()) {
                    std::fprintf(stderr, "zel: the game was started again; its window is raised\n");
                    main.RaiseWindow();
                }
                // A call that only sleeps till the next frame gathers no
                // events: the one after the sleep takes everything that came
                // meanwhile, before the frame reads it.
                TZelSystem* sys = main.System();
                // A recording counts frames: replayed at the game's frame
                // step, every frame must have been one.
                if (sys && recorder) sys->SetStillPacing(false);
                if (!sys || sys->MsToNextFrame() < 0) {
                    if (recorder) recorder->SetListening(true);
                    main.PumpEvents();
                    if (recorder) recorder->SetListening(false);
                }
                if (!main.Idle()) break;
                if (!watch) watch = MakeWatch(watchFolder, main.System());
                if (watch) watch->Poll(*ScriptOf(main.System()->GameScript()));
                // Events pumped from now on belong to the next frame that runs.
                if (TZelSystem* sys = main.System(); recorder && sys && sys->LastTickRanFrame())
                    recorder->SetFrame(recorder->Frame() + 1);
                ApplyPointer(window->Handle(), live, cursorShown);
            }
            main.Shutdown();
        } catch (const EFatalStartup&) {
            status = 2;
        } catch (const EFatal&) {
            status = 1;
        }
        if (recorder && !SaveRecording(*recorder, record) && status == 0) status = 1;
        live.beforeSample = nullptr;
        window->rawEvents = nullptr;
        surface.passOn = nullptr;
        surface.finished = nullptr;
    }
    // The engine is gone: what is left to say goes to message boxes.
    surface.SetFonts(nullptr);
    dialogs.SetFonts(nullptr);
    window.reset();
    sound.CloseOutput();  // before SDL's audio goes with SDL_Quit
    SDL_Quit();
    return status;
}

}  // namespace

// "FRAME:FILE.png": the frame count after which the shot is taken (0 =
// right after start-up) and the file, made absolute before the game root
// becomes the working directory.
bool ParseScreenshots(Options& o) {
    for (const std::string& arg : o.screenshots) {
        const size_t colon = arg.find(':');
        const std::string frame = arg.substr(0, colon);
        if (colon == std::string::npos || colon + 1 >= arg.size() || frame.empty() || frame.size() > 9 ||
            frame.find_first_not_of("0123456789") != std::string::npos) {
            std::fprintf(stderr, "zel: --screenshot wants FRAME:FILE.png, not \"%s\"\n", arg.c_str());
            return false;
        }
        const int at = std::stoi(frame);
        if (at > o.frames) {
            std::fprintf(stderr, "zel: --screenshot frame %d is after the last frame (%d)\n", at, o.frames);
            return false;
        }
        std::error_code ec;
        const fs::path path = fs::absolute(arg.substr(colon + 1), ec);
        if (ec) {
            std::fprintf(stderr, "zel: bad screenshot path \"%s\"\n", arg.c_str() + colon + 1);
            return false;
        }
        o.shots.emplace_back(at, path.string());
    }
    return true;
}

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"zel: runs a visual-novel game folder"};
    app.add_flag("--headless", o.headless, "no window and no sound device; fixed frame step");
    app.add_option("--frames", o.frames, "headless: number of frames to run")->check(CLI::Range(0, INT_MAX));
    app.add_option("--step", o.step, "headless: milliseconds per frame (default 1000 / FPSLimit)")
        ->check(CLI::Range(1, 60000));
    app.add_option("--input", o.input, "headless: input script (FRAME KIND ARGS lines)");
    app.add_option("--screenshot", o.screenshots, "headless: FRAME:FILE.png, the presented frame as PNG")
        ->allow_extra_args(false);  // one value per --screenshot, so GAME_ROOT stays positional
    app.add_option("--dump-vars", o.dumpVars, "headless: write every system and global variable at exit");
    app.add_option("--rows-out", o.rowsOut,
                   "headless: write FRAME ROWS lines, the rows each frame sent to the screen (a still one sends 0)");
    bool speak = false;
    std::string speechOut;
    app.add_flag("--speak", speak, "read each finished message page aloud (speech-dispatcher)");
    app.add_option("--speech-out", speechOut, "write each finished message page to FILE, one a line (UTF-8)");
    int textScale = 0;
    app.add_option("--text-scale", textScale, "text of the message windows at PERCENT (75 to 200) for this run")
        ->check(CLI::Range(kMinTextScale, kMaxTextScale));
    app.add_option("--watch", o.watch,
                   "read a script again when it changes in SRC, the UTF-8 folder the game is packed from")
        ->check(CLI::ExistingDirectory);
    app.add_option("--record", o.record, "write the player's input to FILE in the --input format");
    app.add_option("--audio-out", o.audioOut, "headless: write what the mixer produced as a 44.1 kHz WAV file");
    app.add_flag("--trace", o.trace, "print every dispatched segment with its position");
    app.add_flag("--allow-plugins", o.allowPlugins, "run the game's plug-ins (DLL/*.so) without asking");
    std::string lint;
    app.add_option("--lint", lint, "check every script of the game folder GAME without running it; exit 1 on errors");
    app.add_option("GAME_ROOT", o.root, "the game folder (holding GameData)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (!lint.empty()) return LintGame(lint, stdout, stderr);
    ActiveSettings().TextScaleOverride = textScale;
    // Self-voicing: aloud in the window (headless runs never speak), and to a file.
    TSelfVoicing voicing;
    voicing.SetSpeakAloud(speak && !o.headless);
    if (!speechOut.empty()) {
        std::error_code ec;
        const fs::path path = fs::absolute(speechOut, ec);
        std::string err;
        if (ec || !voicing.WriteTo(path.string(), &err)) {
            std::fprintf(stderr, "zel: cannot write the spoken pages to %s\n", speechOut.c_str());
            return 2;
        }
    }
    o.voicing = &voicing;
    if (!o.headless && (o.frames >= 0 || o.step || !o.input.empty() || !o.screenshots.empty() || !o.dumpVars.empty() ||
                        !o.audioOut.empty() || !o.rowsOut.empty())) {
        std::fprintf(stderr,
                     "zel: --frames, --step, --input, --screenshot, --dump-vars, --rows-out and --audio-out "
                     "need --headless\n");
        return 2;
    }
    if (o.headless && o.frames < 0) {
        std::fprintf(stderr, "zel: --headless needs --frames N\n");
        return 2;
    }
    if (!ParseScreenshots(o)) return 2;
    if (!o.input.empty()) {
        // Read and checked whole before the game root becomes the working directory.
        std::string text, err;
        if (!ReadWholeFile(o.input, text)) {
            std::fprintf(stderr, "zel: cannot read the input script %s\n", o.input.c_str());
            return 2;
        }
        if (!ParseInputScript(text, o.inputEvents, err)) {
            std::fprintf(stderr, "zel: %s: %s\n", o.input.c_str(), err.c_str());
            return 2;
        }
    }
    // Output paths are relative to where zel was started, not to the game root.
    if (!AbsoluteOutputPath(o.dumpVars, "variable dump") || !AbsoluteOutputPath(o.rowsOut, "rows")) return 2;
    if (!o.watch.empty()) {
        std::error_code ec;
        o.watch = fs::absolute(o.watch, ec).string();
    }
    if (!AbsoluteOutputPath(o.record, "recording") || !AbsoluteOutputPath(o.audioOut, "sound file")) return 2;
    const std::string root = ChooseRoot(o.root);
    if (::chdir(root.c_str()) != 0) {
        // A missing folder is a game without data: the engine's own message says so.
        TScriptedDialogHost echo(true);
        TSdlDialogHost sdl;
        IDialogHost& d = o.headless ? static_cast<IDialogHost&>(echo) : sdl;
        d.Message(Sj("起動に必要なデータがみつからないため起動できません。"), Sj("ＯＫ"));
        PrintMissingDataDetails(root);
        return 2;
    }
    // One copy of a game at a time: a second one asks the first to come to
    // the front and ends quietly, before it says or writes anything. Headless
    // runs (many at once in the tests, an author's automated play-throughs)
    // never take the guard.
    std::unique_ptr<TSingleInstance> instance;
    if (!o.headless) {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        const auto guard = TSingleInstance::Acquire(
            InstanceLockFolder(), InstanceLockName(ec ? std::string(argv[0]) : exe.string(), "."), instance);
        if (guard == TSingleInstance::Result::AnotherRuns) return 0;
    }
    // A game folder the player cannot write to keeps its settings, saves and
    // error log in the data folder named after it; so does a game installed
    // with the engine, which is no place for a player's files.
    TDataFolderEnvironment dataEnv = ProcessDataFolderEnvironment();
    const bool installed = IsInstalledGame(".");
    if (installed) dataEnv.writable = [](const std::string&) { return false; };
    o.writableRoot = WritableRootFor(".", dataEnv);
    if (o.writableRoot.empty()) {
        std::fprintf(stderr,
                     "zel: the game folder is read-only and there is no data folder to write to; "
                     "settings and saves stay in the game folder and may not be kept\n");
        o.writableRoot = ".";
    } else if (o.writableRoot != "." && !installed) {
        std::fprintf(stderr, "zel: the game folder is read-only; settings and saves go to %s\n",
                     o.writableRoot.c_str());
    }
    SetErrorLogFolder(o.writableRoot);
    CatchQuitSignals();
    g_pluginPolicy.allowAll = o.allowPlugins;
    g_pluginPolicy.mayAsk = !o.headless;
    if (o.headless) return RunHeadless(o);
    return RunWindowed(o.trace, o.writableRoot, instance.get(), o.record, o.voicing, o.watch);
}
