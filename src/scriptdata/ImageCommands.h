// The image kinds ("img" 6, "simg" 18): their payload, the image object of
// the animation player, and the command words scripts drive them with.
//
// Conventions every object command family follows (the message window and
// button families build on these): arguments are evaluated unless a word
// takes them raw; an empty argument reads as 0 or the empty text; a query
// word ("?...") first clears the whole of ResultInt, ResultStr and ResultObj
// and writes its answers from element 0, while the "g..." words write element
// 0 (and what they name) without clearing; file arguments go through the
// search paths with the seen-file notice; a word no handler takes is reported
// by the interpreter as undefined for the object.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "anim/ImageLib.h"
#include "scriptdata/HeldPayload.h"
#include "scriptdata/uZelObjectData.h"

namespace zel {

class ICommandContext;
class IGameFiles;
class TZelObjectManager;

// Keyboard and pad navigation to an image object, a message window or a
// button: a target while it is visible, its mouse mask shares a bit with
// layerMask and its navigation offset ("sp") is not (0,0); the point is its
// anchored position plus that offset.
bool ImageNavigationPoint(const TImageLib& image, uint32_t layerMask, int32_t& x, int32_t& y);

// What an image object (or a window or button) keeps over a display reset:
// RememberImage records its files, its enabled state and its label. The
// display keeps every picture in memory, so RestoreImage only acts on an
// object that lost its main picture since: it loads the files again, shows
// or hides it and restarts the label (a disabled object that stayed in view
// with its "*Disable" label is disabled again rather than hidden). An
// object that kept its pictures is left as it is, so a reset neither
// restarts its motion nor drops a picture that exists only in memory.
struct TRememberedImage {
    bool visible = false, enabled = false;
    std::string main;
};
void RememberImage(TImageLib& image, TRememberedImage& kept);
void RestoreImage(TImageLib& image, const TRememberedImage& kept);

// The payload of a kind that holds an image object or one built on it (a
// message window, a button): the pointer, keyboard navigation and display
// resets act on the image as on any image object.
template <class T>
class TImagePayloadOf : public THeldPayload<T> {
public:
    using THeldPayload<T>::THeldPayload;

    void PointerMove(uint32_t layerMask, int32_t x, int32_t y) override { this->held_.SetMouse(layerMask, x, y); }
    bool NavigationPoint(uint32_t layerMask, int32_t& x, int32_t& y) const override {
        return ImageNavigationPoint(this->held_, layerMask, x, y);
    }
    void RememberResources() override { RememberImage(this->held_, kept_); }
    void RestoreResources() override { RestoreImage(this->held_, kept_); }

private:
    TRememberedImage kept_;
};

// An image object as the payload of an object of an image kind.
class TImageObjectPayload : public TImagePayloadOf<TImageLib> {
public:
    // (files, resources, sound), as an image object takes them.
    using TImagePayloadOf::TImagePayloadOf;

    std::string DescribeState() const override;

    TImageLib& image = held_;
};

// The image words; true when the word is one of them. The message window and
// button families try these first.
bool ImageCommand(ICommandContext& c, TImageLib& image, TZelObjectManager* objects);

// Makes the payloads of the image kinds and registers their words with the
// manager's handlers.
void RegisterImageKinds(TZelObjectManager& objects, IGameFiles* files, TAnimationResources& resources,
                        IAnimationSound* sound = nullptr);

}  // namespace zel
