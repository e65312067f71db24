// The layout file of a built-in screen (the system menu, the save and load
// screens): a name=value text whose values are trimmed and lower-cased as
// they are read.
#pragma once

#include <string_view>

#include "base/NameValueText.h"

namespace zel {

using TLayoutText = TNameValueText;

inline TLayoutText ReadLayoutText(std::string_view text) { return TNameValueText(text, true); }

}  // namespace zel
