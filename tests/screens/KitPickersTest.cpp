#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "KitEvents.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/FreeTypeRasterizer.h"
#include "platform/PngWriter.h"
#include "screens/KitDialogHost.h"
#include "screens/KitPickers.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

using kittest::Key;
using kittest::Mouse;
using kittest::Text;
// A click: down and up at the centre of r.
IKitModal::Step Click(IKitModal& d, const TRect& r) {
    const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    d.Handle(Mouse(TKitEvent::Down, x, y));
    return d.Handle(Mouse(TKitEvent::Up, x, y));
}

struct TTempFolder {
    fs::path dir = fs::temp_directory_path() / ("zel_kitpickers_" + std::to_string(::getpid()));
    TTempFolder() {
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        fs::create_directories(dir / "Album");
        for (const char* name : {"a.txt", "b.png", "sub/c.txt"}) std::ofstream(dir / name) << "x";
    }
    ~TTempFolder() { fs::remove_all(dir); }
    std::string Home() const { return fs::canonical(dir).string(); }
};

std::string ScriptPath(std::string host) {
    for (char& c : host)
        if (c == '/') c = '\\';
    return host;
}

TEST(KitColourPicker, KeysMoveTheSlidersAndEnterAccepts) {
    TKitPainter painter(nullptr);
    TKitColourPicker d(0xFF102030u, "", painter);  // alpha ignored
    EXPECT_EQ(d.Colour(), 0x102030u);
    d.Handle(Key(kitkey::Right));
    d.Handle(Key(kitkey::Right));  // red 0x12
    d.Handle(Key(kitkey::Tab));
    d.Handle(Key(kitkey::End));  // green 0xFF
    d.Handle(Key(kitkey::Down));
    d.Handle(Key(kitkey::PageDown));  // blue 0x20
    d.Handle(Key(kitkey::Left));      // blue 0x1F
    EXPECT_EQ(d.Colour(), 0x12FF1Fu);
    d.Handle(Key(kitkey::Home));
    d.Handle(Key(kitkey::Left));  // stays at 0
    EXPECT_EQ(d.Colour(), 0x12FF00u);
    EXPECT_EQ(d.Handle(Key(kitkey::Enter)), IKitModal::Step::Done);
    EXPECT_EQ(d.Result(), 1);

    TKitColourPicker cancelled(0x102030u, "", painter);
    cancelled.Handle(Key(kitkey::Right));
    EXPECT_EQ(cancelled.Handle(Key(kitkey::Esc)), IKitModal::Step::Done);
    EXPECT_EQ(cancelled.Result(), 0);
    // Arrows a slider does not take move the focus: Up from the top to the
    // cancel button, Left to OK.
    TKitColourPicker pad(0, "", painter);
    pad.Handle(Key(kitkey::Up));
    EXPECT_EQ(pad.Focus(), 4);
    pad.Handle(Key(kitkey::Left));
    EXPECT_EQ(pad.Focus(), 3);
    pad.Handle(Key(kitkey::Down));
    EXPECT_EQ(pad.Focus(), 4);
    // Tab to the cancel button, then Space presses it.
    TKitColourPicker tabbed(0, "", painter);
    for (int i = 0; i < 4; ++i) tabbed.Handle(Key(kitkey::Tab));
    EXPECT_EQ(tabbed.Focus(), 4);
    EXPECT_EQ(tabbed.Handle(Key(kitkey::Space)), IKitModal::Step::Done);
    EXPECT_EQ(tabbed.Result(), 0);
}

TEST(KitColourPicker, TheMouseDragsASliderAndClicksOk) {
    TKitPainter painter(nullptr);
    TKitColourPicker d(0x808080u, "", painter);
    d.Layout(640, 480);
    const TRect red = d.Slider(0).rect;
    const int32_t y = (red.top + red.bottom) / 2;
    d.Handle(Mouse(TKitEvent::Down, red.left, y));
    EXPECT_EQ(d.Colour(), 0x008080u);
    d.Handle(Mouse(TKitEvent::Move, red.right + 50, y));  // past the end: the top
    d.Handle(Mouse(TKitEvent::Up, red.right + 50, y));
    EXPECT_EQ(d.Colour(), 0xFF8080u);
    d.Handle(Mouse(TKitEvent::Move, red.left, y));  // the drag is over
    EXPECT_EQ(d.Colour(), 0xFF8080u);
    // A press on the button that is let go elsewhere does nothing.
    const TRect ok = d.Buttons()[0].rect;
    d.Handle(Mouse(TKitEvent::Down, ok.left + 2, ok.top + 2));
    EXPECT_EQ(d.Handle(Mouse(TKitEvent::Up, 0, 0)), IKitModal::Step::Running);
    EXPECT_EQ(Click(d, ok), IKitModal::Step::Done);
    EXPECT_EQ(d.Result(), 1);
}

