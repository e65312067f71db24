/*
 * Adapts TInput and TZelSystemKey to the interpreter's service interfaces. The key-table calls
 * forward to keys_, and the cursor and pointer calls forward to input_. Once a frame, ServiceInput
 * builds a TPlayerInput from both for TZelScript::ServicePlayerInput.
 */
#include "shell/InputEvents.h"

#include <algorithm>

#include "script/ZelScriptLib.h"
#include "shell/uInputDevice.h"
#include "shell/uZelSystemKey.h"

namespace zel {

// The event service's reset clears the key table, while the input service's Reset below resets
// TInput; the two overloads touch different objects.
void TScriptInputEvents::Reset(TZelScript&) { keys_.Clear(); }

void TScriptInputEvents::Reset() { input_.Reset(); }

void TScriptInputEvents::SetCursor(bool visible, int32_t hideDelayMs) {
    input_.SetCursorVisible(visible);
    // The delay is written only when it differs from the current one.
    if (hideDelayMs != input_.CursorHideDelay()) input_.SetCursorHideDelay(hideDelayMs);
}

void TScriptInputEvents::Bind(uint32_t code, std::string action, std::string number, std::string label) {
    // The empty string passed second is the one field the script words never set.
    keys_.Bind(code, std::move(action), std::string(), std::move(number), std::move(label));
}
void TScriptInputEvents::Unbind(uint32_t code) { keys_.Unbind(code); }
void TScriptInputEvents::Clear() { keys_.Clear(); }
void TScriptInputEvents::SetDisabled(bool on) { keys_.SetDisabled(on); }
bool TScriptInputEvents::Disabled() const { return keys_.Disabled(); }
// A word is an action word only when SystemKeyActionCode maps it to a nonzero code.
bool TScriptInputEvents::IsActionWord(std::string_view word) const { return SystemKeyActionCode(word) != 0; }

void TScriptInputEvents::MovePointer(int32_t x, int32_t y) { input_.MovePointer(x, y); }

uint32_t TScriptInputEvents::PointerModifiers() const { return input_.Modifiers(); }

void TScriptInputEvents::ServiceInput(TZelScript& script, bool processInput) {
    TPlayerInput in;
    // Fired() returns null when no key fired, leaving in.fired false.
    if (const TSystemKeyData* fired = keys_.Fired()) {
        in.fired = true;
        in.key.action = SystemKeyActionCode(fired->action);
        in.key.label = fired->label;
        in.key.number = static_cast<uint32_t>(TextToInt(fired->number));
    }
    // The pointer is known only when both coordinates differ from kUnknown; otherwise x and y keep
    // TPlayerInput's defaults.
    in.pointerKnown = input_.PointerX() != TInput::kUnknown && input_.PointerY() != TInput::kUnknown;
    if (in.pointerKnown) {
        in.x = input_.PointerX();
        in.y = input_.PointerY();
    }
    // Slot 1 is the left mouse button.
    in.leftPressed = input_.Test(1);
    script.ServicePlayerInput(in, processInput);
}

void TScriptInputEvents::Click(TZelScript& script) {
    // If either coordinate is unknown, the click carries kNoPosition for both.
    if (input_.PointerX() == TInput::kUnknown || input_.PointerY() == TInput::kUnknown)
        script.Click(TZelScript::kNoPosition, TZelScript::kNoPosition, false);
    else script.Click(input_.PointerX(), input_.PointerY(), false);
}

}  // namespace zel
