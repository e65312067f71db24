/*
 * Two dialog hosts. TSdlDialogHost shows SDL message boxes through ShowBox, which converts the
 * Shift-JIS texts to UTF-8. TScriptedDialogHost answers from two queues: integers for button
 * choices and UTF-8 texts for input-like dialogs. It records each dialog in its history before
 * answering and calls onShown. Refused texts and overwrite questions go through its own Message
 * and Confirm, so they also appear in the history and use up queued answers. The picker rules
 * (start folder, targets, answer parsing) come from PickerRules.
 */
#include "platform/Dialogs.h"

#include <SDL.h>

#include <cstdio>
#include <utility>

#include "base/Sjis.h"
#include "platform/PickerRules.h"

namespace zel {

namespace {

// Returns the id of the chosen button: the first button is the Return default, and the one whose
// id equals escapeAnswer is the Escape default; an empty caption shows "OK".
int ShowBox(const std::string& title, const std::string& text, const std::vector<std::pair<int, std::string>>& buttons,
            int escapeAnswer) {
    const std::string utitle = SjisToUtf8(title);
    const std::string utext = SjisToUtf8(text);
    std::vector<std::string> captions;
    for (auto& b : buttons) captions.push_back(SjisToUtf8(b.second.empty() ? std::string("OK") : b.second));
    // The button data keep c_str pointers into captions, so captions is filled completely first
    // and left unchanged while the box is shown.
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].first == escapeAnswer) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, buttons[i].first, captions[i].c_str()});
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = utitle.c_str();
    box.message = utext.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int hit = escapeAnswer;
    if (SDL_ShowMessageBox(&box, &hit) != 0) {
        // No display to show it on: say it on standard error and take the safe answer.
        std::fprintf(stderr, "%s\n", utext.c_str());
        return escapeAnswer;
    }
    return hit;
}

}  // namespace

void TSdlDialogHost::Message(const std::string& text, const std::string& button) {
    if (text.empty()) return;
    // A single button whose answer, 0, is never examined.
    ShowBox(Title(), text, {{0, button}}, 0);
}

int TSdlDialogHost::Confirm(const std::string& text, const std::string& yes, const std::string& no) {
    if (text.empty()) return 1;
    // Yes (1) is the Return default and no (0) the Escape answer.
    return ShowBox(Title(), text, {{1, yes}, {0, no}}, 0);
}

int TSdlDialogHost::ConfirmClose(const std::string& text, const std::string& exitCaption,
                                 const std::string& cancelCaption, const std::string& titleCaption) {
    if (text.empty()) return 1;
    // Buttons in the order quit, back to title, cancel; Escape picks cancel (-1).
    return ShowBox(Title(), text, {{1, exitCaption}, {0, titleCaption}, {-1, cancelCaption}}, -1);
}

int TSdlDialogHost::Confirm3(const std::string& text, const std::string& yes, const std::string& no,
                             const std::string& cancel) {
    if (text.empty()) return 1;
    return ShowBox(
        Title(), text,
        {{1, yes.empty() ? "Yes" : yes}, {0, no.empty() ? "No" : no}, {-1, cancel.empty() ? "Cancel" : cancel}}, -1);
}

int32_t TSdlDialogHost::ChooseFromList(const TListRequest& request) {
    std::vector<std::pair<int, std::string>> buttons;
    for (size_t i = 0; i < request.lines.size(); ++i)
        if (request.Enabled(i)) buttons.emplace_back(static_cast<int>(i), request.lines[i]);
    if (buttons.empty()) return -1;
    buttons.emplace_back(-1, request.cancel.empty() ? std::string("Cancel") : request.cancel);
    // The caption serves as both the box's title, when given, and its message text.
    return ShowBox(request.caption.empty() ? Title() : request.caption, request.caption, buttons, -1);
}

bool PutTextOnClipboard(const std::string& sjis) {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(SjisToUtf8(sjis).c_str()) == 0;
}

