// The system report of the configuration dialog's "情報" page: the engine's
// build, the player's settings and what the system information answers
// about the machine, in sections headed "■APPLICATION", "■CONFIG", "■OS",
// "■DirectX", "■CPU", "■MEMORY", "■DISPLAY/VGA", "■SOUND", "■DRIVE", one
// labelled value a line (Shift-JIS, CR LF). A question without an answer
// prints "N/A".
#pragma once

#include <string>

namespace zel {

class ISystemInfo;
struct TSystemData;

std::string BuildSystemReport(ISystemInfo& info, const TSystemData& settings);

}  // namespace zel
