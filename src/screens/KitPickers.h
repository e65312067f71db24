// The pickers of the standard dialog object in the game window's kit: a
// colour picker (three sliders, red, green and blue 0..255, over a swatch),
// the open and save file dialogs (a folder's entries, folders first and then
// the files the chosen filter matches, and a file-name field) and the font
// dialog (the usable font families, a size, bold and italic). Each is a
// modal the dialog host runs; tests drive them with kit events.
//
// Keys: Tab and Shift+Tab move the focus; Enter accepts (a folder row or a
// typed folder name is entered instead), Esc cancels. A focused slider
// moves with Left and Right (16 at a time with PageUp and PageDown, to the
// ends with Home and End); a focused list with Up and Down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/PickerRules.h"
#include "screens/KitModal.h"
#include "screens/WidgetKit.h"

namespace zel {

// Rows of text to choose one from, scrolled to keep the selection in view.
struct TKitRows {
    TRect rect;
    std::vector<std::string> rows;  // Shift-JIS
    int32_t selected = -1, top = 0;
    int32_t Shown(const TKitPainter& p) const;
    TRect RowRect(int32_t i, const TKitPainter& p) const;
    // The row under (x, y), or -1.
    int32_t RowAt(int32_t x, int32_t y, const TKitPainter& p) const;
    void Select(int32_t row, const TKitPainter& p);
    void Draw(TARGB8888& image, const TKitPainter& p, bool focused) const;
};

// The buttons and focus handling the pickers share: a panel, the controls
// (counted 0..controls-1 in the focus order) and OK and cancel buttons
// after them.
class TKitPickerBase : public IKitModal {
public:
    int32_t Result() const override { return result_; }
    const std::string& Refusal() const override { return refusal_; }
    const TKitPanel& Panel() const { return panel_; }
    const std::vector<TKitButton>& Buttons() const { return buttons_; }
    // The focused control (buttons follow the controls).
    int32_t Focus() const { return focus_; }

protected:
    TKitPickerBase(const TKitPainter& painter, int32_t controls, std::string caption, std::string ok,
                   std::string cancel);
    // Panel at the centre, buttons along its bottom; the client area's top left.
    void PlaceFrame(int32_t screenWidth, int32_t screenHeight, int32_t w, int32_t clientHeight, int32_t& x, int32_t& y);
    // Tab, Esc, Enter on a button and presses of the buttons; Running when
    // the event was not theirs and Done for an answer. handled says which.
    Step Common(const TKitEvent& e, bool& handled);
    // OK: the picker's check (Done, or Refused with refusal_ set).
    virtual Step Accept() = 0;
    void DrawFrame(TARGB8888& canvas) const;

    const TKitPainter& painter_;
    TKitPanel panel_;
    std::vector<TKitButton> buttons_;
    int32_t controls_, focus_ = 0, pressed_ = -1;
    int32_t result_ = 0;
    std::string refusal_;
};

class TKitColourPicker final : public TKitPickerBase {
public:
    // colour is 0xRRGGBB (higher bits ignored).
    TKitColourPicker(uint32_t colour, const std::string& caption, const TKitPainter& painter);
    void Layout(int32_t screenWidth, int32_t screenHeight) override;
    Step Handle(const TKitEvent& e) override;
    void Draw(TARGB8888& canvas) const override;
    uint32_t Colour() const;
    const TKitSlider& Slider(int i) const { return sliders_[static_cast<size_t>(i)]; }
    const TRect& Swatch() const { return swatch_; }

private:
    Step Accept() override { return (result_ = 1, Step::Done); }
    TKitSlider sliders_[3];
    TKitLabel names_[3];
    TRect swatch_;
    int32_t dragging_ = -1;
};

class TKitFileDialog final : public TKitPickerBase {
public:
    // home: the folder an empty or relative request folder is taken in.
    TKitFileDialog(const TFileRequest& request, const std::string& home, const std::string& title,
                   const TKitPainter& painter);
    void Layout(int32_t screenWidth, int32_t screenHeight) override;
    Step Handle(const TKitEvent& e) override;
    void Draw(TARGB8888& canvas) const override;
    bool WantsText() const override { return focus_ == 0; }
    TRect TextRect() const override { return field_.rect; }
    // The chosen file as the script gets it (Shift-JIS, "\" separators).
    const std::string& Answer() const { return answer_; }
    // The chosen file as a host path (UTF-8).
    const std::string& Target() const { return target_; }
    const std::string& Folder() const { return folder_; }
    const TKitRows& Entries() const { return list_; }
    const TKitTextField& Field() const { return field_; }
    const TKitChoice& Filter() const { return filter_; }

private:
    struct TEntry {
        std::string name;  // UTF-8, as on disk
        bool folder = false;
    };
    Step Accept() override;
    void Enter(const std::string& folder);
    void Refresh();
    // Enter on a row or a double click: a folder is entered, a file accepted.
    Step Open(int32_t row);

    TFileRequest request_;
    std::vector<TFileFilter> filters_;
    std::string folder_, answer_, target_;
    std::vector<TEntry> entries_;
    TKitLabel where_;
    TKitTextField field_;
    TKitRows list_;
    TKitChoice filter_;
};

class TKitFontDialog final : public TKitPickerBase {
public:
    TKitFontDialog(const TFontRequest& request, std::vector<std::string> families, const std::string& title,
                   const TKitPainter& painter);
    void Layout(int32_t screenWidth, int32_t screenHeight) override;
    Step Handle(const TKitEvent& e) override;
    void Draw(TARGB8888& canvas) const override;
    TFontChoice Choice() const;
    const TKitRows& Families() const { return list_; }
    const TKitChoice& Size() const { return size_; }
    const TKitCheck& Bold() const { return bold_; }
    const TKitCheck& Italic() const { return italic_; }

private:
    Step Accept() override;
    TKitRows list_;
    TKitChoice size_;
    TKitCheck bold_, italic_;
    TKitLabel sizeLabel_;
};

}  // namespace zel
