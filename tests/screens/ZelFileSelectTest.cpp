// The save and load screen over saves the engine wrote: slots, selection,
// confirmation, swaps that lose nothing, deletes, pages, the templates, the
// newest-save marker, quick save's slot and the quick-load list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/AtomicFile.h"
#include "base/ErrorLog.h"
#include "graphics/ARGB8888Lib.h"
#include "records/SaveFiles.h"
#include "records/ZelRecords.h"
#include "records/ZelSaveData.h"
#include "screens/ZelFileSelect.h"
#include "script/ScriptTestSupport.h"
#include "script/ZelScriptLib.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// Records every state the screen sets on a slot, button, image or marker in public fields, so a
// test can read locked, checked, hidden, visible, text and picture straight back. Hovering,
// advancing and drawing do nothing.
class TFakeEntry final : public IFileEntry {
public:
    TFakeEntry(int32_t x, int32_t y, int32_t z, TRect hit) : x_(x), y_(y), z_(z), hit_(hit) {}
    // Only clears hidden: locked, checked, text and picture survive a reset.
    void Reset() override { hidden = false; }
    void SetLocked(bool l) override { locked = l; }
    bool Locked() const override { return locked; }
    void SetChecked(bool c) override { checked = c; }
    bool Checked() const override { return checked; }
    void Hover(int32_t, int32_t) override {}
    // The hit box is taken relative to the entry's position, left and top inclusive, right and
    // bottom exclusive. At position 100,0 with HitSize 0,0,50,20 it answers for x 100..149 and y
    // 0..19.
    bool Hit(int32_t x, int32_t y) const override {
        return x >= x_ + hit_.left && x < x_ + hit_.right && y >= y_ + hit_.top && y < y_ + hit_.bottom;
    }
    void Hide() override { hidden = true; }
    void Advance(int32_t) override {}
    void Draw(TARGB8888&) const override {}
    void SetVisible(bool on) override { visible = on; }
    bool Visible() const override { return visible; }
    void SetText(const std::string& t) override { text = t; }
    void SetPicture(const TARGB8888* p) override { picture = p; }
    // Moving changes what Hit answers as well as X, Y and Z, which the marker checks read.
    void MoveTo(int32_t x, int32_t y, int32_t z) override { x_ = x, y_ = y, z_ = z; }
    int32_t X() const override { return x_; }
    int32_t Y() const override { return y_; }
    int32_t Z() const override { return z_; }

    bool locked = false, checked = false, hidden = false, visible = true;
    std::string text;
    const TARGB8888* picture = nullptr;

private:
    int32_t x_, y_, z_;
    TRect hit_;
};

// Serves game files from the files map and takes saves from a real folder. It keeps every message
// and question text in shown, in the order they came, so tests can check which were asked.
class TFakeHost final : public IFileSelectHost {
public:
    std::map<std::string, std::string> files;
    std::string folder;
    // Three quick save slots unless a test changes it.
    int32_t quickCount = 3;
    std::vector<std::string> shown;  // messages and questions, by key text
    // Read front first, one per Confirm; once empty, every further question is answered no.
    std::vector<bool> answers;       // answers of the next questions
    // Returned as is by ChooseFromList; it indexes the list lines, and -1 picks nothing.
    int32_t listChoice = -1;
    std::vector<std::string> listLines, listButtons;
    TMenuInput input;

