// A button or image of a built-in screen (the system menu, the save/load
// screen): a TButtonLib placed by the screen's layout. Its first file is the
// picture or ABMP animation, its second replaces the animation's picture 0
// (so one animated frame serves many entries). Every state shows through
// the animation's labels: the state label the screen gives ("*Enable",
// "*Continue"), *OnMouse / *OffMouse under the pointer, *OnLock while
// locked, *OnCheck while checked, *OnClick on a click (with the sounds the
// animation plays there) and *Disable as the hide transition. A plain
// picture has none of these labels and so shows unchanged in every state.
//
// A slot's text is typed with message codes into the button's text area
// (its TextSize, else the picture's bounds) with the run's font slots; an
// animation with a "*messurface" picture shows the text there, any other
// gets it drawn over the picture. A thumbnail given with SetPicture is drawn
// at the entry's top-left corner on the entry's layer.
#pragma once

#include <cstdint>
#include <string>

#include "anim/ButtonLib.h"
#include "screens/ZelFileSelect.h"

namespace zel {

class IAnimationSound;
class IGameFiles;
class TARGB8888CellDraw;
struct TAnimationResources;
struct TMessageServices;

// What a screen's entries are made with.
struct TScreenButtonKit {
    IGameFiles* files = nullptr;
    TAnimationResources* resources = nullptr;
    IAnimationSound* sound = nullptr;            // may be null: silent
    const TMessageServices* services = nullptr;  // fonts of the slot texts; may be null
    TARGB8888CellDraw* cells = nullptr;          // where the entries draw
};

class TScreenButton final : public IFileEntry {
public:
    // first, second: game paths (empty: none); hit: the hit area relative
    // to the entry; textArea: the text area (all 0: the picture's bounds).
    TScreenButton(const TScreenButtonKit& kit, const std::string& first, const std::string& second, int32_t x,
                  int32_t y, int32_t z, const TRect& hit, const TRect& textArea);

    void Reset() override;
    void SetState(const std::string& label) override;
    void SetLocked(bool locked) override { button_.SetLocked(locked); }
    bool Locked() const override { return button_.Locked(); }
    void SetChecked(bool checked) override { button_.SetChecked(checked); }
    bool Checked() const override { return button_.Checked(); }
    void Hover(int32_t x, int32_t y) override { button_.SetMouse(~0u, x, y); }
    bool Hit(int32_t x, int32_t y) const override { return button_.Visible() && button_.HitTest(x, y); }
    bool Click(int32_t x, int32_t y) override { return button_.Visible() && button_.ClickAt(~0u, x, y); }
    void Hide() override { button_.Disable(); }
    void Advance(int32_t ms) override;
    void Draw(TARGB8888& frame) const override;
    void SetVisible(bool on) override;
    bool Visible() const override { return button_.Visible(); }
    void SetText(const std::string& text) override;
    void SetPicture(const TARGB8888* picture) override { picture_ = picture; }
    void MoveTo(int32_t x, int32_t y, int32_t z) override;
    int32_t X() const override { return button_.X(); }
    int32_t Y() const override { return button_.Y(); }
    int32_t Z() const override { return button_.Layer(); }

    TButtonLib& Button() { return button_; }

private:
    TARGB8888CellDraw* cells_;
    // The image object's drawing is not const; drawing changes nothing here.
    mutable TButtonLib button_;
    TRect textArea_;
    bool textOnSurface_ = false;  // the animation shows the text itself
    bool hasArea_ = false;        // the text layer is made
    std::string text_;
    const TARGB8888* picture_ = nullptr;
};

}  // namespace zel