// The picker in the window, written as a PNG beside the test program: the
// swatch shows the colour, the hexadecimal text under it.
TEST(KitColourPicker, ScreenshotShowsTheSwatchInTheColour) {
    TFreeTypeRasterizer raster;
    TFontTable fonts(raster);
    TKitPainter painter(&fonts);
    TKitColourPicker d(0x3080C0u, Sj("色の設定"), painter);
    TARGB8888 backdrop, frame;
    backdrop.NewImage(640, 480, 0xFF336699u);
    d.Layout(640, 480);
    ComposeDialogFrame(backdrop, d, frame);
    const fs::path dir = fs::path(ZEL_BINARY_DIR) / "test-output" / "dialogs";
    fs::create_directories(dir);
    ASSERT_TRUE(
        WritePngFile((dir / "colour.png").string(), frame.Row(0), 640, 480, static_cast<ptrdiff_t>(640) * 4, true));
    const TRect s = d.Swatch();
    EXPECT_EQ(frame.Pixel(s.left, s.top), kitcolour::Border);
    EXPECT_EQ(frame.Pixel((s.left + s.right) / 2, (s.top + s.bottom) / 2), 0xFF3080C0u);
    // Each slider's knob stands where its value puts it along the track.
    for (int i = 0; i < 3; ++i) {
        const TKitSlider& k = d.Slider(i);
        const int32_t x = k.rect.left + 6 + k.position * (k.rect.Width() - 12) / 255;
        EXPECT_EQ(frame.Pixel(x, k.rect.top + 4), kitcolour::Button) << i;
    }
    EXPECT_EQ(frame.Pixel(2, 2) & 0xFFFFFF, 0x19324Bu);
}

// The file and font dialogs in the window, written as PNGs beside the test
// program: the selected row stands out in the focus colour.
TEST(KitPickers, ScreenshotsOfTheFileAndFontDialogs) {
    TTempFolder t;
    TFreeTypeRasterizer raster;
    TFontTable fonts(raster);
    TKitPainter painter(&fonts);
    TFileRequest r;
    r.save = true;
    r.filter = Sj("テキスト|*.txt|すべて|*.*");
    r.file = "memo";
    TKitFileDialog file(r, t.dir.string(), "Game", painter);
    TFontRequest f;
    f.arguments = {Sj("フォント"), "", "", "IPAMincho", "24", "1", "0"};
    TKitFontDialog font(f, {"IPAGothic", "IPAMincho"}, "Game", painter);
    file.Layout(640, 480);
    file.Handle(Key(kitkey::Tab));
    file.Handle(Key(kitkey::Down));
    font.Layout(640, 480);
    const fs::path dir = fs::path(ZEL_BINARY_DIR) / "test-output" / "dialogs";
    fs::create_directories(dir);
    const std::pair<const char*, IKitModal*> shots[] = {{"file.png", &file}, {"font.png", &font}};
    const TRect rows[] = {file.Entries().RowRect(file.Entries().selected, painter),
                          font.Families().RowRect(font.Families().selected, painter)};
    for (size_t i = 0; i < 2; ++i) {
        TARGB8888 backdrop, frame;
        backdrop.NewImage(640, 480, 0xFF336699u);
        ComposeDialogFrame(backdrop, *shots[i].second, frame);
        ASSERT_TRUE(WritePngFile((dir / shots[i].first).string(), frame.Row(0), 640, 480,
                                 static_cast<ptrdiff_t>(640) * 4, true));
        EXPECT_EQ(frame.Pixel(rows[i].left + 1, rows[i].top + 1), kitcolour::Focus) << shots[i].first;
    }
    EXPECT_EQ(font.Families().selected, 1);
}

TEST(KitFileDialog, ListsFoldersFirstThenTheFilesTheFilterMatches) {
    TTempFolder t;
    TKitPainter painter(nullptr);
    TFileRequest r;
    r.filter = "Text|*.txt|All|*.*";
    TKitFileDialog d(r, t.dir.string(), "Game", painter);
    d.Layout(640, 480);
    EXPECT_EQ(d.Folder(), t.Home());
    EXPECT_EQ(d.Entries().rows, (std::vector<std::string>{"[..]", "[Album]", "[sub]", "a.txt"}));
    EXPECT_EQ(d.Entries().selected, -1);  // nothing chosen until the player does
    // The second filter, by key and by a press on its right half.
    d.Handle(Key(kitkey::Tab));
    d.Handle(Key(kitkey::Tab));
    d.Handle(Key(kitkey::Right));
    EXPECT_EQ(d.Entries().rows, (std::vector<std::string>{"[..]", "[Album]", "[sub]", "a.txt", "b.png"}));
    d.Handle(Key(kitkey::Left));
    EXPECT_EQ(d.Entries().rows.size(), 4u);
    const TRect f = d.Filter().rect;
    d.Handle(Mouse(TKitEvent::Down, f.right - 4, (f.top + f.bottom) / 2));
    EXPECT_EQ(d.Filter().selected, 1);
    EXPECT_EQ(d.Entries().rows.size(), 5u);
}

