// What a modal dialog drawn in the game window reads from it: the window's
// SDL events turned into pointer, key, text and composition events, the
// pointer shown while the dialog is up, the IME's text input switched on over
// a field. The dialog's own drawing lives above the platform (the widget
// kit); this is the window half of it.
//
// Pointer positions arrive in game pixels: the display's renderer has a
// logical size, so SDL maps window pixels through the letterbox before the
// events are queued. The text-input rectangle goes the other way, game
// pixels to window pixels, for the IME's candidate window.
//
// A close request (the title bar, SDL_QUIT) ends the wait and is kept back;
// End queues it again, so the game's own close path still runs once the
// dialog is done.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/Rect.h"
#include "platform/KitEvent.h"

union SDL_Event;

namespace zel {

class TSdlWindow;

class TSdlDialogInput {
public:
    explicit TSdlDialogInput(TSdlWindow& window) : window_(window) {}

    // A dialog opens: the pointer is shown (the game may have hidden it) and
    // the text-input state is remembered for End.
    void Begin();
    // Waits up to ms for events and appends what they mean (at most a few
    // hundred, so that pointer motion cannot keep a dialog from drawing).
    // Every event but a close request is also handed to passOn. False once a
    // close request or a quit signal (platform/QuitSignals.h) came.
    bool Wait(int ms, std::vector<TKitEvent>& out, const std::function<void(const SDL_Event&)>& passOn);
    // One SDL event as a dialog sees it (appended to out); false for a close
    // request.
    bool Translate(const SDL_Event& e, std::vector<TKitEvent>& out);
    // The IME composes over field (game pixels) while on.
    void SetTextInput(bool on, const TRect& field);
    // The dialog is done: pointer and text input as they were, a kept-back
    // close request queued again.
    void End();

private:
    TSdlWindow& window_;
    bool closeAsked_ = false;  // a close request waits to be queued again
    bool cursorWasShown_ = true, textWasOn_ = false, textOn_ = false;
    bool composing_ = false, committed_ = false;
    uint32_t committedAt_ = 0;
};

}  // namespace zel
