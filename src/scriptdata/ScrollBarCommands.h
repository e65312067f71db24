// The scroll bar kind ("bar" 9): its payload, the scroll bar of the
// animation player (a knob and a track), and the words that drive it: "l"
// loads the knob and the track, "p" places it, "v" and "mv" set the value
// and the maximum, "i", "e", "d", "in", "out", "dc", "sc", "ui" and "us" as
// for images, and the queries. A press on the track (the pointer's button
// pass) moves the value there.
#pragma once

#include <cstdint>
#include <string>

#include "anim/ScrollBarLib.h"
#include "scriptdata/HeldPayload.h"
#include "scriptdata/uZelObjectData.h"

namespace zel {

class ICommandContext;
class TZelObjectManager;

class TScrollBarObjectPayload : public THeldPayload<TImageScrollBar> {
public:
    // objects: whose pointer passes reach the bar (their modifier flags
    // tell a drag); may be null.
    TScrollBarObjectPayload(IGameFiles* files, TAnimationResources& resources, IAnimationSound* sound,
                            const TZelObjectManager* objects = nullptr)
        : THeldPayload(files, resources, sound), objects_(objects) {}

    std::string DescribeState() const override;
    // With the left button held the knob follows the pointer.
    void PointerMove(uint32_t layerMask, int32_t x, int32_t y) override;
    void PointerButton(uint32_t layerMask, int32_t x, int32_t y) override { bar.ClickAt(layerMask, x, y); }
    void RememberResources() override { bar.RecordDeferred(); }
    void RestoreResources() override { bar.ApplyDeferred(); }

    TImageScrollBar& bar = held_;

private:
    const TZelObjectManager* objects_;
};

// The scroll bar words; true when the word is one of them.
bool ScrollBarCommand(ICommandContext& c, TImageScrollBar& bar, TZelObjectManager* objects);

void RegisterScrollBarKind(TZelObjectManager& objects, IGameFiles* files, TAnimationResources& resources,
                           IAnimationSound* sound = nullptr);

}  // namespace zel
