// The data kinds without a picture: string lists ("list", kind 27),
// arithmetic ("math", 26), the search paths ("path", 16), name=value text
// files ("file", 20) and the replacement-rule words of the reader ("rep", 15;
// its text-line words live with the message kinds and hand the rest here).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zel {

class ICommandContext;
class IGameFiles;
class IGameStorage;
class TZelObjectManager;

inline constexpr uint8_t kKindPath = 16, kKindMath = 26;

// Registers the list, math and path words on the manager's handlers, and the
// file kind (its payload and words) when storage is given. files: where the
// list's "l" reads (null: it reports every file as unreadable).
void RegisterDataCommands(TZelObjectManager& objects, IGameFiles* files, IGameStorage* storage);

// The "rep" words on the target script's replacement rules ("a", "d", "i",
// "lk", "?lk"); text(i) reads text argument i as those words do. False for
// any other word.
bool ReplacementRuleWord(ICommandContext& c, const std::function<std::string(size_t)>& text);

// The integer reading of a line of a list or file: the 64-bit reading of the
// text, its low 32 bits; 0 for a text that is no number.
int32_t LineInt(std::string_view text);

}  // namespace zel