std::string CheckTextAnswer(const TTextInputRequest& request, std::string_view utf8, std::string& sjis) {
    if (request.check) return request.check(utf8, sjis);
    sjis.clear();
    if (!Utf8ToSjis(utf8, sjis)) return Sj("この文字は使用できません（Shift-JISで表せない文字が含まれています）。");
    return {};
}

int TScriptedDialogHost::TextInput(const TTextInputRequest& request, std::string& text) {
    Record({"text", request.prompt});
    // Each queued text is tried in turn; a refused one is shown as a message and the next is
    // tried; with none left the dialog cancels with 0.
    while (!texts_.empty()) {
        const std::string answer = texts_.front();
        texts_.pop_front();
        std::string sjis;
        const std::string refusal = CheckTextAnswer(request, answer, sjis);
        if (refusal.empty()) {
            text = sjis;
            return 1;
        }
        Message(refusal, "OK");
        // The refused text stays in the field, as far as Shift-JIS holds it.
        text = Sj(answer);
    }
    return 0;
}

void TScriptedDialogHost::Record(Shown shown) {
    shown_.push_back(std::move(shown));
    if (onShown) onShown();
}

int TScriptedDialogHost::Next() {
    // default_ starts at 1, so an empty queue answers yes or quit.
    if (answers_.empty()) return default_;
    const int a = answers_.front();
    answers_.pop_front();
    return a;
}

void TScriptedDialogHost::Message(const std::string& text, const std::string& /*button*/) {
    if (text.empty()) return;
    Record({"message", text});
    if (echo_) std::fprintf(stderr, "%s\n", SjisToUtf8(text).c_str());
}

int TScriptedDialogHost::Confirm(const std::string& text, const std::string&, const std::string&) {
    if (text.empty()) return 1;
    Record({"confirm", text});
    // Any answer other than 1 counts as no.
    return Next() == 1 ? 1 : 0;
}

int TScriptedDialogHost::Confirm3(const std::string& text, const std::string&, const std::string&, const std::string&) {
    if (text.empty()) return 1;
    Record({"confirm3", text});
    if (echo_) std::fprintf(stderr, "%s\n", SjisToUtf8(text).c_str());
    const int a = Next();
    // Answers are clamped to [-1, 1]: a queued 5 gives 1, a queued -3 gives -1.
    return a > 1 ? 1 : (a < -1 ? -1 : a);
}

int32_t TScriptedDialogHost::ChooseFromList(const TListRequest& request) {
    std::string shown = request.caption;
    for (const std::string& l : request.lines) shown += "\n" + l;
    shown += "\n" + (request.ok.empty() ? std::string("OK") : request.ok) + "\n" +
             (request.cancel.empty() ? std::string("Cancel") : request.cancel);
    Record({"list", shown});
    if (echo_) std::fprintf(stderr, "%s\n", SjisToUtf8(shown).c_str());
    // -2 stands for "no answer queued"; a queued -2 acts the same and picks the first row that may
    // be chosen. For enabled {false, true}, that is row 1. A disabled or out-of-range answer gives
    // -1.
    int a = -2;
    if (!answers_.empty()) {
        a = answers_.front();
        answers_.pop_front();
    }
    if (a == -2)
        for (size_t i = 0; i < request.lines.size() && a == -2; ++i)
            if (request.Enabled(i)) a = static_cast<int>(i);
    return a >= 0 && request.Enabled(static_cast<size_t>(a)) ? a : -1;
}

int TScriptedDialogHost::TextView(const TTextViewRequest& request, std::string& text) {
    Record({"view", text});
    if (echo_) std::fprintf(stderr, "%s\n", SjisToUtf8(text).c_str());
    // A queued 2 presses copy, which is recorded as a clipboard entry; the answer after it then
    // decides how the viewer closes.
    if (!request.copy.empty() && !answers_.empty() && answers_.front() == 2) {
        answers_.pop_front();
        Record({"clipboard", text});
    }
    // With an OK button, anything but a queued 0 closes with OK; without one, the result is always
    // 0. One answer is used up either way.
    if (!request.ok.empty() && (answers_.empty() || answers_.front() != 0)) {
        if (!answers_.empty()) answers_.pop_front();
        return 1;
    }
    if (!answers_.empty()) answers_.pop_front();
    return 0;
}

