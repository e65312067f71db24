// The button kinds ("btn" 8 and the system script's "sbtn" 19): their
// payload, the button of the animation player, and the words that drive it.
// A button takes the message and image words first
// (scriptdata/MessageCommands.h), then its own: "bc" clicks it at its
// navigation point, "ck" and "lk" check and lock it, "?bc", "?ck" and "?lk"
// ask.
//
// TObjectButtons answers the interpreter's button questions from the
// buttons among a manager's objects: the button a pointer click hits, its
// name and its four user numbers and texts.
//
// System buttons ("sbtn") carry their action in their user values, where an
// author sets them with the image words: user text 0 ("us") is the action
// word ("auto", "skip", "log", "save", "menu", "custom" ...), user text 1
// the request argument (a label of the system script, or empty), user
// numbers 0 and 1 ("ui") the custom-key bit and the checked bit of a
// "custom" button. A system button without an action word is an ordinary
// button of the system pass.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "anim/ButtonLib.h"
#include "scriptdata/ImageCommands.h"
#include "scriptdata/ScriptButtons.h"
#include "scriptdata/uZelObjectData.h"

namespace zel {

class ICommandContext;
class TZelObjectManager;

class TButtonObjectPayload : public TImagePayloadOf<TButtonLib> {
public:
    // (files, resources, sound, services), as a button takes them.
    using TImagePayloadOf::TImagePayloadOf;

    std::string DescribeState() const override;
    // A pointer click: true when it clicked the button.
    bool HitTest(uint32_t layerMask, int32_t x, int32_t y) override { return button.ClickAt(layerMask, x, y); }

    TButtonLib& button = held_;
};

// The button words; true when the word is one of them (or a message or
// image word).
bool ButtonCommand(ICommandContext& c, TButtonLib& button, TZelObjectManager* objects);

// Makes the payloads of both button kinds and registers their words (the
// message kinds register them beside their own). services may be null and
// must outlive the manager's objects.
void RegisterButtonKinds(TZelObjectManager& objects, IGameFiles* files, TAnimationResources& resources,
                         IAnimationSound* sound = nullptr, const TMessageServices* services = nullptr);

class TObjectButtons final : public IScriptButtons {
public:
    explicit TObjectButtons(TZelObjectManager& objects) : objects_(objects) {}
    bool HitButton(uint32_t layerMask, int32_t x, int32_t y, TButtonHit& hit) override;
    bool HitSystemButton(uint32_t layerMask, int32_t x, int32_t y, TButtonHit& hit) override;
    void SetSystemButtonChecked(const std::string& name, bool checked) override;
    // Enables or disables (a button with a "*Disable" label greys out, one
    // without hides) and checks each system button with an action word.
    void RefreshSystemButtons(const std::function<TLook(const TButtonHit&)>& look) override;

private:
    TZelObjectManager& objects_;
};

}  // namespace zel