TEST(KitFileDialog, OpenByRowsAndKeys) {
    TTempFolder t;
    TKitPainter painter(nullptr);
    TFileRequest r;
    r.filter = "Text|*.txt";
    TKitFileDialog d(r, t.dir.string(), "Game", painter);
    d.Layout(640, 480);
    // A double press on the folder row enters it; "..", by key, leaves it.
    const TRect sub = d.Entries().RowRect(2, painter);
    Click(d, sub);
    Click(d, sub);
    EXPECT_EQ(d.Folder(), t.Home() + "/sub");
    EXPECT_EQ(d.Entries().rows, (std::vector<std::string>{"[..]", "c.txt"}));
    d.Handle(Key(kitkey::Down));  // ".."
    EXPECT_EQ(d.Handle(Key(kitkey::Enter)), IKitModal::Step::Running);
    EXPECT_EQ(d.Folder(), t.Home());
    // Down to the file: its name goes into the field; Enter opens it.
    for (int i = 0; i < 4; ++i) d.Handle(Key(kitkey::Down));
    EXPECT_EQ(d.Focus(), 1);
    EXPECT_EQ(d.Field().Text(), "a.txt");
    EXPECT_EQ(d.Handle(Key(kitkey::Enter)), IKitModal::Step::Done);
    EXPECT_EQ(d.Result(), 1);
    EXPECT_EQ(d.Answer(), ScriptPath(t.Home() + "/a.txt"));
}

TEST(KitFileDialog, TypedNamesSaveWithTheExtensionOrAreRefused) {
    TTempFolder t;
    TKitPainter painter(nullptr);
    TFileRequest save;
    save.save = true;
    save.extension = "txt";
    save.file = "memo";
    TKitFileDialog d(save, t.dir.string(), "Game", painter);
    EXPECT_TRUE(d.WantsText());
    EXPECT_EQ(d.Field().Text(), "memo");
    d.Handle(Text("2"));
    EXPECT_EQ(d.Handle(Key(kitkey::Enter)), IKitModal::Step::Done);
    EXPECT_EQ(d.Answer(), ScriptPath(t.Home() + "/memo2.txt"));

    // Open: a missing file is refused and the dialog stays; a typed folder is entered.
    TFileRequest open;
    TKitFileDialog o(open, t.dir.string(), "Game", painter);
    o.Handle(Text("nothing.txt"));
    EXPECT_EQ(o.Handle(Key(kitkey::Enter)), IKitModal::Step::Refused);
    EXPECT_NE(o.Refusal(), "");
    for (int i = 0; i < 11; ++i) o.Handle(Key(kitkey::Back));
    o.Handle(Text("Album"));
    EXPECT_EQ(o.Handle(Key(kitkey::Enter)), IKitModal::Step::Running);
    EXPECT_EQ(o.Folder(), t.Home() + "/Album");
    EXPECT_EQ(o.Field().Text(), "");
    // A name outside Shift-JIS is shown but cannot be chosen.
    std::ofstream(t.dir / "Album" / "\xF0\x9F\x98\x80.txt") << "x";
    TFileRequest album;
    album.folder = "Album";
    TKitFileDialog a(album, t.dir.string(), "Game", painter);
    EXPECT_EQ(a.Entries().rows.size(), 2u);
    a.Handle(Text("\xF0\x9F\x98\x80.txt"));
    EXPECT_EQ(a.Handle(Key(kitkey::Enter)), IKitModal::Step::Refused);
    EXPECT_EQ(a.Answer(), "");
    EXPECT_EQ(a.Handle(Key(kitkey::Esc)), IKitModal::Step::Done);
    EXPECT_EQ(a.Result(), 0);
}