    std::string LayoutName(bool) const override { return {}; }
    bool GameFileExists(const std::string& p) override { return files.count(p) != 0; }
    std::optional<std::string> ReadGameFile(const std::string& p) override {
        auto it = files.find(p);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    // Only the no-data picture loads, as a 4x3 grey image, under the lower-cased path that the
    // layout's NoData value leads to. Every other picture returns false and leaves into untouched.
    bool LoadPicture(const std::string& p, TARGB8888& into) override {
        if (p != "system\\fileselect\\nodata.png") return false;
        into.NewImage(4, 3, 0xFF808080u);
        return true;
    }
    bool CaptureScreen(TARGB8888& into) override {
        into.NewImage(64, 48, 0x00204060u);
        return true;
    }
    std::string SaveFolder() const override { return folder; }
    uint32_t RecordKey() const override { return kDefaultCodeKey; }
    int32_t QuickSaveCount() const override { return quickCount; }
    // Returns the key itself, so shown holds keys such as OVERSAVE_Text rather than texts.
    std::string MessageText(const std::string& key) const override { return key; }
    void Message(const std::string& text) override { shown.push_back(text); }
    bool Confirm(const std::string& text, const std::string&, const std::string&) override {
        shown.push_back(text);
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // Keeps the lines and the two button captions of the last request for the test to compare.
    int32_t ChooseFromList(const TListRequest& request) override {
        listLines = request.lines;
        listButtons = {request.ok, request.cancel};
        return listChoice;
    }
    // Hands out the held input once, then clears release and cancel. One click or cancel therefore
    // reaches a single Update, while the pointer position stays.
    TMenuInput Input() override {
        TMenuInput in = input;
        input.leftReleased = input.cancel = false;
        return in;
    }
    std::unique_ptr<IFileEntry> MakeEntry(const std::string&, const std::string&, int32_t x, int32_t y, int32_t z,
                                          const TRect& hit, const TRect&) override {
        return std::make_unique<TFakeEntry>(x, y, z, hit);
    }
    TARGB8888* DrawTarget() override { return nullptr; }
};

// Layout values are lower-cased as they are read, the templates with them.
// Buttons 0..3 are data0..data3 at x = 100 * i; then page0, page1, open,
// delete, cancel, select, quicksave, quickload; images data0..data3 and select.
std::string Layout(int mode, int pageCount = 4) {
    // FileEmptyExistsText keeps %%%4y so the empty-slot text shows that only %%%no is filled when
    // a slot has no save. "No." in the templates reads back as "no." because of the lower-casing.
    std::string l = "mode=" + std::to_string(mode) + "\nPageDataCount=" + std::to_string(pageCount) +
                    "\nButtonCount=12\nImageCount=5\nNoData=nodata.png\nnewimg.filename=new.png\n"
                    "FileExistsText=No.%%%no %%%4y/%%%mm/%%%dd %%%hh:%%%nn:%%%ss %%%name0 [%%%text]\n"
                    "FileEmptyExistsText=No.%%%no empty %%%4y\nFileSelectText=sel %%%no %%%name1\n"
                    "FileEmptySelectText=sel empty %%%no\n";
    const char* actions[] = {"data0", "data1",  "data2",  "data3",  "page0",     "page1",
                             "open",  "delete", "cancel", "select", "quicksave", "quickload"};
    for (int i = 0; i < 12; ++i) {
        const std::string k = "btn[" + std::to_string(i) + "].";
        // Button i sits at x = 100 * i with z 5 and a 50 by 20 hit box, so a release at 0,0 lands
        // on data0 and x 200 is where data2 is drawn.
        l += k + "Action=" + actions[i] + "\n" + k + "Position=" + std::to_string(100 * i) + ",0,5\n" + k +
             "HitSize=0,0,50,20\n" + k + "Filename=b.png\n";
    }
    const char* images[] = {"data0", "data1", "data2", "data3", "select"};
    // Images carry only an action; their pictures are set by the screen.
    for (int i = 0; i < 5; ++i) l += "img[" + std::to_string(i) + "].Action=" + images[i] + "\n";
    return l;
}

// Each test gets a fresh temporary save folder, an interpreter over in-memory game files, records
// writing real saves into that folder, and a screen built by Open.
class FileSelect : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder("");
        ClearErrors();
        // Process id and test name keep runs and tests apart. remove_all clears whatever an
        // earlier run left before the folder is made again.
        folder = fs::temp_directory_path() / ("zel_fileselect_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        host.folder = folder.string();
        files.Add("main.s", "@@top\n\\time,1000000\n");
        script = std::make_unique<TZelScript>(&files, &regexp);
        TRecordsConfig rc;
        rc.folder = folder.string();
        // Saves get an 8x6 green thumbnail, so a slot picture of width 8 tells a real save from
        // the 4x3 no-data picture.
        rc.thumbnail = [](TARGB8888& t) {
            t.NewImage(8, 6, 0xFF00FF00u);
            return true;
        };
        records = std::make_unique<TZelRecords>(*script, rc);
        script->ExecuteLine("\\go,@@top,main.s");
    }
    void TearDown() override {
        // The records were built on *script, so they are destroyed before it.
        records.reset();
        script.reset();
        fs::remove_all(folder);
        ClearErrors();
    }
    // A save by the engine, with name 0 and name 1 set.
    void Save(int32_t number, const std::string& name0) {
        // Name 0 shows in the slot text through %%%name0, and name 1 in the select text through
        // %%%name1.
        script->State().saveTexts = {name0, "second", "", ""};
        ASSERT_TRUE(records->SaveGame(TZelFileselect::SlotName(number), true));
    }
    // A save with a chosen time.
    void SaveAt(const std::string& name, double time) {
        // Writes a save straight into the folder with a chosen time in days, so tests can order
        // saves without waiting. The header's first text, t, is what %%%name0 later shows in the
        // quick-load list.
        TZelSaveData d(kDefaultCodeKey);
        d.SetHeader("t", "", "", "", "", time);
        d.SetBody({1, 2, 3});
        ASSERT_TRUE(d.WriteFile((folder / name).string(), true, true));
    }
    std::string Bytes(int32_t number) {
        std::string b;
        ReadWholeFile((folder / TZelFileselect::SlotName(number)).string(), b);
        return b;
    }
    bool Exists(int32_t number) { return fs::exists(folder / TZelFileselect::SlotName(number)); }
    // The casts hold because the host makes every entry as a TFakeEntry.
    TFakeEntry& B(size_t i) { return static_cast<TFakeEntry&>(fs_->Button(i)); }
    TFakeEntry& I(size_t i) { return static_cast<TFakeEntry&>(fs_->Image(i)); }
    // Writes the layout where the screen looks for the save or load layout, then builds a new
    // screen. A second call therefore drops the previous screen's selection and page.
    void Open(bool save, int mode = 0, int pageCount = 4) {
        host.files[save ? "System\\FileSelect\\SaveLayout.dat" : "System\\FileSelect\\LoadLayout.dat"] =
            Layout(mode, pageCount);
        fs_ = std::make_unique<TZelFileselect>(host);
        fs_->Open(save);
    }
    // Calls OnClick directly, without input, hit testing or the click mute.
    void Click(size_t button) { fs_->OnClick(button); }

    fs::path folder;
    TFakeHost host;
    zeltest::MemGameFiles files;
    zeltest::FakeRegExp regexp;
    std::unique_ptr<TZelScript> script;
    std::unique_ptr<TZelRecords> records;
    std::unique_ptr<TZelFileselect> fs_;
};

// With no save, every slot shows the empty template numbered from 1, and all four share the one
// no-data picture.
TEST_F(FileSelect, NoSavesShowsEmptySlotsWithNumbersAndNoMarker) {
    Open(true);
    for (size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(B(j).text, "no." + std::to_string(j + 1) + " empty %%%4y");
        EXPECT_TRUE(B(j).visible);
        EXPECT_EQ(I(j).picture, I(0).picture);  // the no-data picture
        EXPECT_NE(I(j).picture, nullptr);
    }
    EXPECT_FALSE(fs_->Marker()->Visible());
    EXPECT_TRUE(B(4).locked);  // the current page
    EXPECT_FALSE(B(5).locked);
    EXPECT_TRUE(B(6).locked);    // open: nothing selected
    EXPECT_TRUE(B(7).locked);    // delete
    EXPECT_FALSE(B(9).visible);  // select
}

TEST_F(FileSelect, SlotsShowTheirSaveHeaderThumbnailAndTheNewestMarker) {
    Save(1, "Chapter");
    Save(2, "Later");
    Open(false);
    const TSaveDate d = SaveDateOf(NowAsDays());
    // Slot 1 is shown as number 2 with today's year, followed by name 0 and an empty text in the
    // brackets.
    EXPECT_NE(B(1).text.find("no.2 " + std::to_string(d.year) + "/"), std::string::npos) << B(1).text;
    EXPECT_NE(B(1).text.find(" Chapter []"), std::string::npos) << B(1).text;
    ASSERT_NE(I(1).picture, nullptr);
    EXPECT_EQ(I(1).picture->Width(), 8);
    EXPECT_NE(I(1).picture, I(0).picture);
    // Both saves of about the same second: the later write or the higher number.
    ASSERT_TRUE(fs_->Marker()->Visible());
    // X 200 is where data2 sits, so the marker stands on slot 2.
    EXPECT_EQ(fs_->Marker()->X(), 200);
    EXPECT_EQ(fs_->Marker()->Z(), 105);
}

// FillSlotTemplate fills the number, date, names and text into a slot template; with no summary,
// only the number is filled.
TEST_F(FileSelect, PlaceholdersAreReplacedOncePerPositionInOrder) {
    TSaveSummary s;
    s.time = 45658.5 + (7 * 60 + 9) / 86400.0;  // 2025-01-01 12:07:09
    s.names[0] = "%%%nn";
    s.names[3] = "four";
    s.text = "%%%name0";
    struct Case {
        const char* tmpl;
        const char* want;
    } cases[] = {
        {"%%%nn-%%%name0", "07-%%%nn"},  // a name is never read as a placeholder
        {"%%%name3%%%text", "four%%%name0"},
        {"%%%yy%%%4y%%%mm%%%dd%%%hh%%%ss", "25202501011209"},
        {"%%%no%%%name9", "1%%%name9"},
        {"\x83\x25%%%no",
         "\x83\x25"
         "1"},  // a trail byte '%' is no placeholder
    };
    // Each placeholder is read from the template only. In the first case, %%%nn gives the minutes
    // 07, and %%%name0 inserts its text %%%nn unchanged. %%%name9 names no name and stays as
    // written, and slot 0 shows as 1.
    for (const Case& c : cases) EXPECT_EQ(FillSlotTemplate(c.tmpl, 0, &s), c.want) << c.tmpl;
    // Slot 41 shows as 42; without a summary, %%%nn stays as written.
    EXPECT_EQ(FillSlotTemplate("%%%no %%%nn", 41, nullptr), "42 %%%nn");
    // A time that is not a number, or far too large to be a date, comes back as the year 1899.
    EXPECT_EQ(SaveDateOf(std::nan("")).year, 1899);
    EXPECT_EQ(SaveDateOf(1e300).year, 1899);
}

// The first missing slot wins (row one picks 1). Otherwise the oldest time wins, with the lower
// number taking a tie: 5, 2, 2 picks 1 and 2, 2, 1 picks 2. A count of zero or less gives -1.
TEST_F(FileSelect, QuickSaveSlotIsLowestMissingElseOldestWithTiesToTheLowerNumber) {
    struct Case {
        int32_t count;
        std::vector<std::optional<double>> times;  // nullopt: missing
        std::vector<bool> unreadable;
        int32_t want;
    } cases[] = {
        {3, {1.0, std::nullopt, std::nullopt}, {}, 1},
        {3, {std::nullopt, 1.0, 2.0}, {}, 0},
        {3, {5.0, 2.0, 3.0}, {}, 1},
        {3, {5.0, 2.0, 2.0}, {}, 1},
        {3, {2.0, 2.0, 1.0}, {}, 2},
        {3, {4.0, 9.0, 1.0}, {false, false, true}, 0},  // an unreadable file is not the oldest
        {0, {}, {}, -1},
        {-2, {}, {}, -1},
    };
    for (const Case& c : cases) {
        auto exists = [&](int32_t n) { return c.times[static_cast<size_t>(n)].has_value(); };
        // A slot marked unreadable exists but gives no time, like a header that cannot be read. In
        // the sixth row, the readable 4 and 9 leave slot 0 as the oldest.
        auto time = [&](int32_t n) -> std::optional<double> {
            if (static_cast<size_t>(n) < c.unreadable.size() && c.unreadable[static_cast<size_t>(n)])
                return std::nullopt;
            return c.times[static_cast<size_t>(n)];
        };
        EXPECT_EQ(ChooseQuickSaveSlot(c.count, exists, time), c.want);
    }
}

// Of the three quick saves, slot 1 at 45000.1 is the oldest, so it is the one quick save writes.
TEST_F(FileSelect, QuickSaveOverwritesTheOldestFileAndIsUnavailableWithoutSlots) {
    SaveAt("QuickSaveData0.svd", 45000.5);
    SaveAt("QuickSaveData1.svd", 45000.1);
    SaveAt("QuickSaveData2.svd", 45000.9);
    Open(true);
    EXPECT_EQ(fs_->QuickSaveName(), "QuickSaveData1.svd");
    Click(10);
    EXPECT_EQ(fs_->Result(), 1);
    EXPECT_EQ(fs_->ResultFile(), "QuickSaveData1.svd");
    EXPECT_EQ(fs_->ResultLabel(), "*OnQuickSave");

    // With no quick save slots there is no name, the button is locked and a click brings no
    // result.
    host.quickCount = 0;
    Open(true);
    EXPECT_EQ(fs_->QuickSaveName(), "");
    EXPECT_TRUE(B(10).locked);
    Click(10);
    EXPECT_EQ(fs_->Result(), 0);
    // Quick load is never locked: with nothing to pick, its click only
    // clears the selection.
    EXPECT_FALSE(B(11).locked);
    Click(11);
    EXPECT_EQ(fs_->Result(), 0);
}

TEST_F(FileSelect, QuickLoadListsTheQuickSavesAndLoadsTheChosenOne) {
    // Only QuickSaveData1 exists, so of the three quick-save lines only the second, numbered 2,
    // shows a name: the header's t.
    SaveAt("QuickSaveData1.svd", 45000.5);
    host.files["System\\QuickSaveLoad\\Layout.dat"] =
        "FileExistsText=Q%%%no %%%name0\nFileEmptyText=Q%%%no -\nOkButton=Load\nCancelButton=Back\n";
    Open(false);
    host.listChoice = 0;  // an empty line: nothing
    Click(11);
    EXPECT_EQ(fs_->Result(), 0);
    // The texts as the layout writes them (a screen layout's are read lower-cased).
    EXPECT_EQ(host.listLines, (std::vector<std::string>{"Q1 -", "Q2 t", "Q3 -"}));
    // One list with the layout's button captions.
    EXPECT_EQ(host.listButtons, (std::vector<std::string>{"Load", "Back"}));
    host.listChoice = 1;
    Click(11);
    EXPECT_EQ(fs_->ResultFile(), "QuickSaveData1.svd");
    EXPECT_EQ(fs_->ResultLabel(), "*OnQuickLoad");
}

TEST_F(FileSelect, SelectingTwiceSavesAndAnOverwriteIsAsked) {
    Save(2, "old");
    Open(true);
    // Slot 3 is empty, so the select button shows FileEmptySelectText with number 4.
    Click(3);
    EXPECT_EQ(fs_->SelectedName(), "SaveData3.svd");
    EXPECT_TRUE(B(3).checked);
    EXPECT_FALSE(B(6).locked);
    EXPECT_TRUE(B(9).visible);
    EXPECT_TRUE(B(9).checked) << "the select button shows the selected slot";
    EXPECT_EQ(B(9).text, "sel empty 4");
    // A second click on the selected slot saves, with no question because the slot holds no save.
    Click(3);
    EXPECT_EQ(fs_->Result(), 1);
    EXPECT_EQ(fs_->ResultFile(), "SaveData3.svd");
    EXPECT_EQ(fs_->ResultLabel(), "*OnSave");
    EXPECT_TRUE(host.shown.empty());

    // Over slot 2's save, open asks OVERSAVE_Text. The answer queue is empty, so the answer is no,
    // which drops the selection and gives no result.
    Open(true);
    Click(2);
    Click(6);  // open over a save, answered no
    EXPECT_EQ(host.shown, std::vector<std::string>{"OVERSAVE_Text"});
    EXPECT_EQ(fs_->Result(), 0);
    EXPECT_EQ(fs_->SelectedNumber(), -1);
    // Answered yes this time, so the second click on slot 2 gives the result.
    host.answers = {true};
    Click(2);
    Click(2);
    EXPECT_EQ(fs_->ResultFile(), "SaveData2.svd");
}

// A mode 1 load screen with a 100 ms click mute; slot 0 holds a save and slot 1 none.
TEST_F(FileSelect, LoadNeedsAFileAndTheResultWaitsForTheClickMute) {
    Save(0, "a");
    host.files["System\\FileSelect\\LoadLayout.dat"] = Layout(1) + "ClickMuteTime=100\n";
    fs_ = std::make_unique<TZelFileselect>(host);
    fs_->Open(false);
    Click(1);
    EXPECT_TRUE(B(6).locked);  // open: no file in the selected slot
    // A second click on the selected empty slot confirms it, is refused with NOFILEOPEN_Text, and
    // drops the selection.
    Click(1);                  // confirmed on an empty slot
    EXPECT_EQ(host.shown, std::vector<std::string>{"NOFILEOPEN_Text"});
    EXPECT_EQ(fs_->SelectedNumber(), -1);
    // A left release at x 0, y 0 is inside data0's hit box; the host clears the release after this
    // Update reads it.
    host.input = {0, 0, true, false};  // a release over data0
    EXPECT_EQ(fs_->Update(16), 0);
    EXPECT_EQ(fs_->SelectedNumber(), 0);
    host.input = {0, 0, true, false};
    // Releasing again over the selected slot confirms the load. Update returns 0 until the 100 ms
    // mute has run out, here on the third call.
    EXPECT_EQ(fs_->Update(16), 0);
    EXPECT_EQ(fs_->Update(50), 0);
    EXPECT_EQ(fs_->Update(50), 1);
    EXPECT_EQ(fs_->ResultLabel(), "*OnLoad");
}

// Quick save and quick load answer at the next update: no click mute.
TEST_F(FileSelect, TheQuickActionsAnswerWithoutTheClickMute) {
    SaveAt("QuickSaveData1.svd", 45000.5);
    host.files["System\\FileSelect\\SaveLayout.dat"] = Layout(0) + "ClickMuteTime=100\n";
    fs_ = std::make_unique<TZelFileselect>(host);
    fs_->Open(true);
    Click(10);
    EXPECT_EQ(fs_->Update(16), 1);
    EXPECT_EQ(fs_->ResultLabel(), "*OnQuickSave");
    host.files["System\\FileSelect\\LoadLayout.dat"] = Layout(0) + "ClickMuteTime=100\n";
    fs_ = std::make_unique<TZelFileselect>(host);
    fs_->Open(false);
    host.listChoice = 1;
    Click(11);
    EXPECT_EQ(fs_->Update(16), 1);
    EXPECT_EQ(fs_->ResultLabel(), "*OnQuickLoad");
}

// A first cancel with slot 1 selected only drops the selection. The second hides the entries, and
// its -1 result comes on the Update after it.
TEST_F(FileSelect, FirstCancelClearsTheSelectionTheSecondLeaves) {
    Open(true);
    Click(1);
    host.input.cancel = true;
    EXPECT_EQ(fs_->Update(16), 0);
    EXPECT_EQ(fs_->SelectedNumber(), -1);
    EXPECT_FALSE(B(1).hidden);
    host.input.cancel = true;
    EXPECT_EQ(fs_->Update(16), 0);
    EXPECT_TRUE(B(1).hidden);
    EXPECT_EQ(fs_->Update(16), -1);
}

// Layout mode 0 swaps: clicking slot 0 then slot 1 exchanges their files byte for byte and drops
// the selection, so slot 0 now shows the name one.
TEST_F(FileSelect, SwapLayoutSwapsTwoSavesAndMovesOneIntoAnEmptySlot) {
    Save(0, "zero");
    Save(1, "one");
    const std::string a = Bytes(0), b = Bytes(1);
    Open(true, 0);
    Click(0);
    Click(1);
    EXPECT_EQ(Bytes(0), b);
    EXPECT_EQ(Bytes(1), a);
    EXPECT_EQ(fs_->SelectedNumber(), -1);
    EXPECT_NE(B(0).text.find(" one "), std::string::npos);

    // Slot 1, now holding the zero save, goes into empty slot 3: the file moves without a
    // question, and slot 1's file is gone.
    Click(1);
    Click(3);  // into an empty slot: the file moves
    EXPECT_FALSE(Exists(1));
    EXPECT_EQ(Bytes(3), a);
    EXPECT_TRUE(host.shown.empty());
    // Only .svd files remain, so no .swap temporary survives a swap or a move.
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().extension(), ".svd") << e.path();  // no temporaries left
}

