/*
 * Holds a text-entry dialog's title, prompt, text and length limit, shows them through an
 * IDialogHost, and writes the four values to a stream and reads them back. For each entry the host
 * calls a check that converts the UTF-8 text to Shift-JIS and tests its byte length and
 * characters. The free functions build that check's result and the limit note; an empty string
 * means the text passes.
 */
#include "screens/ZelTextDialog.h"

#include <cstdio>

#include "base/MemStream.h"
#include "base/Sjis.h"
#include "platform/Dialogs.h"

namespace zel {

namespace {

std::string Limit(const char* utf8Format, int32_t maximum) {
    char buf[160];
    // The limit goes in twice, as given and halved, because length is counted in Shift-JIS bytes.
    // With maximum 20 the note reads 20 and 10, since a two-byte character takes two bytes.
    std::snprintf(buf, sizeof buf, utf8Format, maximum, maximum / 2);
    return Sj(buf);
}

bool Forbidden(uint8_t b) { return b < 32 || b == '"' || b == ',' || b == '\\' || b == '{' || b == '}'; }

}  // namespace

// Any negative maximum means no limit, not only -1: a limit below 0 would
// refuse every text, the empty one too.
std::string CheckPlayerText(std::string_view sjis, int32_t maximum) {
    if (maximum >= 0 && sjis.size() > static_cast<size_t>(maximum))
        return Limit("最大%d文字(2バイト文字は%d文字)までです。", maximum);
    // Only the byte at each position NextCharPos yields is tested against the forbidden set, not
    // every byte of the text.
    for (size_t i = 0; i < sjis.size(); i = NextCharPos(sjis, i))
        if (Forbidden(static_cast<uint8_t>(sjis[i]))) return Sj("使用禁止文字が含まれています。");
    return {};
}

std::string CheckPlayerTextUtf8(std::string_view utf8, int32_t maximum, std::string& sjis) {
    sjis.clear();
    if (!Utf8ToSjis(utf8, sjis)) {
        sjis = Sj(utf8);
        return Sj("使用できない文字が含まれています（Shift-JISで表せない文字です）。");
    }
    return CheckPlayerText(sjis, maximum);
}

std::string PlayerTextLimitLabel(int32_t maximum) {
    return maximum < 0 ? std::string() : Limit("最大%d文字(２バイト文字は%d文字)までです。", maximum);
}

void TZelTextDialog::Reset() {
    title_ = Sj("テキスト入力ダイアログ");
    prompt_ = Sj("入力してください。");
    text_.clear();
    maximum_ = -1;
}

int TZelTextDialog::Show(IDialogHost& host) {
    TTextInputRequest r;
    r.caption = title_;
    r.group = title_;
    r.prompt = prompt_;
    r.note = PlayerTextLimitLabel(maximum_);
    r.ok = Sj("ＯＫ");
    r.cancel = Sj("キャンセル");
    const int32_t maximum = maximum_;
    // The limit is copied when the dialog opens, so the check keeps that value while the host
    // runs.
    r.check = [maximum](std::string_view utf8, std::string& sjis) { return CheckPlayerTextUtf8(utf8, maximum, sjis); };
    std::string text = text_;
    const int accepted = host.TextInput(r, text) == 1 ? 1 : 0;
    // The edited text is kept whether or not the host reports acceptance.
    text_ = text;
    return accepted;
}

void TZelTextDialog::Save(TMemoryStream& s) const {
    WriteLenString(s, title_);
    WriteLenString(s, prompt_);
    WriteLenString(s, text_);
    s.WriteI32(maximum_);
}

void TZelTextDialog::Load(TMemoryStream& s) {
    // All four values are read before any is stored, so a read that throws part way leaves the
    // dialog as it was.
    std::string title = ReadLenString(s);
    std::string prompt = ReadLenString(s);
    std::string text = ReadLenString(s);
    const int32_t maximum = s.ReadI32();
    title_ = std::move(title);
    prompt_ = std::move(prompt);
    text_ = std::move(text);
    maximum_ = maximum;
}

}  // namespace zel
