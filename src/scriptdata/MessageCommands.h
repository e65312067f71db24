// The message window kind ("msg" 7): its payload, the message window of the
// animation player, and the command words scripts drive it with. A window
// takes the image words first (scriptdata/ImageCommands.h), then its own:
// text words that append text or codes ("t", "o", "n", "oc", "orb" ...), the
// page words ("cc" clear, "mc" click), the speaker and voice words, the
// log hand-off, the text area and layout words, and the queries.
//
// The text-replacement kind ("rep" 15) gets the two words through which
// message text lines reach a window: "et" sets the reader's text-line prefix
// (so a line "Hello" becomes, with the prefix "\t,", the command "\t,Hello"
// to the scoped window) and "nt" its empty-line text.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "anim/MessageLib.h"
#include "scriptdata/ImageCommands.h"
#include "scriptdata/uZelObjectData.h"

namespace zel {

class ICommandContext;
class TObjectCommandRegistry;
class TZelObjectManager;

class TMessageObjectPayload : public TImagePayloadOf<TMessageLib> {
public:
    TMessageObjectPayload(IGameFiles* files, TAnimationResources& resources, IAnimationSound* sound,
                          const TMessageServices* services)
        : TImagePayloadOf(files, resources, sound, services) {
        // A script's window types at the player's message speed unless the
        // text sets one ("[spd,n]").
        window.SetUseConfiguredSpeed(true);
        // ... and at the player's text scale.
        window.SetPlayerTextScale(true);
        // Its finished pages are read aloud when the player asks for it.
        window.SetSpeaksPages(true);
    }

    std::string DescribeState() const override;
    // The click of a message wait comes as a hit test: the window takes it
    // and selects nothing.
    bool HitTest(uint32_t layerMask, int32_t, int32_t) override {
        window.Click(layerMask);
        return false;
    }
    int MessageState() const override { return window.State(); }

    TMessageLib& window = held_;
};

// The message words; true when the word is one of them (or an image word).
bool MessageCommand(ICommandContext& c, TMessageLib& window, TZelObjectManager* objects);

// Makes the payloads of the message kind and registers its words, and those
// of the button kinds (scriptdata/ButtonCommands.h). services
// (fonts, voice, log, configured times) may be null and must outlive the
// manager's objects.
void RegisterMessageKinds(TZelObjectManager& objects, IGameFiles* files, TAnimationResources& resources,
                          IAnimationSound* sound = nullptr, const TMessageServices* services = nullptr);

// The text-line words of the "rep" kind, on the reader of the script that
// runs them.
struct TTextLineHooks {
    std::function<void(ICommandContext&, const std::string&)> setPrefix, setEmptyLine;
};
void RegisterTextLineWords(TObjectCommandRegistry& registry, TTextLineHooks hooks);

}  // namespace zel