TEST(KitFontDialog, FamiliesSizeAndStyleFromTheScriptsArguments) {
    TKitPainter painter(nullptr);
    TFontRequest r;
    r.arguments = {Sj("書体"), "Use", "Back", Sj("ＭＳ ゴシック"), "12", "0", "1"};
    TKitFontDialog d(r, {"IPAGothic", "IPAMincho"}, "Game", painter);
    d.Layout(640, 480);
    EXPECT_EQ(d.Panel().title, Sj("書体"));
    EXPECT_EQ(d.Buttons()[0].caption, "Use");
    EXPECT_EQ(d.Buttons()[1].caption, "Back");
    // The starting face is offered first even when the system lacks it.
    EXPECT_EQ(d.Families().rows[0], Sj("ＭＳ ゴシック"));
    EXPECT_EQ(d.Choice().face, Sj("ＭＳ ゴシック"));
    EXPECT_TRUE(d.Choice().italic);
    d.Handle(Key(kitkey::Down));
    d.Handle(Key(kitkey::Right));  // the size
    d.Handle(Key(kitkey::Right));
    d.Handle(Key(kitkey::PageUp));  // 12 + 1 + 10
    d.Handle(Key(kitkey::Down));    // bold
    d.Handle(Key(kitkey::Space));   // bold
    Click(d, d.Italic().rect);      // italic off
    const TFontChoice c = d.Choice();
    EXPECT_EQ(c.face, "IPAGothic");
    EXPECT_EQ(c.size, 23);
    EXPECT_TRUE(c.bold);
    EXPECT_FALSE(c.italic);
    EXPECT_EQ(Click(d, d.Buttons()[0].rect), IKitModal::Step::Done);
    EXPECT_EQ(d.Result(), 1);
    // Empty captions: the kit's own.
    TFontRequest plain;
    TKitFontDialog p(plain, {"IPAGothic"}, "Game", painter);
    EXPECT_EQ(p.Panel().title, "Game");
    EXPECT_EQ(p.Buttons()[1].caption, Sj("キャンセル"));
    EXPECT_EQ(p.Handle(Key(kitkey::Esc)), IKitModal::Step::Done);
    EXPECT_EQ(p.Result(), 0);
}

// The window's dialog host runs each picker to its answer.
class TQueueSurface final : public IDialogSurface {
public:
    std::deque<std::vector<TKitEvent>> batches;
    bool Ready() const override { return true; }
    void Capture(TARGB8888& into) override { into.NewImage(640, 480, 0xFF808080u); }
    void Show(const TARGB8888&) override {}
    bool Wait(std::vector<TKitEvent>& out) override {
        if (batches.empty()) return false;
        out = batches.front();
        batches.pop_front();
        return true;
    }
    void SetTextInput(bool, const TRect&) override {}
};

TEST(KitDialogHost, PickersAnswerThroughTheWindow) {
    TTempFolder t;
    TQueueSurface surface;
    TScriptedDialogHost fallback;
    TKitDialogHost host(surface, nullptr, fallback);
    host.SetFileHome(t.dir.string());
    host.SetFontFamilies({"IPAGothic"});
    surface.batches.push_back({Key(kitkey::End), Key(kitkey::Enter)});
    uint32_t colour = 0x000102;
    EXPECT_EQ(host.PickColour(colour), 1);
    EXPECT_EQ(colour, 0xFF0102u);
    // A refused name shows a message (answered by Enter), then a good one.
    surface.batches.push_back({Text("x.txt"), Key(kitkey::Enter)});
    surface.batches.push_back({Key(kitkey::Enter)});
    surface.batches.push_back({Key(kitkey::Back), Key(kitkey::Back), Key(kitkey::Back), Key(kitkey::Back),
                               Key(kitkey::Back), Text("a.txt"), Key(kitkey::Enter)});
    std::string file;
    EXPECT_EQ(host.ChooseFile(TFileRequest{}, file), 1);
    EXPECT_EQ(file, ScriptPath(t.Home() + "/a.txt"));
    TFontRequest font;
    font.arguments = {"", "", "", "", "16", "1", "0"};
    surface.batches.push_back({Key(kitkey::Enter)});
    std::vector<std::string> values;
    EXPECT_EQ(host.ChooseFont(font, values), 1);
    EXPECT_EQ(values, (std::vector<std::string>{"IPAGothic", "16", "1", "0"}));
    // Saving over a file that exists asks first; "no" goes back to the dialog.
    TFileRequest save;
    save.save = true;
    save.extension = "txt";
    surface.batches.push_back({Text("a"), Key(kitkey::Enter)});
    surface.batches.push_back({Key('N')});
    surface.batches.push_back({Key(kitkey::Enter)});
    surface.batches.push_back({Key('Y')});
    file.clear();
    EXPECT_EQ(host.ChooseFile(save, file), 1);
    EXPECT_EQ(file, ScriptPath(t.Home() + "/a.txt"));
    EXPECT_TRUE(surface.batches.empty());
    // The window closing cancels.
    EXPECT_EQ(host.PickColour(colour), 0);
}

}  // namespace
}  // namespace zel
