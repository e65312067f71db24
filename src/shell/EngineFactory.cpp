#include "shell/EngineFactory.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/MemStream.h"
#include "base/MiscMath.h"
#include "base/Sjis.h"
#include "ext/uBregExpLib.h"
#include "ext/uDllSystemInfo.h"
#include "graphics/ARGB8888Lib.h"
#include "platform/Dialogs.h"
#include "platform/SystemFacts.h"
#include "platform/SystemFonts.h"
#include "records/ZelSaveData.h"
#include "scriptdata/InputCommands.h"
#include "scriptdata/SystemCommands.h"
#include "scriptdata/UtilityCommands.h"
#include "scriptdata/uZelObjectManager.h"
#include "shell/BacklogHost.h"
#include "shell/ConfigScreen.h"
#include "shell/EngineFonts.h"
#include "shell/EngineMovie.h"
#include "shell/EnginePlugins.h"
#include "shell/EngineScript.h"
#include "shell/EngineSound.h"
#include "shell/InputEvents.h"
#include "shell/MenuScreen.h"
#include "shell/SaveLoadScreen.h"
#include "shell/ScreenHost.h"
#include "shell/StartupDialog.h"
#include "shell/SystemConfigLib.h"
#include "shell/uInputDevice.h"
#include "shell/uZelSystemKey.h"
#include "sound/SoundDevice.h"
#include "storage/GameStorage.h"

