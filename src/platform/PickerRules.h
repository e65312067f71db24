// The rules the colour, file and font pickers share, whichever host shows
// them (the game window's kit or the scripted host of headless runs):
// reading a script's file filter, where a file dialog starts, how a chosen
// file is answered, and how the answers of the pickers are written as text.
//
// File filters are written as scripts write them: "description|pattern;
// pattern|description|pattern...". Patterns use "*" and "?" and compare
// without regard to ASCII case; "*.*" matches every name, with a dot or not.
// A chosen file is answered as Shift-JIS with "\" separators (as "gcd"
// answers folders); a name Shift-JIS cannot hold is refused, never garbled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

struct TFileRequest;
struct TFontRequest;

struct TFileFilter {
    std::string description;            // Shift-JIS
    std::vector<std::string> patterns;  // Shift-JIS, at least one
};

// The filters of a script's filter text; an empty text gives one filter "*.*".
std::vector<TFileFilter> ParseFileFilter(std::string_view sjis);
// Whether a file name (UTF-8 or Shift-JIS, ASCII case ignored) matches a pattern.
bool MatchFilePattern(std::string_view name, std::string_view pattern);
bool MatchFileFilter(std::string_view name, const TFileFilter& filter);

// The host folder (UTF-8, absolute) a file dialog starts in: the request's
// folder when it is absolute and exists; otherwise, for an empty or
// relative folder, that folder inside home (the game's writable folder)
// when it exists there and does not climb out of it, else home itself.
std::string FileDialogStart(const TFileRequest& request, const std::string& home);
// The file a typed name means: an absolute name as it is, a relative one
// inside folder; a save dialog adds the default extension to a name without one.
std::string FileDialogTarget(const TFileRequest& request, const std::string& folder, const std::string& typedUtf8);
// Checks a chosen host file (UTF-8) and gives its answer (Shift-JIS, "\"
// separators) in sjis: empty when accepted, else the message to show.
// An open dialog wants an existing file; neither wants a folder.
std::string CheckFileAnswer(const TFileRequest& request, const std::string& hostFile, std::string& sjis);
// The question a save dialog asks before it answers a file that exists
// (Shift-JIS), so that a player never replaces a file unasked; empty when
// there is nothing to ask.
std::string OverwriteQuestion(const TFileRequest& request, const std::string& hostFile);
// The captions of that question's buttons (Shift-JIS).
std::string OverwriteYes();
std::string OverwriteNo();

// A colour typed as "$RRGGBB", "#RRGGBB" (one to six hexadecimal digits) or
// "R,G,B" (decimal 0..255), as 0xRRGGBB; nullopt when it is none of these.
std::optional<uint32_t> ParseColourAnswer(std::string_view text);

// The font dialog's request read by position: caption, OK caption, cancel
// caption, face name, size in points, bold (1) and italic (1).
struct TFontChoice {
    std::string face;  // Shift-JIS
    int32_t size = 12;
    bool bold = false, italic = false;
};
struct TFontDialogTexts {
    std::string caption, ok, cancel;
};
TFontDialogTexts FontDialogTexts(const TFontRequest& request);
TFontChoice InitialFont(const TFontRequest& request);
// The answer values: face, size, bold (0/1), italic (0/1), as texts.
std::vector<std::string> FontValues(const TFontChoice& choice);
// A font typed as "face,size,bold,italic" (UTF-8; later fields may be left
// out and keep what start holds); nullopt when the face is empty or Shift-JIS
// cannot hold it, or a number does not read.
std::optional<TFontChoice> ParseFontAnswer(std::string_view utf8, const TFontChoice& start);
// Sizes a font dialog offers.
constexpr int32_t kFontSizeMin = 6, kFontSizeMax = 72;

}  // namespace zel
