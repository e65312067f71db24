// The desktop facilities that scripts reach through the utility and clipboard
// objects: the clipboard, the user's special folders and opening a file or
// address with the desktop's own handler.
//
// The clipboard is an interface with the SDL one for a window and a memory one
// for headless runs and tests. Its texts are UTF-8; the script side converts
// from and to Shift-JIS. SDL's clipboard takes text only; the memory one
// also holds a picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // The text on the clipboard (UTF-8), or nullopt when it holds none.
    virtual std::optional<std::string> Text() = 0;
    // False when the platform has no clipboard now.
    virtual bool SetText(const std::string& utf8) = 0;
    // Puts a picture (width x height ARGB pixels, row by row) in place of
    // what the clipboard held; false when this clipboard takes no pictures.
    virtual bool SetPicture(int /*width*/, int /*height*/, std::vector<uint32_t> /*argb*/) { return false; }
    // Whether the clipboard holds a picture.
    virtual bool HasPicture() { return false; }
};

// The system clipboard through SDL (needs the video subsystem).
class TSdlClipboard final : public IClipboard {
public:
    std::optional<std::string> Text() override;
    bool SetText(const std::string& utf8) override;
};

// A clipboard that lives in the process.
class TMemoryClipboard final : public IClipboard {
public:
    std::optional<std::string> Text() override { return text_; }
    bool SetText(const std::string& utf8) override {
        text_ = utf8;
        picture_.clear();
        return true;
    }
    bool SetPicture(int width, int height, std::vector<uint32_t> argb) override {
        if (width <= 0 || height <= 0) return false;
        text_.reset();
        picture_ = std::move(argb);
        return true;
    }
    bool HasPicture() override { return !picture_.empty(); }

private:
    std::optional<std::string> text_;
    std::vector<uint32_t> picture_;
};

// The host folder (UTF-8, no final separator) that stands for a Windows
// special-folder number: 0 and 16 desktop, 5 documents, 13 music, 14 videos,
// 39 pictures, 26 the per-user settings ($XDG_CONFIG_HOME), 28 and 35 the
// per-user data ($XDG_DATA_HOME), 32 the cache, 40 the home folder, 20 the
// user's fonts, 21 templates, 2 and 11 the applications menu entries. The
// user folders follow the XDG user-dirs settings. nullopt when unknown.
std::optional<std::string> SpecialFolderPath(int32_t n);

// Starts "xdg-open" with the target (a file path or an address, UTF-8) as its
// only argument, without a shell; the child is reaped in the background.
// False when it could not be started.
bool OpenWithDesktop(const std::string& target);

}  // namespace zel
