// What the interpreter asks of the buttons among its objects: the button a
// pointer hits (with its name, user values and action), and the system
// buttons' state that it refreshes every frame. Declared beside the objects
// so that the button kinds implement it without reaching up into the
// interpreter.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zel {

// What a button (draw class 3) or system button (draw class 8) under the
// pointer offers. A button gives its object name and its four user numbers
// and texts; a system button its action word, its argument text and its two
// numbers, and whether it is checked.
struct TButtonHit {
    std::string name;
    std::array<int32_t, 4> numbers{};
    std::array<std::string, 4> texts;
    std::string action;
    std::string argument;
    bool checked = false;
};

// The buttons of a script's object manager, as the interpreter's events ask
// for them (scriptdata/ButtonCommands.h answers from the manager's objects).
class IScriptButtons {
public:
    virtual ~IScriptButtons() = default;
    // The button under (x, y), the last in list order; false when none.
    virtual bool HitButton(uint32_t layerMask, int32_t x, int32_t y, TButtonHit& hit) = 0;
    // The enabled system button with an action word under (x, y); before
    // answering, the buttons are updated once (10 ms) so that the press shows.
    virtual bool HitSystemButton(uint32_t layerMask, int32_t x, int32_t y, TButtonHit& hit) = 0;
    virtual void SetSystemButtonChecked(const std::string& name, bool checked) = 0;
    // Every system button with an action word is shown enabled or disabled,
    // checked or not, as look answers for it; one whose look says keep is
    // left as the script made it.
    struct TLook {
        bool enabled = true;
        bool checked = false;
        bool keep = false;
    };
    virtual void RefreshSystemButtons(const std::function<TLook(const TButtonHit&)>& look) = 0;
};

}  // namespace zel
