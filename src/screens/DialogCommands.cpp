/*
 * Registers script command handlers for two object kinds: the text-input dialog object, whose
 * words set the fields of a TZelTextDialog and show it, and the standard dialogs object, whose
 * words show host dialogs. Each handler reads the command code and arguments from the
 * ICommandContext, calls the IDialogHost and writes the answers back as results, returning false
 * for any word it does not handle. With no host, nothing is shown and the words get fixed answers.
 * TCaption swaps the host's title for the dialog's caption and puts the old title back when the
 * word returns.
 */
#include "screens/DialogCommands.h"

#include <cstdio>

#include "base/Sjis.h"
#include "base/SjisText.h"
#include "platform/Dialogs.h"
#include "screens/DialogModel.h"
#include "screens/EngineDialogs.h"
#include "screens/ZelTextDialog.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/uZelObjectData.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {

namespace {

constexpr uint8_t kKindTextDialog = 22, kKindStandardDialogs = 33;

// The caption of one dialog: the title argument ("%%%app" in it the
// application title), or the application title when it is empty; the host's
// title comes back afterwards.
class TCaption {
public:
    // Keeps the host's title before changing it. An empty title leaves the title alone, yet the
    // destructor still writes back the saved one.
    TCaption(IDialogHost& host, const std::string& title) : host_(host), saved_(host.Title()) {
        // Example: the title "Log - %%%app" with the host title "Game" becomes "Log - Game".
        if (!title.empty()) host_.SetTitle(ApplyCaption(title, saved_));
    }
    ~TCaption() { host_.SetTitle(saved_); }

private:
    IDialogHost& host_;
    std::string saved_;
};

// The colour picker, the file dialogs and the font dialog; false for
// another word.
bool PickerWord(ICommandContext& c, IDialogHost* host) {
    const int32_t code = c.Code();
    if (code == Cmd("c")) {
        // The first argument gives the picker's starting colour.
        uint32_t colour = static_cast<uint32_t>(c.IntArg(1));
        const int accepted = host && host->PickColour(colour) == 1 ? 1 : 0;
        char text[16];
        // The result string is the colour in hex after a dollar sign, at least six digits long:
        // 0xFF8000 gives "$ff8000", and 16 bytes hold any 32-bit value.
        std::snprintf(text, sizeof text, "$%.6x", colour);
        c.ClearResults();
        // Result 0 is 1 only when the picker returned 1; result 1 is the colour as it stands after
        // the picker.
        c.SetResultInt(accepted, 0);
        c.SetResultInt(static_cast<int32_t>(colour), 1);
        c.SetResultStr(text);
    } else if (code == Cmd("o") || code == Cmd("s")) {
        TFileRequest request;
        request.save = code == Cmd("s");
        request.file = c.StrArg(1);
        request.caption = c.StrArg(2);
        request.folder = c.StrArg(3);
        request.extension = c.StrArg(4);
        request.filter = c.StrArg(5);
        // Starts from the given file name; the chosen name comes back only when the dialog is
        // accepted.
        std::string file = request.file;
        const int accepted = host && host->ChooseFile(request, file) == 1 ? 1 : 0;
        c.ClearResults();
        c.SetResultInt(accepted);
        c.SetResultStr(accepted ? file : std::string());
    } else if (code == Cmd("f")) {
        TFontRequest request;
        // Arguments 1 to 7 go to the host as they are; at most 16 answer strings come back, as
        // results 0 to 15.
        for (size_t i = 1; i <= 7; ++i) request.arguments.push_back(c.StrArg(i));
        std::vector<std::string> values;
        const int accepted = host && host->ChooseFont(request, values) == 1 ? 1 : 0;
        c.ClearResults();
        c.SetResultInt(accepted);
        for (size_t i = 0; i < values.size() && i < 16; ++i) c.SetResultStr(values[i], static_cast<int32_t>(i));
    } else {
        return false;
    }
    return true;
}

bool StandardDialogWord(ICommandContext& c, TZelObjectManager* objects, IDialogHost* host) {
    const int32_t code = c.Code();
    // The picker words are tried first, and they take no caption.
    if (PickerWord(c, host)) return true;
    if (code != Cmd("d1") && code != Cmd("d2") && code != Cmd("d3") && code != Cmd("d") && code != Cmd("t") &&
        code != Cmd("sl"))
        return false;
    const std::string text = c.StrArg(1), title = c.StrArg(2);
    c.ClearResults();
    // Without a host nothing shows: "d" answers 1 as a message would, "d1" answers 0, and the
    // other words leave the results cleared.
    if (!host) {
        if (code == Cmd("d1") || code == Cmd("d")) c.SetResultInt(code == Cmd("d") ? 1 : 0);
        return true;
    }
    // The caption stays in force until the word returns.
    TCaption caption(*host, title);
    switch (code) {
        case Cmd("d1"): host->Message(text, c.StrArg(3)); return true;
        case Cmd("d2"): c.SetResultInt(host->Confirm(text, c.StrArg(3), c.StrArg(4)) == 1 ? 1 : 0); return true;
        // The three-way answer is passed on exactly as the host returned it, while d2's answer is
        // folded to 1 or 0.
        case Cmd("d3"): c.SetResultInt(host->Confirm3(text, c.StrArg(3), c.StrArg(4), c.StrArg(5))); return true;
        case Cmd("d"): {
            const std::string second = c.StrArg(4);
            // Without a second button this is a plain message, answered 1.
            if (second.empty()) {
                host->Message(text, c.StrArg(3));
                c.SetResultInt(1);
            } else {
                c.SetResultInt(host->Confirm(text, c.StrArg(3), second) == 1 ? 1 : 0);
            }
            return true;
        }
        case Cmd("t"): {
            // The caption is the host's title now (TCaption above).
            const TPlainTextAnswer a = ShowPlainTextInput(*host, text, "", c.StrArg(3), c.StrArg(4), c.StrArg(5));
            c.SetResultInt(a.accepted);
            c.SetResultStr(a.text);
            return true;
        }
        default: break;
    }
    // "sl": the viewer over the lines of a list object.
    TZelObjectDataCustom* o = objects ? objects->Find(text) : nullptr;
    auto* list = o ? dynamic_cast<TStringListPayload*>(o->Payload()) : nullptr;
    // A name that is no list shows nothing and answers as a cancelled viewer:
    // a dialog command does not fail.
    if (!list) return true;
    TTextViewRequest view;
    // The caption is the host's title now (TCaption above).
    view.group = c.StrArg(3);
    view.copy = c.StrArg(4);
    view.ok = c.StrArg(5);
    view.cancel = c.StrArg(6);
    view.editable = c.IntArg(7) == 1;
    view.width = c.IntArg(8);
    view.height = c.IntArg(9);
    // The list's lines are joined with CRLF for the viewer; an empty list gives an empty text.
    std::string whole;
    for (const std::string& line : list->List.Items()) {
        if (!whole.empty()) whole += "\r\n";
        whole += line;
    }
    const std::string before = whole;
    const int ok = host->TextView(view, whole);
    c.SetResultInt(ok == 1 ? 1 : 0);
    // The list is replaced only when the viewer was accepted, editing was allowed and the text
    // actually changed; otherwise its lines stay as they were.
    if (ok == 1 && view.editable && whole != before) {
        list->List.Clear();
        for (std::string_view line : SplitLines(whole)) list->List.Lines().emplace_back(line);
    }
    return true;
}

bool TextDialogWord(ICommandContext& c, TZelTextDialog& d, IDialogHost* host) {
    switch (c.Code()) {
        case Cmd("c"): d.SetTitle(c.StrArg(1)); return true;
        case Cmd("p"): d.SetPrompt(c.StrArg(1)); return true;
        case Cmd("t"): d.SetText(c.StrArg(1)); return true;
        case Cmd("l"): d.SetMaximum(c.IntArg(1)); return true;
        case Cmd("i"): d.Reset(); return true;
        case Cmd("e"): {
            // Without a host the dialog is not shown and answers 0 with an empty text.
            const int accepted = host ? d.Show(*host) : 0;
            c.ClearResults();
            c.SetResultInt(accepted);
            c.SetResultStr(accepted ? d.Text() : std::string());
            return true;
        }
        default: return false;
    }
}

}  // namespace

void RegisterTextDialogWords(TObjectCommandRegistry& registry, std::shared_ptr<TZelTextDialog> dialog,
                             IDialogHost* host) {
    // A null dialog registers nothing, so this kind then has no words.
    if (!dialog) return;
    // The handler holds its own copy of the shared pointer, which keeps the dialog alive while the
    // handler is registered.
    registry.Register(kKindTextDialog, [dialog, host](ICommandContext& c, std::string_view) {
        return TextDialogWord(c, *dialog, host);
    });
}

void RegisterStandardDialogWords(TObjectCommandRegistry& registry, TZelObjectManager* objects, IDialogHost* host) {
    registry.Register(kKindStandardDialogs, [objects, host](ICommandContext& c, std::string_view) {
        return StandardDialogWord(c, objects, host);
    });
}

}  // namespace zel
