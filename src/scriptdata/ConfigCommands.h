// The configuration object ("cfg", kind 23): short words that read and write
// the player's settings. Every setting has three words: the setter, "?" and
// the word (the current value) and "d" and the word (the default the game
// ships). A setter that changes a setting the engine must take up again
// (volumes, full screen, fonts ...) asks for the apply-all request (6) of the
// script that ran it; the others only store the value. The eight fonts and
// the 32 speakers' voice volume and mute have words of their own.
//
// The settings live in the shell's record of the run; IConfigHost is how the
// words reach it from this layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

class TObjectCommandRegistry;

class IConfigHost {
public:
    virtual ~IConfigHost() = default;
    // The integer setting of a configuration key ("FPSLimit", "BGMVolume"...):
    // the run's value, or the game's default; null for a key it does not hold.
    virtual int32_t* Setting(std::string_view key, bool defaults) = 0;
    // Font slot 0..7: its name, and its anti-aliasing (0), style (1) and
    // style colour (2).
    virtual std::string& FontName(int slot, bool defaults) = 0;
    virtual int32_t& FontValue(int slot, int which, bool defaults) = 0;
    // The speaker a name belongs to (the first of the 32 voice-name lists that
    // holds the name, without regard to case, or "*"); -1 for none.
    virtual int Speaker(std::string_view name) const = 0;
    virtual int32_t& SpeakerVolume(int speaker, bool defaults) = 0;
    virtual int32_t& SpeakerMute(int speaker, bool defaults) = 0;
    // The texts the system object's words set: 0 the game's version text, 1
    // the window caption template, 2 the application title.
    virtual std::string& Text(int which) = 0;
};

// The words find the settings through the script's system host
// (ISystemObjectHost::Config); a script without one does not take them.
void RegisterConfigCommands(TObjectCommandRegistry& registry);

// Every command word the configuration object takes (the setting words with
// their "?" and "d" forms, the font and speaker words), for the script linter.
std::vector<std::string> ConfigCommandWords();

}  // namespace zel
