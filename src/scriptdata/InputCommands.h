// The input object ("inp", kind 30): questions about keys and buttons, the
// codes active this frame, the pointer and wheel, moving the pointer (to a
// position or to the nearest selectable object in a direction), the cursor,
// injected keys, the script's recent click and the pending clicks of button
// and scroll-bar objects.
//
// Injected keys go into the input's own key slots and are read back like the
// player's keys; nothing is sent to the operating system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel {

class TZelObjectManager;

// The engine's input device as the input words drive it (the shell's TInput
// behind it).
class IInputWordsHost {
public:
    virtual ~IInputWordsHost() = default;
    // The question of bits 16-19 of the input code.
    virtual bool Test(uint32_t code) const = 0;
    // The decimal codes answering question (0..4) this frame.
    virtual std::vector<std::string> ActiveCodes(uint32_t question) const = 0;
    virtual int32_t PointerX() const = 0;
    virtual int32_t PointerY() const = 0;
    virtual int32_t WheelDelta() const = 0;
    virtual void MovePointer(int32_t x, int32_t y) = 0;
    virtual void SetCursorVisible(bool on) = 0;
    virtual void SetCursorHideDelay(int32_t ms) = 0;
    virtual void Inject(uint32_t code) = 0;
    // The game screen: the bounds of the pointer moves.
    virtual int32_t ScreenWidth() const = 0;
    virtual int32_t ScreenHeight() const = 0;
};

// "kl" answers at most this many codes (the length of ResultInt).
inline constexpr size_t kMaxListedCodes = 16;

// input may be null (no input device): the questions then answer 0 and the
// moves do nothing.
void RegisterInputCommands(TZelObjectManager& objects, IInputWordsHost* input);

}  // namespace zel
