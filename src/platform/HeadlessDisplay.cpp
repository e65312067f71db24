/*
 * Supplies the output for runs without a window: it reports the configured screen size at 60 Hz in
 * four depths and writes screenshots, with any overlay included, as opaque PNG files.
 */
#include "platform/HeadlessDisplay.h"

#include "platform/PngWriter.h"

namespace zel {

bool THeadlessDisplay::QueryModes(std::vector<TDisplayMode>& modes) {
    for (int depth : {15, 16, 24, 32}) modes.push_back({ScreenWidth(), ScreenHeight(), 60, depth});
    return true;
}

bool THeadlessDisplay::SaveScreenshot(const std::string& path, std::string* err) const {
    if (!IsInitialized() || BackBuffer().empty()) {
        if (err) *err = "the display is not open";
        return false;
    }
    // The video overlay is part of what the player sees.
    const std::vector<uint32_t> shown = ShownPicture();
    return WritePngFile(path, shown.data(), ScreenWidth(), ScreenHeight(), ptrdiff_t(ScreenWidth()) * 4,
                        /*opaque=*/true, err);
}

}  // namespace zel
