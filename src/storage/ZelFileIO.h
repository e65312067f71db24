// TFileIOLib, the name=value text file behind the script File object, read
// through the game file lookup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "storage/GameFiles.h"

namespace zel {

class TMemoryStream;

// The lines of a text file of the game (separated by CR LF, LF or CR); false
// when it cannot be read. A loose file in the game folder that no pack holds
// (one a script wrote, say) is read from the folder, under the game folder
// only; script files (".s") never are.
bool ReadGameTextLines(IGameFiles& files, std::string_view name, std::vector<std::string>& lines);

// Writes lines to a file of the game folder ("\\" or "/" separated, Shift-JIS
// names), each ending in CR LF, atomically: the old file stays whole when the
// write fails. Absolute paths and ".." are refused; missing folders are made.
bool WriteGameTextLines(std::string_view path, const std::vector<std::string>& lines);

// A name=value text file read through the game file lookup.
class TFileIOLib {
public:
    explicit TFileIOLib(IGameStorage& storage) : storage_(storage) {}
    bool Load(std::string_view path);
    // The value of the first line whose name part equals name ("" when absent).
    std::string Value(std::string_view name) const;
    std::string Line(size_t i) const { return i < lines_.size() ? lines_[i] : std::string(); }
    size_t LineCount() const { return lines_.size(); }
    void Clear();
    const std::string& FileName() const { return fileName_; }
    void SaveState(TMemoryStream& s) const;
    void RestoreState(TMemoryStream& s);

private:
    IGameStorage& storage_;
    std::vector<std::string> lines_;
    std::string fileName_;
};

}  // namespace zel
