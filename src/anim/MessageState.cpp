// The message window's saved state, its voice and its hand-off to the log.
#include <algorithm>
#include <cstring>
#include <vector>

#include "anim/MessageLib.h"
#include "anim/MessageText.h"
#include "base/ByteFields.h"
#include "base/Errors.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "graphics/ImageFileError.h"
#include "storage/GameStorage.h"

namespace zel {

using namespace message_text;

namespace {

// Byte offsets of the fields in the saved block: each int field takes four bytes (a pair takes
// eight), the character, voice and quotes texts take 128 bytes each, and the state, vertical,
// scroll-mode and auto-count fields take one byte each.
constexpr size_t kState = 0, kVertical = 1, kFont = 2, kPrevFont = 6, kArea = 10, kPen = 26, kPitch = 34,
                 kPrevPitch = 42, kSize = 50, kPrevSize = 58, kReadPos = 66, kColour = 70, kPrevColour = 74,
                 kRubySize = 78, kRubyColour = 86, kPrevRubyColour = 90, kRubyFont = 94, kRubyPitch = 98,
                 kRubyOffset = 106, kWait = 114, kCharacter = 118, kVoice = 246, kVoiceVolume = 374, kVoiceSkip = 378,
                 kVoiceStart = 382, kVoiceLevel = 386, kFade = 390, kHang = 402, kQuotes = 406, kSpeed = 534,
                 kScrollMode = 538, kAutoCount = 539;

// The last token boundary at or before pos.
size_t TokenBoundary(std::string_view s, size_t pos) {
    // Steps through the text token by token from the start and stops before the first token that
    // ends past pos, so a position inside a code snaps back to the code's "[": for "ab[c]d" and
    // pos 3 the tokens end at 1, 2 and 5, and 2 is returned. A pos at or past the end gives
    // s.size(); pos 0 gives 0.
    size_t at = 0;
    while (at < s.size()) {
        bool code = false, closed = false;
        const size_t end = TokenEnd(s, at, &code, &closed);
        if (end > pos) break;
        at = end;
    }
    return at;
}

}  // namespace

void TMessageLib::WriteBlock(uint8_t* b) const {
    // The whole block is zeroed first, so reserved bytes and the unused tail of each text field
    // are zero; kReadPos is left zero here and filled in by SaveState.
    std::memset(b, 0, kBlockSize);
    b[kState] = state_;
    b[kVertical] = vertical_;
    PutI32(b + kFont, font_);
    PutI32(b + kPrevFont, prevFont_);
    // Left, top, right, bottom in this order; LoadState reads them back in the same order.
    const int32_t area[4] = {areaLeft_, areaTop_, areaRight_, areaBottom_};
    for (size_t i = 0; i < 4; ++i) PutI32(b + kArea + 4 * i, area[i]);
    PutI32(b + kPen, penX_);
    PutI32(b + kPen + 4, penY_);
    PutI32(b + kPitch, pitchX_);
    PutI32(b + kPitch + 4, pitchY_);
    PutI32(b + kPrevPitch, prevPitchX_);
    PutI32(b + kPrevPitch + 4, prevPitchY_);
    PutI32(b + kSize, charW_);
    PutI32(b + kSize + 4, charH_);
    PutI32(b + kPrevSize, prevCharW_);
    PutI32(b + kPrevSize + 4, prevCharH_);
    // Colours are stored as their 32-bit pattern and cast back to uint32_t on load.
    PutI32(b + kColour, static_cast<int32_t>(colour_));
    PutI32(b + kPrevColour, static_cast<int32_t>(prevColour_));
    PutI32(b + kRubySize, rubyW_);
    PutI32(b + kRubySize + 4, rubyH_);
    PutI32(b + kRubyColour, static_cast<int32_t>(rubyColour_));
    PutI32(b + kPrevRubyColour, static_cast<int32_t>(prevRubyColour_));
    PutI32(b + kRubyFont, rubyFont_);
    PutI32(b + kRubyPitch, rubyPitchX_);
    PutI32(b + kRubyPitch + 4, rubyPitchY_);
    PutI32(b + kRubyOffset, rubyOffX_);
    PutI32(b + kRubyOffset + 4, rubyOffY_);
    PutI32(b + kWait, wait_);
    PutShortText(b + kCharacter, 127, character_);
    PutShortText(b + kVoice, 127, voiceFile_);
    PutI32(b + kVoiceVolume, voiceVolume_);
    PutI32(b + kVoiceSkip, voiceSkip_);
    PutI32(b + kVoiceStart, voiceStart_);
    PutI32(b + kVoiceLevel, voiceLevel_);
    PutI32(b + kFade, fadeLevel_);
    PutI32(b + kFade + 4, fadeRate_);
    PutI32(b + kFade + 8, fadeStep_);
    PutI32(b + kHang, hangOffset_);
    PutShortText(b + kQuotes, 127, quotes_);
    PutI32(b + kSpeed, speed_);
    // Flags are stored as 0 or 1.
    b[kScrollMode] = scrollMode_ ? 1 : 0;
    b[kAutoCount] = autoCount_ ? 1 : 0;
}

void TMessageLib::SaveState(TMemoryStream& s) const {
    // Order on the stream: the base image state, the fixed block, the pending page, then the log;
    // LoadState reads in the same order.
    TImageLib::SaveState(s);
    std::vector<uint8_t> block(kBlockSize);
    WriteBlock(block.data());
    // A page too long for its length field keeps what is still to be typed.
    std::string pending = pending_;
    size_t pos = pendingPos_;
    // Only the part from pendingPos_ on (clamped to the text's size) is kept, passed through
    // CutToBytes with the 0xFFFF limit, and the read position restarts at 0 because the kept text
    // begins at the old position: a 70000-byte page read up to 20000 keeps its last 50000 bytes
    // with position 0.
    if (pending.size() > 0xFFFF) {
        pending = CutToBytes(std::string_view(pending_).substr(std::min(pendingPos_, pending_.size())), 0xFFFF);
        pos = 0;
    }
    // Written after WriteBlock because it depends on the trimming above.
    PutI32(block.data() + kReadPos, static_cast<int32_t>(pos));
    s.Write(block.data(), block.size());
    WriteLenString(s, pending);
    // The log is limited the same way, but from its start.
    WriteLenString(s, CutToBytes(log_, 0xFFFF));
}

bool TMessageLib::LoadState(TMemoryStream& s, std::string* why) {
    // The guard sets loading_ for the whole call and clears it on every return, failed or not.
    struct TLoading {
        bool& flag;
        explicit TLoading(bool& f) : flag(f) { flag = true; }
        ~TLoading() { flag = false; }
    } loading(loading_);
    if (!TImageLib::LoadState(s, why)) return false;
    std::vector<uint8_t> block(kBlockSize);
    std::string pending, log;
    // Every variable-size read is done before any field of the window changes, so a short or
    // damaged stream leaves the window's own settings untouched (the base state has already been
    // read).
    try {
        s.Require(kBlockSize);
        s.Read(block.data(), kBlockSize);
        pending = ReadLenString(s);
        log = ReadLenString(s);
    } catch (const EZelError& e) {
        if (why) *why = std::string("message window state: ") + e.what();
        return false;
    }
    const uint8_t* b = block.data();
    const int32_t l = GetI32(b + kArea), t = GetI32(b + kArea + 4), r = GetI32(b + kArea + 8),
                  bt = GetI32(b + kArea + 12);
    // Width and height are worked out in 64 bits so r - l cannot overflow, and are at least 4: an
    // area of 0,0,2,2 is checked as 4 x 4.
    const int64_t w = std::max<int64_t>(4, int64_t{r} - l), h = std::max<int64_t>(4, int64_t{bt} - t);
    // The size is checked before SetArea, so a refused area is never applied.
    if (w > kMaxLayerSide || h > kMaxLayerSide || w * h > kMaxImageFilePixels) {
        if (why)
            *why = "message window state: a text area of " + std::to_string(w) + " x " + std::to_string(h) +
                   " is larger than a picture may be";
        return false;
    }
    // The settings first, so that the replayed page starts from them.
    SetArea(l, t, r, bt);
    hangOffset_ = GetI32(b + kHang);
    vertical_ = b[kVertical] != 0 ? 1 : 0;
    character_ = GetShortText(b + kCharacter, 127);
    voiceFile_ = GetShortText(b + kVoice, 127);
    SetVoiceVolume(GetI32(b + kVoiceVolume));
    voiceSkip_ = GetI32(b + kVoiceSkip);
    voiceStart_ = GetI32(b + kVoiceStart);
    voiceLevel_ = GetI32(b + kVoiceLevel);
    scrollMode_ = b[kScrollMode] != 0;
    autoCount_ = b[kAutoCount] != 0;
    quotes_ = GetShortText(b + kQuotes, 127);
    // A font index outside 0..7 falls back to 0 for the text fonts and to 7 for the ruby font.
    auto slot = [](int32_t v, int32_t keep) { return v >= 0 && v < 8 ? v : keep; };
    font_ = slot(GetI32(b + kFont), 0);
    prevFont_ = slot(GetI32(b + kPrevFont), 0);
    rubyFont_ = slot(GetI32(b + kRubyFont), 7);
    pitchX_ = GetI32(b + kPitch);
    pitchY_ = GetI32(b + kPitch + 4);
    prevPitchX_ = GetI32(b + kPrevPitch);
    prevPitchY_ = GetI32(b + kPrevPitch + 4);
    charW_ = GetI32(b + kSize);
    charH_ = GetI32(b + kSize + 4);
    prevCharW_ = GetI32(b + kPrevSize);
    prevCharH_ = GetI32(b + kPrevSize + 4);
    colour_ = static_cast<uint32_t>(GetI32(b + kColour));
    prevColour_ = static_cast<uint32_t>(GetI32(b + kPrevColour));
    rubyW_ = GetI32(b + kRubySize);
    rubyH_ = GetI32(b + kRubySize + 4);
    rubyColour_ = static_cast<uint32_t>(GetI32(b + kRubyColour));
    prevRubyColour_ = static_cast<uint32_t>(GetI32(b + kPrevRubyColour));
    rubyPitchX_ = GetI32(b + kRubyPitch);
    rubyPitchY_ = GetI32(b + kRubyPitch + 4);
    rubyOffX_ = GetI32(b + kRubyOffset);
    rubyOffY_ = GetI32(b + kRubyOffset + 4);
    speed_ = GetI32(b + kSpeed);

    const int32_t savedPos = GetI32(b + kReadPos);
    // A negative saved position counts as 0, and the position is moved back to a token boundary so
    // the replay never starts inside a code or between the two bytes of a character.
    ReplayText(pending, TokenBoundary(pending, savedPos < 0 ? 0 : static_cast<size_t>(savedPos)));
    // The log is assigned after the replay, so the saved log replaces whatever log_ held then.
    log_ = log;
    // The fade level is kept within 0..1024.
    fadeLevel_ = std::clamp(GetI32(b + kFade), 0, 1024);
    fadeRate_ = GetI32(b + kFade + 4);
    fadeStep_ = GetI32(b + kFade + 8);
    // A state byte above kPageFull becomes kIdle, and an idle window that still has text goes back
    // to typing.
    state_ = b[kState] <= kPageFull ? b[kState] : uint8_t{kIdle};
    if (state_ == kIdle && HasText()) state_ = kTyping;
    // A negative wait becomes 0.
    wait_ = std::max(0, GetI32(b + kWait));
    // The pen where it was saved: a line that wrapped before the save
    // (waiting for a page turn) starts from there.
    const int32_t px = GetI32(b + kPen), py = GetI32(b + kPen + 4);
    // The saved pen replaces the one the replay left only when they differ, and then the per-line
    // counters restart from 0 since they no longer match that pen.
    if (px != penX_ || py != penY_) {
        penX_ = px;
        penY_ = py;
        charsOnLine_ = lineHeight_ = hangCount_ = 0;
    }
    // One Update with all 32 mask bits set runs before success is reported.
    Update(0xFFFFFFFFu, 1);
    return true;
}

// ---------------------------------------------------------------------------
// Voice and log

void TMessageLib::PlayVoice(const std::string& name, bool play) {
    // An empty name only clears the voice file; nothing is stopped.
    if (name.empty()) {
        voiceFile_.clear();
        return;
    }
    // The normalized name is cut to 127 bytes, the width of the voice field in the saved block.
    const std::string normal = CutToBytes(NormalizeGamePath(name), 127);
    // When normalizing yields nothing, the raw name (cut to 127 bytes) is recorded but no voice is
    // stopped or played.
    if (normal.empty()) {
        voiceFile_ = CutToBytes(name, 127);
        return;
    }
    voiceFile_ = normal;
    IMessageVoice* voice = services_ ? services_->voice : nullptr;
    // Without a voice service only the file name is recorded.
    if (!voice) return;
    // The voice on this stream channel is stopped even when play is false, so a call with play
    // false records the name and silences the channel.
    voice->Stop(StreamChannel());
    if (!play) return;
    TMessageVoice v;
    v.file = voiceFile_;
    v.character = character_;
    v.channel = StreamChannel();
    v.volume = voiceVolume_;
    v.skipThreshold = voiceSkip_;
    v.start = voiceStart_;
    v.level = voiceLevel_;
    voice->Play(v);
}

bool TMessageLib::HasLogText() const {
    // Text inside brackets does not count, except that any two-byte character counts at once
    // wherever it is; depth never drops below 0, so a stray "]" does not hide the text after it:
    // "[n][w]" gives false, "[n]a" gives true, an empty log gives false.
    int depth = 0;
    for (size_t i = 0; i < log_.size(); i = NextCharPos(log_, i)) {
        if (CharLen(log_, i) == 2) return true;
        const char c = log_[i];
        if (c == '[') ++depth;
        else if (c == ']') depth = std::max(0, depth - 1);
        else if (depth == 0) return true;
    }
    return false;
}

void TMessageLib::HandToLog() {
    // An entry is added only when there is visible text and a log service, yet log_ is cleared in
    // every case, so a log of codes alone is dropped.
    if (HasLogText() && services_ && services_->log) {
        TMessageLogEntry e;
        e.text = log_;
        e.character = character_;
        e.voice = voiceFile_;
        e.volume = voiceVolume_;
        e.skipThreshold = voiceSkip_;
        e.start = voiceStart_;
        e.level = voiceLevel_;
        services_->log->Add(e);
    }
    log_.clear();
}

}  // namespace zel
