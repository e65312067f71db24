// What the dialog host runs as a modal dialog in the game window: something
// laid out on the screen, stepped by kit events and drawn over the shaded
// game picture until it has its answer.
#pragma once

#include <cstdint>
#include <string>

#include "base/Rect.h"
#include "platform/KitEvent.h"

namespace zel {

class TARGB8888;

class IKitModal {
public:
    // Refused: an answer was refused; Refusal() is the message shown before
    // the dialog goes on.
    enum class Step { Running, Done, Refused };
    virtual ~IKitModal() = default;
    virtual void Layout(int32_t screenWidth, int32_t screenHeight) = 0;
    virtual Step Handle(const TKitEvent& e) = 0;
    virtual void Draw(TARGB8888& canvas) const = 0;
    virtual int32_t Result() const = 0;
    virtual const std::string& Refusal() const = 0;
    // Whether typed text goes somewhere now, and where (for the IME).
    virtual bool WantsText() const { return false; }
    virtual TRect TextRect() const { return {}; }
};

}  // namespace zel
