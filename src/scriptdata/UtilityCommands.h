// The utility object ("misc", kind 29): checksums and the name encoding, new
// identifiers, the uptime, folders, file-name parts, file checks, copying a
// game file out, the system information and opening a file with the desktop;
// the clipboard object ("clip", kind 32); the extension hooks ("ext", kind
// 35); and the network kind ("tcp", kind 21), which accepts every word and
// does nothing (the engine has no network).
//
// Clipboard texts are Shift-JIS in scripts and UTF-8 on the clipboard; list
// lines go on it joined by CR LF and come back split at CR LF, LF or CR.
// Only text is supported: "gt" never answers 2 and "cb" puts nothing on it.
//
// "exct" starts nothing on its own: the player is asked first, in a dialog
// that names what will be opened, so a downloaded game cannot start programs
// behind the player's back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zel {

class IClipboard;
class IDialogHost;
class IGameFiles;
class TZelObjectManager;

struct TUtilityServices {
    IClipboard* clipboard = nullptr;  // none: the clipboard is empty and takes nothing
    IDialogHost* dialogs = nullptr;   // where "exct" asks; none: nothing is opened
    IGameFiles* files = nullptr;      // what "ptof" copies from
    // The game root: where plain files are looked up ("gfe") and written
    // ("ptof"); script paths stay inside it.
    std::string root = ".";
    // The answer of the built-in system information to a query (Shift-JIS);
    // none: every query answers the empty text.
    std::function<std::string(std::string_view query)> systemInfo;
    // Whether game pack n (0..15) is open.
    std::function<bool(int32_t n)> packOpen;
    // Opens a host path or an address (UTF-8) with the desktop's handler,
    // once the player has agreed.
    std::function<bool(const std::string& target)> open;
    // The extension hooks: the text of "s" and the initialisation of "i".
    std::function<void(const std::string& text)> textHook;
    std::function<void()> initHook;
};

// File-name parts as the "misc" words give them; the separator is the last
// "\" that is a character of its own (a trail byte 0x5C is not one), and an
// extension is the last "." after it.
std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// The "info" answer: for the memory and drive sizes (keys holding "mem,avail",
// "mem,total", "drive,avail" or "drive,total", any case) the number of bytes
// becomes whole megabytes.
std::string SystemInfoAnswer(std::string_view key, std::string answer);

// A new identifier: 32 upper-case hexadecimal digits from a random (version 4) GUID.
std::string NewIdentifier();

// The services are copied; the pointers in them must outlive the manager.
void RegisterUtilityCommands(TZelObjectManager& objects, const TUtilityServices& services);

}  // namespace zel