// A folder sitting on SaveData1.svd makes the write fail. Both errors are shown in that order, and
// slot 0's bytes are untouched.
TEST_F(FileSelect, ASwapThatCannotWriteLosesNeitherSave) {
    Save(0, "zero");
    const std::string a = Bytes(0);
    // The target's name is taken by a folder: nothing can be written there.
    fs::create_directories(folder / "SaveData1.svd" / "x");
    Open(true, 0);
    Click(0);
    Click(1);
    EXPECT_EQ(host.shown, (std::vector<std::string>{"WriteSaveFileError", "SwapSaveFileError"}));
    EXPECT_EQ(Bytes(0), a);

    // A temporary that cannot be written stops the swap before anything changes.
    Save(2, "two");
    const std::string c = Bytes(2);
    // A folder at SaveData0.svd.swap blocks the temporary. SwapSaveFiles returns false with a
    // reason, neither save changes, and no temporary for the other file is left.
    fs::create_directories(folder / "SaveData0.svd.swap" / "x");
    std::string why;
    EXPECT_FALSE(SwapSaveFiles(folder.string(), "SaveData0.svd", "SaveData2.svd", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(Bytes(0), a);
    EXPECT_EQ(Bytes(2), c);
    EXPECT_FALSE(fs::exists(folder / "SaveData2.svd.swap"));
}

// Mode 1 is not a swap layout: a second slot click moves the selection, and no file changes.
TEST_F(FileSelect, SelectLayoutMovesTheSelectionAndPagesClearIt) {
    Save(0, "zero");
    Open(true, 1);
    EXPECT_FALSE(fs_->SwapLayout());
    Click(0);
    Click(2);
    EXPECT_EQ(fs_->SelectedNumber(), 2);
    EXPECT_TRUE(B(2).checked);
    EXPECT_FALSE(B(0).checked);
    EXPECT_TRUE(Exists(0));
    // page1 shows slots 4..7 and clears the selection. data0 then reads number 5 and selects
    // SaveData4.svd, so slot numbers run on across pages.
    Click(5);
    EXPECT_EQ(fs_->Page(), 1);
    EXPECT_EQ(fs_->SelectedNumber(), -1);
    EXPECT_EQ(B(0).text, "no.5 empty %%%4y");
    EXPECT_TRUE(B(5).locked);
    Click(0);
    EXPECT_EQ(fs_->SelectedName(), "SaveData4.svd");
}

// Delete is locked without a selection, so the first click deletes nothing. The next delete is
// answered no by the empty queue, the third yes.
TEST_F(FileSelect, DeleteAsksAndForgetsTheNewestSave) {
    Save(1, "one");
    Open(false);
    Click(7);
    EXPECT_TRUE(Exists(1));  // locked without a selection
    Click(1);
    Click(7);
    EXPECT_TRUE(Exists(1));  // answered no
    host.answers = {true};
    Click(1);
    Click(7);
    EXPECT_FALSE(Exists(1));
    EXPECT_EQ(host.shown, (std::vector<std::string>{"DELETE_Text", "DELETE_Text"}));
    // The deleted save was the only one, so no marker remains and slot 1 shows the empty template.
    EXPECT_FALSE(fs_->Marker()->Visible());
    EXPECT_EQ(B(1).text, "no.2 empty %%%4y");
}

TEST_F(FileSelect, SlotsAreBoundedToThePage) {
    // More slots than a page holds are cut to 32; data actions past the page's
    // slots are no slot at all.
    for (int32_t n = 0; n < 100; ++n) SaveAt(TZelFileselect::SlotName(n), 45000.0 + n);
    Open(true, 0, 100);
    EXPECT_EQ(fs_->SlotsPerPage(), TZelFileselect::kMaxSlots);
    // A page of two slots leaves data2 and data3 without a slot. data2 shows no text, and its
    // click neither selects nor reads a header, as the unchanged HeaderReads shows.
    Open(true, 0, 2);
    EXPECT_EQ(fs_->SlotsPerPage(), 2);
    EXPECT_EQ(B(2).text, "");  // data2 names no slot of this page
    const int32_t reads = fs_->HeaderReads();
    Click(2);  // data2 on a page of two slots: nothing
    EXPECT_EQ(fs_->SelectedNumber(), -1);
    EXPECT_EQ(fs_->HeaderReads(), reads);
    // With zero slots per page, no data button selects anything.
    Open(true, 0, 0);
    EXPECT_EQ(fs_->SlotsPerPage(), 0);
    Click(0);
    EXPECT_EQ(fs_->SelectedNumber(), -1);
}

}  // namespace
}  // namespace zel
