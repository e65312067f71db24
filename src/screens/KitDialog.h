// A dialog of the widget kit: a TDialogContent laid out in a panel at the centre
// of the screen, driven by kit events: a message or question, a text input,
// a list to choose a row from, or a text viewer. It knows nothing of windows, so tests
// drive it with events and look at the picture it draws.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/DialogModel.h"
#include "screens/KitModal.h"
#include "screens/WidgetKit.h"

namespace zel {

class TKitDialog final : public IKitModal {
public:
    TKitDialog(TDialogContent content, const TKitPainter& painter);
    // Checks the field's text when the button of result 1 is pressed: empty
    // accepts (sjis the text to keep), else the message to show.
    std::function<std::string(std::string_view utf8, std::string& sjis)> check;
    // The viewer's copy button (result kCopyResult): the whole text goes here.
    std::function<void(const std::string& sjis)> copy;

    void Layout(int32_t screenWidth, int32_t screenHeight) override;
    Step Handle(const TKitEvent& e) override;
    void Draw(TARGB8888& canvas) const override;

    int32_t Result() const override { return result_; }
    // The refusal of the last Refused step (Shift-JIS).
    const std::string& Refusal() const override { return refusal_; }
    // The field's text as accepted or edited (Shift-JIS).
    const std::string& FieldText() const { return fieldSjis_; }
    TKitTextField& Field() { return field_; }
    // The selected row of a list dialog (-1: none) and where row i is drawn.
    int32_t SelectedRow() const { return selected_; }
    TRect RowRect(size_t i) const;
    const TKitTextView& View() const { return view_; }
    const TKitPanel& Panel() const { return panel_; }
    const std::vector<TKitButton>& Buttons() const { return buttons_; }
    size_t Focus() const { return focus_; }
    bool FieldFocused() const { return fieldFocused_; }
    // Whether typed text goes somewhere (the field, an editable viewer), and where.
    bool WantsText() const override { return fieldFocused_ || content_.viewEditable; }
    TRect TextRect() const override { return fieldFocused_ ? field_.rect : view_.rect; }
    // The viewer's text, as edited (Shift-JIS).
    const std::string& ViewText() const { return content_.viewText; }

private:
    Step Press(size_t button);
    void MoveFocus(int32_t by);
    // The next row that may be selected from the selected one, in direction by.
    void MoveSelection(int32_t by);
    bool RowEnabled(size_t i) const {
        return i < content_.rows.size() && (i >= content_.rowEnabled.size() || content_.rowEnabled[i]);
    }
    void LayoutViewer(int32_t screenWidth, int32_t screenHeight);
    // An editable viewer: typed text and line breaks go at the end, Backspace
    // takes the last character (a line break whole).
    void EditView(std::string_view sjis, bool backspace);

    TDialogContent content_;
    const TKitPainter& painter_;
    TKitPanel panel_;
    TKitLabel body_, note_;
    std::vector<TKitButton> buttons_;
    TKitTextField field_;
    TRect rowsRect_;
    int32_t selected_ = -1, rowTop_ = 0;
    TKitTextView view_;
    size_t focus_ = 0;
    bool fieldFocused_ = false;
    int pressed_ = -1;
    int32_t result_ = 0;
    std::string refusal_, fieldSjis_;
};

}  // namespace zel
