// The script's answers to the player: clicks by wait state, the system keys
// and system buttons turned into requests under the lock word, the play
// modes' automatic clicks, the wait cursor and the after-load notice, the
// read positions that LogSkip follows, the scene return.
#include <algorithm>

#include "anim/AnimationBmpLib.h"
#include "anim/ImageLib.h"
#include "base/ErrorLog.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "script/ZelScriptLib.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {

namespace {

// The request a key or button action asks for and the lock bits that forbid it.
struct TActionRequest {
    // A ScriptRequest value; ScriptRequest::None means the action asks for nothing.
    int32_t request;
    // ScriptLockBit bits passed to Locked; while Locked reports them, the request is not made.
    uint32_t lock;
};

// By the system-key action code (SystemKeyActionCode); request 0: no request.
TActionRequest KeyRequest(int32_t action) {
    using namespace ScriptLockBit;
    namespace R = ScriptRequest;
    // Several actions share a lock: both confirmations use Reset, LogSkip uses Skip, and the quick
    // and select loads use Load. Actions 1-3 and 25-29 never reach this switch because
    // SystemKeyAction returns for them first.
    switch (action) {
        case 4: return {R::Menu, Menu};
        case 5: return {R::Log, Log};
        case 6: return {R::Screen, Screen};
        case 7: return {R::ResetConfirm, Reset};
        case 8: return {R::ExitConfirm, Reset};
        case 9: return {R::Load, Load};
        case 10: return {R::Save, Save};
        case 11: return {R::View, View};
        case 12: return {R::Config, Config};
        case 13: return {R::Minimize, Minimize};
        case 14: return {R::Auto, Auto};
        case 15: return {R::Skip, Skip};
        case 16: return {R::LogSkip, Skip};
        case 19: return {R::QuickSave, Save};
        case 20: return {R::QuickLoad, Load};
        case 21: return {R::SelectLoad, Load};
        case 24: return {R::SceneReturn, Jump};
        default: return {R::None, 0};
    }
}

// By a system button's action word (lower case); custom and the play-mode
// toggles are handled apart.
TActionRequest ButtonRequest(std::string_view word) {
    using namespace ScriptLockBit;
    namespace R = ScriptRequest;
    // Matched exactly and in order, so callers must lower-case the word first (both do, with
    // AsciiLower). "custom" and the four toggle words are absent here and yield None.
    static constexpr std::pair<std::string_view, TActionRequest> kWords[] = {
        {"screen", {R::Screen, Screen}},
        {"log", {R::Log, Log}},
        {"config", {R::Config, Config}},
        {"configvolume", {R::ConfigVolume, Config}},
        {"configvoice", {R::ConfigVoice, Config}},
        {"menu", {R::Menu, Menu}},
        {"save", {R::Save, Save}},
        {"load", {R::Load, Load}},
        {"reset", {R::ResetConfirm, Reset}},
        {"exit", {R::ExitConfirm, Reset}},
        {"minimize", {R::Minimize, Minimize}},
        {"quicksave", {R::QuickSave, Save}},
        {"quickload", {R::QuickLoad, Load}},
        {"selectload", {R::SelectLoad, Load}},
        {"scenereturn", {R::SceneReturn, Jump}},
    };
    for (const auto& [w, r] : kWords)
        if (w == word) return r;
    return {R::None, 0};
}

// The play mode a toggle word or key action enters; 0 for none.
int32_t ToggleMode(std::string_view word) {
    // Callers use the result as a condition, so 0 doubles as "not a toggle word".
    if (word == "view") return ScriptPlayMode::View;
    if (word == "auto") return ScriptPlayMode::Auto;
    if (word == "skip") return ScriptPlayMode::Skip;
    if (word == "logskip") return ScriptPlayMode::LogSkip;
    return 0;
}

// A label under which lines count as read: "@@" and at least one more byte,
// the third not "!" (silent labels are never recorded).
bool ReadableLabel(std::string_view label) { return label.size() > 2 && label.substr(0, 2) == "@@" && label[2] != '!'; }

// Clamps a 64-bit sum or product into int32 range instead of letting it wrap: for example,
// 3,000,000 ms heard times 1000 is 3e9, which becomes INT32_MAX.
int32_t Saturated(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// Per-frame entry for one input snapshot. It ends any play mode on a fired key. When processInput
// is set, it also passes pointer moves and left presses to the object manager and hands the fired
// key to SystemKeyAction.
void TZelScript::ServicePlayerInput(const TPlayerInput& in, bool processInput) {
    // Any bound key ends View, Auto and the skip modes. A mode's own key then
    // asks for its mode again, as every key asks for its action: the mode
    // goes on (a click, or any other key, ends it).
    if (in.fired && state_.playMode != ScriptPlayMode::Normal) SetPlayMode(ScriptPlayMode::Normal);
    // The play mode has already ended above, even when input is not to be processed this frame.
    if (!processInput) return;
    // An unknown pointer turns both coordinates into kNoPosition. Click then treats the action as
    // unpositioned, and the arrow actions are ignored.
    const int32_t x = in.pointerKnown ? in.x : kNoPosition, y = in.pointerKnown ? in.y : kNoPosition;
    if (in.pointerKnown) {
        PointerMove(x, y);
        // This only delivers the press to pointer objects; a Click comes only from the fired key's
        // action below.
        if (in.leftPressed && objectManager_) {
            // The system kinds first, then (while waiting) the others.
            const uint8_t w = Routine().waitState;
            // The wait state is read once before the system pass, so the wait pass depends on the
            // state as it was before the system objects acted.
            objectManager_->PointerButtonAll(state_.layerMask[0], x, y, kSystemPointerClasses);
            if (w == wsStop || w == wsButton)
                objectManager_->PointerButtonAll(state_.layerMask[0], x, y, kWaitPointerClasses);
        }
    }
    if (!in.fired) return;
    SystemKeyAction(in.key, x, y);
}

void TZelScript::PointerMove(int32_t x, int32_t y) {
    if (!objectManager_) return;
    // Modifiers are set before any move, so objects see the current ones; they are 0 without an
    // input service.
    objectManager_->SetPointerModifiers(services_.input ? services_.input->PointerModifiers() : 0);
    // The system kinds first, then (while waiting) the others.
    const uint8_t w = Routine().waitState;
    objectManager_->PointerMoveAll(state_.layerMask[0], x, y, kSystemPointerClasses);
    if (w == wsStop || w == wsButton) objectManager_->PointerMoveAll(state_.layerMask[0], x, y, kWaitPointerClasses);
}

// Actions 1-3 click, 25-28 move the pointer to the nearest point in one direction, and 29 raises a
// custom request unless it is masked. Every other action is looked up in KeyRequest.
void TZelScript::SystemKeyAction(const TFiredKey& key, int32_t px, int32_t py) {
    switch (key.action) {
        // Action 1 clicks at the pointer, so system and wait buttons can be hit. Actions 2 and 3
        // click without a position and only advance waits.
        case 1: Click(px, py, false); return;
        case 2: Click(kNoPosition, kNoPosition, false); return;
        case 3:
            Click(kNoPosition, kNoPosition, false);
            // Action 3 additionally sets noWait after its click.
            state_.noWait = true;
            return;
        case 25:
        case 26:
        case 27:
        case 28: {
            // Needs both an object manager and a known pointer position.
            if (!objectManager_ || px == kNoPosition) return;
            // Index d = action - 25: 25 is left, 26 right, 27 up, 28 down. For example, action 27
            // gives d = 2, a step of (0, -1).
            static constexpr int32_t kDx[] = {-1, 1, 0, 0}, kDy[] = {0, 0, -1, 1};
            const size_t d = static_cast<size_t>(key.action - 25);
            const TPoint p = objectManager_->FindNearestPoint(px, py, state_.layerMask[0], services_.screenWidth,
                                                              services_.screenHeight, kDx[d], kDy[d]);
            // The pointer is moved only when a different point was found.
            if ((p.X != px || p.Y != py) && services_.input) services_.input->MovePointer(p.X, p.Y);
            return;
        }
        case 29:
            // key.number is tested as a bit mask against customKeyMask; any shared bit blocks the
            // custom request.
            if ((state_.customKeyMask & key.number) == 0) SetRequest(ScriptRequest::Custom, key.label);
            return;
        default: break;
    }
    const TActionRequest r = KeyRequest(key.action);
    // Actions without an entry do nothing, and a locked request is dropped without notice.
    if (r.request != ScriptRequest::None && !Locked(r.lock)) SetRequest(r.request, key.label);
}

// generated is true for clicks sent by PlayModeAutomation; those must not end the play mode that
// sends them.
void TZelScript::Click(int32_t x, int32_t y, bool generated) {
    TScriptState& s = state_;
    // Every click clears the auto delay and sets the settle count to 4. The count drops back to 0
    // when a button takes the click.
    s.autoPlayDelay = 0;
    s.inputSettle = 4;
    if (!generated) SetPlayMode(ScriptPlayMode::Normal);
    // A click counts as unpositioned only when both coordinates are kNoPosition.
    const bool positioned = !(x == kNoPosition && y == kNoPosition);
    // A system button that takes the click consumes it completely, and the wait state is left
    // untouched.
    if (positioned && SystemButtonAction(x, y)) {
        s.inputSettle = 0;
        return;
    }
    TScriptRoutine& r = Routine();
    TValue& g = calc_.GlobalStore();
    TButtonHit hit;
    switch (r.waitState) {
        case wsStop:
            if (positioned && services_.buttons && services_.buttons->HitButton(s.layerMask[0], x, y, hit))
                s.inputSettle = 0;
            break;
        case wsClick:
            // Unused credit time is added to elapsedCredit with saturation: for example, INT32_MAX
            // - 10 plus 100 stays INT32_MAX.
            if (r.creditTime > 0) s.elapsedCredit = Saturated(int64_t{s.elapsedCredit} + r.creditTime);
            // ResultClkInt[0] receives the wait time still left at the click, before it is zeroed.
            g.WriteInteger("ResultClkInt", 0, r.waitTime);
            r.waitTime = 0;
            r.creditTime = 0;
            r.waitState = wsRunning;
            break;
        case wsTime:
            // For a time wait, the script clock at the moment of the click is stored.
            g.WriteInteger("ResultClkInt", 0, s.scriptClock);
            if (!r.jumpLabel.empty()) JumpAfterClick(r.jumpLabel);
            break;
        case wsSoundTime: {
            // The audible position in ms times 1000 is stored, saturated; it is 0 without a sound
            // service.
            const int64_t heard = services_.sound ? int64_t{services_.sound->AudiblePositionMs(r.soundChannel)} : 0;
            g.WriteInteger("ResultClkInt", 0, Saturated(heard * 1000));
            // Without a label the click leaves the wait running.
            if (!r.jumpLabel.empty()) JumpAfterClick(r.jumpLabel);
            break;
        }
        case wsMessage:
        case wsMessagePage:
            // The message windows take the click as their notice.
            if (objectManager_) objectManager_->HitTestAll(s.layerMask[0], x, y, kMessageClasses);
            break;
        case wsButton:
            // A button wait always drops back to Normal mode, even on a generated click.
            if (s.playMode != ScriptPlayMode::Normal) SetPlayMode(ScriptPlayMode::Normal);
            // Only a positioned click that hits a button ends the wait; any other click leaves it
            // waiting.
            if (positioned && services_.buttons && services_.buttons->HitButton(s.layerMask[0], x, y, hit)) {
                g.WriteObjectName("ResultBtn", 0, hit.name);
                // Four number and four text slots are copied into ResultBtnInt and ResultBtnStr at
                // indices 0 to 3.
                for (int32_t i = 0; i < 4; ++i) {
                    g.WriteInteger("ResultBtnInt", i, hit.numbers[static_cast<size_t>(i)]);
                    g.WriteString("ResultBtnStr", i, hit.texts[static_cast<size_t>(i)]);
                }
                r.waitState = wsRunning;
            }
            break;
        case wsWave: r.waitState = wsRunning; break;
        default: break;  // 0, 1 and 3: nothing
    }
}

// A click that ends a \time or \sndt wait with its label: \jmp there.
void TZelScript::JumpAfterClick(const std::string& label) {
    // The wait ends before the jump, so a jump that fails still leaves the routine running.
    Routine().waitState = wsRunning;
    // Only on success is PopTo(0) called on the current routine.
    if (reader_.GotoFileLabel("self", label)) Routine().PopTo(0);
    else ReportError(Sj("\\jmp：ジャンプ先が見つかりません：") + label + ":");  // no file field
    // File variables are updated whether the jump succeeded or failed.
    UpdateFileVariables();
}

// Returns true when a system button consumed the click; false lets Click go on to the wait state.
// The checks run in order: custom, then the toggles, then the ButtonRequest words.
bool TZelScript::SystemButtonAction(int32_t x, int32_t y) {
    TButtonHit hit;
    if (!services_.buttons || !services_.buttons->HitSystemButton(state_.layerMask[0], x, y, hit)) return false;
    const std::string word = AsciiLower(hit.action);
    if (word == "custom") {
        // numbers[0] holds the custom mask bits. A masked custom button does not consume the
        // click, so the click falls through to the wait.
        if ((state_.customKeyMask & static_cast<uint32_t>(hit.numbers[0])) != 0) return false;
        SetRequest(ScriptRequest::Custom, hit.argument);
        return true;
    }
    // A checked toggle turns its mode off; an unchecked one asks for its mode.
    if (const int32_t mode = ToggleMode(word)) {
        if (hit.checked) {
            SetPlayMode(ScriptPlayMode::Normal);
            services_.buttons->SetSystemButtonChecked(hit.name, false);
        } else {
            // A button of a mode that may not be entered now is disabled by
            // the refresh; the first frame after a reset has had none yet.
            if (!ModeMayEnter(mode)) return false;
            // The request is found by offset, e.g. Skip gives ScriptRequest::View + (Skip - View).
            // This needs both sets of constants to list View, Auto, Skip and LogSkip in the same
            // order.
            SetRequest(ScriptRequest::View + mode - ScriptPlayMode::View, hit.argument);
            services_.buttons->SetSystemButtonChecked(hit.name, true);
        }
        return true;
    }
    const TActionRequest r = ButtonRequest(word);
    if (r.request == ScriptRequest::None || Locked(r.lock)) return false;
    SetRequest(r.request, hit.argument);
    // A select-load request refreshes the cached save-file check at once.
    if (r.request == ScriptRequest::SelectLoad) SelectSaveExists(true);
    return true;
}

// View is only tested against its lock. Auto and both skips are also refused during a button wait,
// and LogSkip further needs read lines ahead.
bool TZelScript::ModeMayEnter(int32_t mode) {
    const bool buttonWait = Routine().waitState == wsButton;
    switch (mode) {
        case ScriptPlayMode::View: return !Locked(ScriptLockBit::View);
        case ScriptPlayMode::Auto: return !Locked(ScriptLockBit::Auto) && !buttonWait;
        case ScriptPlayMode::Skip: return !Locked(ScriptLockBit::Skip) && !buttonWait;
        case ScriptPlayMode::LogSkip: return !Locked(ScriptLockBit::Skip) && !buttonWait && CanLogSkip();
        default: return true;
    }
}

// Runs each frame: it ends a mode whose lock is set, or sends the mode's generated clicks.
void TZelScript::PlayModeAutomation() {
    TScriptState& s = state_;
    const TScriptRoutine& r = Routine();
    if (s.playMode == ScriptPlayMode::Auto) {
        if (Locked(ScriptLockBit::Auto)) {
            SetPlayMode(ScriptPlayMode::Normal);
        } else if (s.autoPlayDelay == 0 && (r.waitState == wsClick || r.waitState == wsMessagePage) &&
                   r.waitTime <= 0 && !(services_.sound && services_.sound->VoiceHeard())) {
            Click(kNoPosition, kNoPosition, true);
        }
    } else if (s.playMode == ScriptPlayMode::Skip || s.playMode == ScriptPlayMode::LogSkip) {
        if (Locked(ScriptLockBit::Skip)) SetPlayMode(ScriptPlayMode::Normal);
        else if (r.waitState >= wsWait) Click(kNoPosition, kNoPosition, true);
    }
}

// Picks the cursor motion label from the wait state and the mode. A button wait shows *OnButton in
// every mode; every unmatched case falls to *Default.
std::string_view TZelScript::WaitCursorLabel() {
    const TScriptRoutine& r = Routine();
    const bool normal = state_.playMode == ScriptPlayMode::Normal, autoMode = state_.playMode == ScriptPlayMode::Auto;
    switch (r.waitState) {
        case wsWait:
            if (normal) return "*OnWait";
            break;
        case wsClick:
            // Only click waits with a negative waitTime get *OnClick or *OnAuto; timed click waits
            // fall to *Default.
            if (r.waitTime < 0 && normal) return "*OnClick";
            if (r.waitTime < 0 && autoMode) return "*OnAuto";
            break;
        case wsMessage:
            if (normal) return "*OnMessage";
            break;
        case wsMessagePage:
            if (normal) return "*OnScroll";
            if (autoMode) return "*OnAuto";
            break;
        case wsButton: return "*OnButton";
        case wsWave:
            if (normal) return "*OnWave";
            break;
        default: break;
    }
    return "*Default";
}

// Takes ownership of both layers; assigning destroys any layers held before.
void TZelScript::SetSystemLayers(std::unique_ptr<TImageLib> cursor, std::unique_ptr<TImageLib> notice) {
    cursorLayer_ = std::move(cursor);
    noticeLayer_ = std::move(notice);
}

// Each frame the cursor restarts its chosen label with false, and both layers advance by elapsed.
void TZelScript::FrameVisuals(int32_t elapsed) {
    if (cursorLayer_) {
        std::string label(WaitCursorLabel());
        // A label that the cursor's animation lacks falls back to *Default.
        if (cursorLayer_->Animation().FindMotion(label) < 0) label = "*Default";
        cursorLayer_->StartLabel(label, false);
        cursorLayer_->Update(0xFFFFFFFFu, elapsed);
    }
    // The after-load label is started once and then cleared, so the notice starts once per load.
    // It is cleared even without a notice layer.
    if (!state_.afterLoadLabel.empty()) {
        if (noticeLayer_) noticeLayer_->StartLabel(state_.afterLoadLabel, true);
        state_.afterLoadLabel.clear();
    }
    if (noticeLayer_) noticeLayer_->Update(0xFFFFFFFFu, elapsed);
}

// The callback computes each system button's look; keep leaves that button as the script set it.
void TZelScript::RefreshSystemButtons() {
    if (!services_.buttons) return;
    services_.buttons->RefreshSystemButtons([this](const TButtonHit& b) {
        IScriptButtons::TLook look;
        const std::string word = AsciiLower(b.action);
        if (word == "custom") {
            look.enabled = (state_.customKeyMask & static_cast<uint32_t>(b.numbers[0])) == 0;
            // enabled tests numbers[0] against customKeyMask, and checked tests numbers[1] against
            // customCheckedMask. A disabled button is never shown checked.
            look.checked = look.enabled && (state_.customCheckedMask & static_cast<uint32_t>(b.numbers[1])) != 0;
        } else if (const int32_t mode = ToggleMode(word)) {
            // A mode asked for this frame counts as on: the button that asked
            // stays checked while the engine enters the mode.
            look.enabled = ModeMayEnter(mode);
            look.checked = look.enabled && (state_.playMode == mode ||
                                            state_.request == ScriptRequest::View + mode - ScriptPlayMode::View);
        } else if (word == "selectload") {
            // Passing false here lets SelectSaveExists query storage only once every 40 calls.
            look.enabled = !Locked(ScriptLockBit::Load) && SelectSaveExists(false);
        } else if (word == "scenereturn" || word == "configvolume" || word == "configvoice") {
            // Not refreshed: these stay as the script made them (a press asks
            // the engine, which looks at the locks and the scene itself).
            look.keep = true;
        } else {
            const TActionRequest r = ButtonRequest(word);
            if (r.request == ScriptRequest::None) look.keep = true;  // no action word of the engine's
            else look.enabled = !Locked(r.lock);
        }
        return look;
    });
}

// Caches whether the select save exists. It queries when refresh is set or when the counter is 0;
// the counter runs 0 to 39 and wraps, so calls 1 to 39 reuse the cache. A refresh also advances
// the counter. Without a saveExists callback the answer is false.
bool TZelScript::SelectSaveExists(bool refresh) {
    if (refresh || selectSaveCalls_ % 40 == 0)
        selectSaveKnown_ = services_.saveExists && services_.saveExists("SelectSaveData.svd");
    selectSaveCalls_ = (selectSaveCalls_ + 1) % 40;
    return selectSaveKnown_;
}

// Records n read lines under key. When n goes past the count recorded before, unread text has been
// reached, so LogSkip ends.
void TZelScript::RecordReadPosition(std::string_view key, int32_t n) {
    IScriptReadLog* log = services_.readLog;
    if (!log || !log->Recording()) return;
    const int32_t before = log->Lines(key);
    log->Record(key, n);
    if (n > before && state_.playMode == ScriptPlayMode::LogSkip) SetPlayMode(ScriptPlayMode::Normal);
}

void TZelScript::SetTextPrefix(std::string_view text) { Reader().SetTextPrefix(text); }
void TZelScript::SetEmptyLineText(std::string_view text) { Reader().SetEmptyLineText(text); }

// Finds the read-log key for the current position. The current label is used if it is readable;
// otherwise the newest routine whose base block sits under a readable label. LogSkip is possible
// when more lines are recorded than the current offset.
bool TZelScript::CanLogSkip() const {
    const IScriptReadLog* log = services_.readLog;
    if (!log) return false;
    std::string key;
    int32_t line = 0;
    const std::string label = reader_.CurrentLabel();
    if (ReadableLabel(label)) {
        // The key is file plus label, e.g. "a.txt" and "@@x" give "a.txt@@x"; only the fallback
        // path below lower-cases the file name.
        key = reader_.CurrentLabelFile() + label;
        line = reader_.LinesSinceLabel();
    } else {
        for (int32_t i = thread_.Count() - 1; i >= 0 && key.empty(); --i) {
            const TScriptBlock* base = thread_.Get(i)->Get(0);
            if (base && base->kind == bkBase && ReadableLabel(base->label)) {
                key = AsciiLower(base->file) + base->label;
                line = base->lineOffset;
            }
        }
    }
    // For example, 12 recorded lines with 12 already passed gives false.
    return !key.empty() && log->Lines(key) > line;
}

// Requires the Jump lock to be off, a scene label to be set, the reader not to be at that label,
// and a routine at index 1 or higher called from it.
bool TZelScript::SceneReturnPossible() const {
    if (Locked(ScriptLockBit::Jump) || state_.sceneLabel.empty()) return false;
    if (EqualsNoCase(reader_.CurrentLabel(), state_.sceneLabel)) return false;
    return thread_.FindRoutineByCallerLabel(state_.sceneLabel) >= 1;
}

void TZelScript::SceneReturn() {
    if (!SceneReturnPossible()) return;
    // The count taken before the return lets AfterRoutineChange compare it with the new count.
    const int32_t before = thread_.Count();
    Return(state_.sceneLabel);
    AfterRoutineChange(before);
    TScriptRoutine& r = Routine();
    // The routine returned to resumes running with its wait and credit times cleared.
    r.waitState = wsRunning;
    r.waitTime = 0;
    r.creditTime = 0;
}

}  // namespace zel
