#include "storage/ZelFileIO.h"

#include "base/MemStream.h"
#include "base/SjisText.h"

namespace zel {

bool TFileIOLib::Load(std::string_view path) {
    const std::string name = storage_.ResolveGameFile(path);
    if (name.empty()) return false;
    auto s = storage_.OpenGameFile(name);
    if (!s) return false;
    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(s->View())) lines.emplace_back(line);
    lines_ = std::move(lines);
    fileName_ = name;
    return true;
}

std::string TFileIOLib::Value(std::string_view name) const {
    for (const auto& l : lines_) {
        const size_t eq = l.find('=');
        if (eq != std::string::npos && std::string_view(l).substr(0, eq) == name) return l.substr(eq + 1);
    }
    return {};
}

void TFileIOLib::Clear() {
    lines_.clear();
    fileName_.clear();
}

void TFileIOLib::SaveState(TMemoryStream& s) const { WriteLenString(s, fileName_); }

void TFileIOLib::RestoreState(TMemoryStream& s) {
    const std::string name = ReadLenString(s);
    Clear();
    if (!name.empty()) Load(name);
}

}  // namespace zel