int TScriptedDialogHost::ConfirmClose(const std::string& text, const std::string&, const std::string&,
                                      const std::string&) {
    if (text.empty()) return 1;
    Record({"close", text});
    const int a = Next();
    return a > 1 ? 1 : (a < -1 ? -1 : a);
}

bool TScriptedDialogHost::AcceptStart() {
    if (answers_.empty()) return false;
    const int a = answers_.front();
    answers_.pop_front();
    return a == 1;
}

int TScriptedDialogHost::PickColour(uint32_t& colour) {
    char start[16];
    // Recorded as "$" plus six hex digits of the low 24 bits: 0x12ABCDEF shows "$abcdef".
    std::snprintf(start, sizeof start, "$%.6x", colour & 0xFFFFFFu);
    Record({"colour", start});
    if (texts_.empty()) {
        if (!AcceptStart()) return 0;
        // Accepting the start drops the top byte, as a parsed answer would hold only RRGGBB.
        colour &= 0xFFFFFFu;
        return 1;
    }
    while (!texts_.empty()) {
        const std::string answer = texts_.front();
        texts_.pop_front();
        if (const std::optional<uint32_t> c = ParseColourAnswer(answer)) {
            colour = *c;
            return 1;
        }
        // The refusal shows the expected forms, then the refused text on the next line.
        Message(Sj("色は $RRGGBB か R,G,B (0〜255) の形で指定してください。") + "\r\n" + Sj(answer), "OK");
    }
    return 0;
}

int TScriptedDialogHost::ChooseFile(const TFileRequest& request, std::string& file) {
    const std::string folder = FileDialogStart(request, FileHome());
    Record({"file", request.caption + "\n" + Sj(folder)});
    std::string sjis;
    if (texts_.empty()) {
        // With no text queued, the starting file name is used only when it exists and a queued 1
        // accepts it; it still passes the same check and overwrite question as a typed name.
        if (request.file.empty() || !AcceptStart()) return 0;
        const std::string target = FileDialogTarget(request, folder, SjisToUtf8(request.file));
        if (!CheckFileAnswer(request, target, sjis).empty()) return 0;
        const std::string question = OverwriteQuestion(request, target);
        if (!question.empty() && Confirm(question, OverwriteYes(), OverwriteNo()) != 1) return 0;
        file = sjis;
        return 1;
    }
    while (!texts_.empty()) {
        const std::string answer = texts_.front();
        texts_.pop_front();
        const std::string target = FileDialogTarget(request, folder, answer);
        const std::string refusal = CheckFileAnswer(request, target, sjis);
        if (!refusal.empty()) {
            Message(refusal, "OK");
            continue;
        }
        // A file that exists is replaced only when the player says so.
        const std::string question = OverwriteQuestion(request, target);
        // A declined overwrite moves on to the next queued text rather than cancelling.
        if (!question.empty() && Confirm(question, OverwriteYes(), OverwriteNo()) != 1) continue;
        file = sjis;
        return 1;
    }
    return 0;
}

int TScriptedDialogHost::ChooseFont(const TFontRequest& request, std::vector<std::string>& values) {
    const TFontChoice start = InitialFont(request);
    Record({"font", FontDialogTexts(request).caption + "\n" + start.face});
    if (texts_.empty()) {
        // With no text queued, a start without a face cancels even when a 1 is queued.
        if (start.face.empty() || !AcceptStart()) return 0;
        values = FontValues(start);
        return 1;
    }
    while (!texts_.empty()) {
        const std::string answer = texts_.front();
        texts_.pop_front();
        if (const std::optional<TFontChoice> c = ParseFontAnswer(answer, start)) {
            values = FontValues(*c);
            return 1;
        }
        Message(Sj("フォントは 名前,サイズ,太字(0/1),斜体(0/1) の形で指定してください。") + "\r\n" + Sj(answer), "OK");
    }
    return 0;
}

}  // namespace zel