namespace zel {

namespace {

void LoadTables(IGameFiles& files) {
    if (auto s = files.OpenGameFile("system\\etc\\RandomTable.dat")) LoadRandomTable(s->View());
    if (auto s = files.OpenGameFile("system\\voice\\voicedata.dat")) LoadActorTable(ActiveSettings(), s->View());
    if (auto s = files.OpenGameFile("system\\font\\fontdata.dat"))
        LoadFontTable(ActiveSettings(), s->View(), JapaneseFontFamilies());
}

// The input words ("inp") over the engine's TInput.
class TInputWords final : public IInputWordsHost {
public:
    explicit TInputWords(TInput& input) : in_(input) {}
    bool Test(uint32_t code) const override { return in_.Test(code); }
    std::vector<std::string> ActiveCodes(uint32_t question) const override { return in_.ActiveCodes(question); }
    int32_t PointerX() const override { return in_.PointerX(); }
    int32_t PointerY() const override { return in_.PointerY(); }
    int32_t WheelDelta() const override { return in_.WheelDelta(); }
    void MovePointer(int32_t x, int32_t y) override { in_.MovePointer(x, y); }
    void SetCursorVisible(bool on) override { in_.SetCursorVisible(on); }
    void SetCursorHideDelay(int32_t ms) override { in_.SetCursorHideDelay(ms); }
    void Inject(uint32_t code) override { in_.Inject(code); }
    int32_t ScreenWidth() const override { return ActiveSettings().ScreenWidth; }
    int32_t ScreenHeight() const override { return ActiveSettings().ScreenHeight; }

private:
    TInput& in_;
};

// The run's system keys and input services over the engine's one TInput
// (owned by the engine system object). The game's keys are the run's (its
// saves hold them, the screens read them); the system script binds its own,
// so a system script that starts or ends (each resets it) leaves the game's
// keys as they were: a game that lost its click binding to its menu's
// script would wait for ever.
struct TRunInput {
    explicit TRunInput(TInput& input)
        : keys(&input), events(input, keys), systemKeys(&input), systemEvents(input, systemKeys), words(input) {}
    TZelSystemKey keys;
    TScriptInputEvents events;
    TZelSystemKey systemKeys;
    TScriptInputEvents systemEvents;
    TInputWords words;
};

// The game script and the system script read their files through the game
// storage and share one regular-expression matcher, the game's optional
// line-rewriting plug-in and its object classes, as far as the player allowed
// the game's plug-ins (the working directory is the game root).
std::function<std::unique_ptr<IEngineScript>(TZelSystem&, IEngineScript*)> MakeScriptFactory(
    IGameStorage& storage, const TPlatform& platform, std::shared_ptr<TRunInput> input, TEngineSound* sound,
    std::shared_ptr<TEngineFonts> fonts, std::shared_ptr<TEnginePlugins> plugins, TZelDirectShowPlayer* movie) {
    IDisplayDevice* display = platform.display;
    IDialogHost* dialogs = platform.dialogs;
    auto regexp = std::make_shared<TBRegExp>();
    // The utility, clipboard, extension-hook and network words.
    TUtilityServices utilities;
    utilities.clipboard = platform.clipboard;
    utilities.dialogs = dialogs;
    utilities.files = &storage;
    utilities.open = platform.openWithDesktop;
    utilities.systemInfo = [](std::string_view query) { return SystemInformation().Query(query); };
    if (auto* packs = dynamic_cast<TGameStorage*>(&storage))
        utilities.packOpen = [packs](int32_t n) { return packs->IsPackLoaded(n); };
    return [&storage, regexp, plugins, display, dialogs, input, sound, fonts, utilities, movie,
            pages = platform.pagesFinished](TZelSystem& sys, IEngineScript* parent) -> std::unique_ptr<IEngineScript> {
        // The save folder is made at the game script's set-up; without it
        // (a file of that name too) there is no game script, and the engine
        // does not start.
        struct stat st {};
        if (!parent && ((::mkdir(sys.SaveFolder().c_str(), 0755) != 0 && errno != EEXIST) ||
                        ::stat(sys.SaveFolder().c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
            const TMessageTable& m = Messages();
            if (dialogs) dialogs->Message(m.Text("SaveDirectoryERROR"), m.Text("OK"));
            std::fprintf(stderr, "zel: cannot make the save folder %s\n", sys.SaveFolder().c_str());
            return nullptr;
        }
        auto script =
            std::make_unique<TEngineScript>(storage, regexp.get(), plugins->Rewriter(),
                                            dynamic_cast<TEngineScript*>(parent), display, dialogs, sys.SaveFolder());
        if (input) {
            TScriptInputEvents& events = parent ? input->systemEvents : input->events;
            TScriptServices services = script->Script().Services();
            services.input = &events;
            services.events = &events;
            script->Script().SetServices(services);
            RegisterSystemCommands(script->Script().Objects().Handlers(), &events);
            // The keys a game binds are part of its saves (the system script's are not saved).
            if (!parent) script->AttachSystemKeys(input->keys);
        }
        if (sound) script->AttachSound(*sound);
        if (fonts) script->AttachFonts(fonts->slots);
        script->AttachPageListener(pages);
        if (movie) script->AttachMoviePlayer(*movie);
        if (auto* objects = dynamic_cast<TZelObjectManager*>(&script->Script().Objects())) plugins->Attach(*objects);
        if (auto* objects = dynamic_cast<TZelObjectManager*>(&script->Script().Objects())) {
            RegisterUtilityCommands(*objects, utilities);
            RegisterInputCommands(*objects, input ? &input->words : nullptr);
        }
        return script;
    };
}

// The display and sound as the system information reports them: the
// desktop's mode in a window; without one (a headless run) the game's screen.
void AttachSystemInformation() {
    SystemInformation().SetDevices(
        [] {
            TDisplayFacts f;
            TDisplayMode m;
            f.Known = true;
            if (CurrentDisplayMode(m)) {
                f.Name = m.name;
                f.Width = m.width;
                f.Height = m.height;
                f.Color = m.bitsPerPixel;
                f.Refresh = m.refresh;
            } else {
                f.Name = "headless";
                f.Width = ActiveSettings().ScreenWidth;
                f.Height = ActiveSettings().ScreenHeight;
                f.Color = 32;
            }
            return f;
        },
        [] { return CurrentAudioDriver(); });
}

// Decides on the game's plug-ins and loads them; a plug-in that is allowed
// but cannot be loaded stops the start-up with its message.
std::shared_ptr<TEnginePlugins> StartPlugins(const TPluginPolicy& policy, IDialogHost* dialogs) {
    auto plugins = std::make_shared<TEnginePlugins>();
    try {
        plugins->Start(policy, dialogs, ".");
    } catch (const EScriptObjectDLLError& e) {
        if (dialogs) dialogs->Message(e.what(), Messages().Text("OK"));
        throw EFatalStartup(SjisToUtf8(e.what()));
    }
    return plugins;
}

}  // namespace

TEngineFactory MakeEngineFactory(std::function<void(std::shared_ptr<TFontTable>)> fontsLoaded, TPluginPolicy plugins) {
    TEngineFactory f;
    f.makeStorage = []() -> std::unique_ptr<IGameStorage> { return std::make_unique<TGameStorage>("."); };
    f.startupDialog = [](const TPlatform& platform, IGameStorage& storage) {
        return RunStartupMenu(platform, storage);
    };
    f.makeParts = [fontsLoaded = std::move(fontsLoaded), plugins](IGameStorage& storage, const TPlatform& platform) {
        TZelSystemParts p;
        AttachSystemInformation();
        auto gamePlugins = StartPlugins(plugins, platform.dialogs);
        // The font slots are filled once the settings' font table is read.
        auto fonts = std::make_shared<TEngineFonts>();
        p.loadTables = [fonts, fontsLoaded](IGameFiles& files) {
            LoadTables(files);
            ApplyFontSettings(ActiveSettings(), fonts->slots, files);
            if (fontsLoaded) fontsLoaded(std::shared_ptr<TFontTable>(fonts, &fonts->slots));
        };
        p.applySettings = [fonts](IGameFiles& files) { ApplyFontSettings(ActiveSettings(), fonts->slots, files); };
        p.paintErrorScreen = [fonts, display = platform.display](const std::vector<std::string>& lines) {
            if (display) fonts->PaintErrorScreen(*display, lines);
        };
        std::shared_ptr<TRunInput> input;
        if (platform.input && platform.clock) {
            auto device = std::make_unique<TInput>(*platform.input, *platform.clock);
            input = std::make_shared<TRunInput>(*device);
            p.input = std::move(device);
        }
        // The one sound of the engine over the device: the engine system object
        // owns it, both scripts play through it and their waits watch it.
        TEngineSound* sound = nullptr;
        if (auto* device = dynamic_cast<TDDSD7*>(platform.sound); device && platform.clock) {
            auto s = std::make_unique<TEngineSound>(*device, storage, *platform.clock,
                                                    static_cast<size_t>(std::max(ActiveSettings().StreamLength, 4096)));
            sound = s.get();
            p.sound = std::move(s);
        }
        // The one video player: the "show" words of both scripts drive it.
        auto movie = std::make_unique<TEngineMovie>(platform);
        TZelDirectShowPlayer* player = &movie->Player();
        p.movie = std::move(movie);
        p.makeScript = MakeScriptFactory(storage, platform, input, sound, fonts, gamePlugins, player);
        TScreenHostParts screenParts;
        screenParts.settings = &ActiveSettings();
        screenParts.messages = &Messages();
        screenParts.input = dynamic_cast<TInput*>(p.input.get());
        screenParts.keys = input ? &input->keys : nullptr;
        screenParts.fonts = &fonts->slots;
        if (sound) {
            auto screenSound = std::make_shared<TEngineAnimationSound>();
            screenSound->Attach(&sound->Sound());
            screenParts.sound = std::move(screenSound);
        }
        AttachScreens(p, storage, screenParts, platform.dialogs);
        AttachSaveLoadScreen(p, storage, screenParts, platform.dialogs);
        AttachLogScreen(p, storage, dynamic_cast<TInput*>(p.input.get()), sound, &fonts->slots);
        TConfigScreenParts configParts;
        configParts.files = &storage;
        configParts.display = platform.display;
        configParts.input = dynamic_cast<TInput*>(p.input.get());
        configParts.dialogs = platform.dialogs;
        configParts.fonts = &fonts->slots;
        configParts.clipboard = platform.clipboard;
        AttachConfigScreen(p, std::move(configParts));
        // The save screens show a save's stored thumbnail, itself a BMP file image.
        p.saveThumbnailBmp = [](const std::string& path) -> std::optional<std::string> {
            TZelSaveData d(RecordKey(ActiveSettings().CodeKey));
            if (!d.ReadFile(path, true, false) || d.ThumbnailBmp().empty()) return std::nullopt;
            return d.ThumbnailBmp();
        };
        return p;
    };
    return f;
}

}  // namespace zel
