/*
 * Holds the placeholder and accelerator rules used to build dialog content: case-insensitive
 * replacement in captions and bodies, and picking and matching a button's accelerator character.
 */
#include "screens/DialogModel.h"

#include "base/Sjis.h"
#include "base/SjisText.h"

namespace zel {

std::string ApplyCaption(std::string_view caption, std::string_view appTitle) {
    // Example: "Save - %%%APP" with the title "Game" gives "Save - Game", and an empty caption
    // gives just "Game".
    return ReplaceNoCase(caption.empty() ? std::string_view("%%%app") : caption, "%%%app", appTitle);
}

std::string ApplyBody(std::string_view text, std::string_view lineBreak) {
    return ReplaceNoCase(text, "%%%n", lineBreak);
}

std::string AcceleratorOf(std::string_view caption) {
    // Steps by whole characters, so a "(" byte inside a two-byte character is never taken.
    // "Yes(Y)" gives "Y", and a caption ending in "(" gives an empty accelerator.
    for (size_t i = 0; i < caption.size(); i = NextCharPos(caption, i)) {
        if (caption[i] != '(') continue;
        const size_t at = i + 1;
        if (at >= caption.size()) return {};
        return std::string(caption.substr(at, CharLen(caption, at)));
    }
    return {};
}

TDialogButton MakeButton(std::string caption, int32_t result) {
    TDialogButton b;
    b.accelerator = AcceleratorOf(caption);
    b.caption = std::move(caption);
    b.result = result;
    return b;
}

int FindAccelerator(const std::vector<TDialogButton>& buttons, std::string_view typed) {
    // An empty key matches nothing, and the first matching button wins.
    if (typed.empty()) return -1;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (!buttons[i].accelerator.empty() && EqualsNoCase(buttons[i].accelerator, typed)) return static_cast<int>(i);
    return -1;
}

}  // namespace zel
