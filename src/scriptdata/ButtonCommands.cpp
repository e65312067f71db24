/*
 * Gives the two button object kinds their words and answers the interpreter's button questions
 * from the manager's objects. ButtonCommand tries the message and image words before its own
 * click, check and lock words, and RegisterButtonKinds binds it, with a payload factory, to both
 * kinds. TObjectButtons hit-tests the manager's objects, picks out system buttons whose user text
 * 0 is set, and turns them into TButtonHit records. RefreshSystemButtons lets a caller's function
 * decide each such button's enabled and checked look.
 */
#include "scriptdata/ButtonCommands.h"

#include "base/IntMath.h"
#include "scriptdata/MessageCommands.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/SystemCommands.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {

std::string TButtonObjectPayload::DescribeState() const {
    std::string s = "button " + button.FileName(0);
    s += button.Checked() ? " checked" : "";
    s += button.Locked() ? " locked" : "";
    s += button.Visible() ? " shown" : " hidden";
    return s;
}

bool ButtonCommand(ICommandContext& c, TButtonLib& b, TZelObjectManager* objects) {
    // A word the message handler takes never reaches the button's own cases below.
    if (MessageCommand(c, b, objects)) return true;
    auto answer = [&](bool v) {
        // Every query clears the Result values first, then answers 1 or 0 as an integer.
        c.ClearResults();
        c.SetResultInt(v ? 1 : 0);
    };
    switch (c.Code()) {
        case Cmd("bc"): {
            // With the script's input layer mask, as a pointer click there.
            ISystemObjectHost* host = c.SystemHost();
            // Without a system host every layer bit is set, so the click is tested against all
            // layers.
            const uint32_t mask = host ? host->LayerMask(0) : 0xFFFFFFFFu;
            // The click point is the button's position plus its offset, each sum saturated to 32
            // bits so a large offset cannot wrap to the far side.
            b.ClickAt(mask, SatInt32(int64_t{b.X()} + b.ButtonOffsetX()), SatInt32(int64_t{b.Y()} + b.ButtonOffsetY()));
            return true;
        }
        case Cmd("ck"): b.SetChecked((c.IntArg(1) & 0xFF) != 0); return true;
        case Cmd("lk"): b.SetLocked((c.IntArg(1) & 0xFF) != 0); return true;
        case Cmd("?bc"):
            answer(b.ClickCountdown() > 0);
            // The same click is reported until the next update, no longer.
            if (b.ClickCountdown() > 0) b.SetClickCountdown(1);
            return true;
        case Cmd("?ck"): answer(b.Checked()); return true;
        case Cmd("?lk"): answer(b.Locked()); return true;
        default: return false;
    }
}

void RegisterButtonKinds(TZelObjectManager& objects, IGameFiles* files, TAnimationResources& resources,
                         IAnimationSound* sound, const TMessageServices* services) {
    // One factory and one handler serve both kinds; the lambdas hold resources and objects by
    // reference, so both must outlive the registered kinds.
    for (uint8_t kind : {kKindButton, kKindSysButton})
        RegisterPayloadKind<TButtonObjectPayload>(
            objects, kind,
            [files, &resources, sound, services] {
                return std::make_unique<TButtonObjectPayload>(files, resources, sound, services);
            },
            [&objects](ICommandContext& c, TButtonObjectPayload& p) { return ButtonCommand(c, p.button, &objects); });
}

namespace {

// The button of a system button object that has an action word; null for
// anything else.
TButtonLib* SystemButton(TZelObjectDataCustom* o) {
    if (!o || o->TypeNo != kKindSysButton) return nullptr;
    // The dynamic_cast makes an object of the system kind with any other payload count as no
    // system button.
    auto* p = dynamic_cast<TButtonObjectPayload*>(o->Payload());
    return p && !p->button.userStrings[0].empty() ? &p->button : nullptr;
}

TButtonHit SystemButtonHit(const TZelObjectDataCustom& o, const TButtonLib& b) {
    TButtonHit hit;
    hit.name = o.ObjectName;
    // All four user numbers and texts are copied; the action and argument repeat user texts 0 and
    // 1.
    hit.numbers = b.userInts;
    hit.texts = b.userStrings;
    hit.action = b.userStrings[0];
    hit.argument = b.userStrings[1];
    hit.checked = b.Checked();
    return hit;
}

}  // namespace

bool TObjectButtons::HitSystemButton(uint32_t layerMask, int32_t x, int32_t y, TButtonHit& hit) {
    TZelObjectDataCustom* o = objects_.HitTestAll(layerMask, x, y, DrawClassBit(8));
    TButtonLib* b = SystemButton(o);
    if (!b) return false;
    // One short update, so the press shows before the action runs.
    objects_.UpdateAll(layerMask, 10, DrawClassBit(8));
    // The record is filled after the update, so the checked bit is read as it stands after the
    // press.
    hit = SystemButtonHit(*o, *b);
    return true;
}

void TObjectButtons::SetSystemButtonChecked(const std::string& name, bool checked) {
    if (TButtonLib* b = SystemButton(objects_.Find(name))) b->SetChecked(checked);
}

void TObjectButtons::RefreshSystemButtons(const std::function<TLook(const TButtonHit&)>& look) {
    for (size_t i = 0; i < objects_.Slots(); ++i) {
        TZelObjectDataCustom* o = objects_.At(i);
        TButtonLib* b = SystemButton(o);
        if (!b) continue;
        const TLook l = look(SystemButtonHit(*o, *b));
        // A kept button is left as it is, its checked state included.
        if (l.keep) continue;
        // Only a change: a disabled button that shows its "*Disable" label
        // would hide on a second Disable.
        if (l.enabled && !b->Enabled()) b->Enable();
        else if (!l.enabled && b->Enabled()) b->Disable();
        // The checked bit is written on every pass, whether or not the enabled state changed.
        b->SetChecked(l.checked);
    }
}

bool TObjectButtons::HitButton(uint32_t layerMask, int32_t x, int32_t y, TButtonHit& hit) {
    TZelObjectDataCustom* o = objects_.HitTestAll(layerMask, x, y, kButtonClasses);
    if (!o) return false;
    // Cleared first so nothing from an earlier hit remains; an object hit without a button payload
    // still counts as a hit, with only its name filled.
    hit = TButtonHit{};
    hit.name = o->ObjectName;
    if (auto* p = dynamic_cast<TButtonObjectPayload*>(o->Payload())) {
        hit.numbers = p->button.userInts;
        hit.texts = p->button.userStrings;
        hit.checked = p->button.Checked();
    }
    return true;
}

}  // namespace zel
