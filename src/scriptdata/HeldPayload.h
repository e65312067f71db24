// The payloads of the drawn kinds (image, message window, button, scroll bar)
// each hold one object of their subsystem and hand it the calls every drawn
// object answers alike: reset, its state record, the frame's update and
// draw, its layer. THeldPayload forwards those once; a kind adds what is its
// own (pointer, hit test, navigation, display resets). RegisterPayloadKind
// plugs a kind into a manager: the factory of its payloads and the handler
// that finds a named object's payload for the kind's words.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "scriptdata/ObjectCommands.h"
#include "scriptdata/uZelObjectData.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {

template <class T>
class THeldPayload : public IObjectPayload {
public:
    template <class... Args>
    explicit THeldPayload(Args&&... args) : held_(std::forward<Args>(args)...) {}

    void Reset() override { held_.Reset(); }
    bool SaveToStream(TMemoryStream& stream) const override {
        held_.SaveState(stream);
        return true;
    }
    bool LoadFromStream(TMemoryStream& stream) override { return held_.LoadState(stream); }
    void Update(uint32_t layerMask, int32_t elapsedMs) override { held_.Update(layerMask, elapsedMs); }
    void Draw(TARGB8888CellDraw& cells, uint32_t layerMask, int32_t shiftX, int32_t shiftY) override {
        held_.Draw(cells, layerMask, shiftX, shiftY);
    }
    int32_t Layer() const override { return held_.Layer(); }

protected:
    T held_;
};

// make() gives a new payload of type P; words(c, payload) answers a command
// sent to an object of the kind (false: not one of its words).
template <class P, class Make, class Words>
void RegisterPayloadKind(TZelObjectManager& objects, uint8_t kind, Make make, Words words) {
    objects.SetPayloadFactory(kind,
                              [make](uint8_t, std::string_view) -> std::unique_ptr<IObjectPayload> { return make(); });
    objects.Handlers().Register(kind, [&objects, words](ICommandContext& c, std::string_view name) {
        TZelObjectDataCustom* o = objects.Find(name);
        auto* p = o ? dynamic_cast<P*>(o->Payload()) : nullptr;
        return p && words(c, *p);
    });
}

}  // namespace zel
