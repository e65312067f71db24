/*
 * Gives the configuration words the run's settings through one IConfigHost. Each call with a
 * `defaults` flag picks the shipped defaults when it is true and the active record when it is
 * false, then finds the field by key, font slot or speaker index. Every accessor returns a pointer
 * or reference into that record, so callers read and write the settings in place. Keys are matched
 * without case against a fixed table of member pointers.
 */
#include "shell/EngineConfig.h"

#include <algorithm>

#include "base/Sjis.h"
#include "shell/SystemConfigLib.h"

namespace zel {

namespace {

class TEngineConfigHost final : public IConfigHost {
public:
    // Scans the table in order and returns null for an unknown key, so callers can tell it apart.
    // For example, "fpslimit" resolves to &r.FPSLimit.
    int32_t* Setting(std::string_view key, bool defaults) override {
        TSystemData& r = Record(defaults);
        struct TKey {
            const char* name;
            int32_t TSystemData::*field;
        };
        static constexpr TKey kKeys[] = {
            {"FullScreen", &TSystemData::FullScreen},
            {"ColorMode", &TSystemData::ColorMode},
            {"FPSLimit", &TSystemData::FPSLimit},
            {"Interlace", &TSystemData::Interlace},
            {"StreamLength", &TSystemData::StreamLength},
            {"CacheSize", &TSystemData::CacheSize},
            {"MovieDecoder", &TSystemData::MovieDecoder},
            {"CRCCheck", &TSystemData::CRCCheck},
            {"SurfaceMemory", &TSystemData::SurfaceMemory},
            {"TaskTrayMode", &TSystemData::TaskTrayMode},
            {"UseGamePad", &TSystemData::UseGamePad},
            {"ForceDirectSoundMode", &TSystemData::ForceDirectSoundMode},
            {"BGMVolume", &TSystemData::BGMVolume},
            {"VOICEVolume", &TSystemData::VOICEVolume},
            {"SEVolume", &TSystemData::SEVolume},
            {"BGMMute", &TSystemData::BGMMute},
            {"VOICEMute", &TSystemData::VOICEMute},
            {"SEMute", &TSystemData::SEMute},
            {"MessageSpeed", &TSystemData::MessageSpeed},
            {"MessageAlpha", &TSystemData::MessageAlpha},
            {"AutoPlayWaitTime", &TSystemData::AutoPlayWaitTime},
            {"AutoPlayClickTime", &TSystemData::AutoPlayClickTime},
        };
        for (const TKey& k : kKeys)
            if (EqualsNoCase(k.name, key)) return &(r.*k.field);
        return nullptr;
    }
    std::string& FontName(int slot, bool defaults) override { return Font(slot, defaults).Name; }
    int32_t& FontValue(int slot, int which, bool defaults) override {
        TSystemData::FontSlot& f = Font(slot, defaults);
        // A `which` of 0 selects AA and 1 selects Style; any other value falls through to
        // StyleColor.
        return which == 0 ? f.AA : which == 1 ? f.Style : f.StyleColor;
    }
    // Reads only the active lists. The first list holding the name or "*" wins, so a "*" in list 0
    // sends every name to speaker 0. A name found in no list gives -1.
    int Speaker(std::string_view name) const override {
        const auto& lists = ActiveSettings().ActorList;
        for (size_t a = 0; a < lists.size(); ++a)
            for (const std::string& item : lists[a])
                if (item == "*" || EqualsNoCase(item, name)) return static_cast<int>(a);
        return -1;
    }
    int32_t& SpeakerVolume(int speaker, bool defaults) override {
        // The index is clamped, so -1 reads entry 0 and 40 reads entry 31.
        return Record(defaults).ActorVolume[static_cast<size_t>(std::clamp(speaker, 0, 31))];
    }
    int32_t& SpeakerMute(int speaker, bool defaults) override {
        return Record(defaults).ActorMute[static_cast<size_t>(std::clamp(speaker, 0, 31))];
    }
    std::string& Text(int which) override {
        TSystemData& r = ActiveSettings();
        // A `which` of 0 gives VersionText, 1 gives FormCaption and anything else gives GameTitle,
        // always from the active record.
        return which == 0 ? r.VersionText : which == 1 ? r.FormCaption : r.GameTitle;
    }

private:
    static TSystemData& Record(bool defaults) { return defaults ? DefaultSettings() : ActiveSettings(); }
    static TSystemData::FontSlot& Font(int slot, bool defaults) {
        // A slot outside 0..7 is clamped to the nearest end, so slot 9 edits slot 7.
        return Record(defaults).Font[static_cast<size_t>(std::clamp(slot, 0, 7))];
    }
};

}  // namespace

IConfigHost& EngineConfigHost() {
    // The host is built on first use, and every later caller gets that same instance.
    static TEngineConfigHost host;
    return host;
}

}  // namespace zel
