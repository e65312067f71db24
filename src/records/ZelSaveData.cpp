/*
 * Builds and reads the container of one saved game. SetHeader, SetBody and SetThumbnail fill the
 * header array, the BMP string and the body stream. WriteStream lays these out as header, sized
 * thumbnail and sized body inside a checksummed wrapper. Reading goes from ReadFile to ReadStream
 * to Parse, which checks the magic, the check string and every short-text length byte before it
 * takes the thumbnail and body. The body is packed before it is scrambled, so Parse unscrambles
 * before it unpacks.
 */
#include "records/ZelSaveData.h"

#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "base/AtomicFile.h"
#include "base/ByteFields.h"
#include "base/Errors.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/BmpReader.h"
#include "storage/PackLib.h"

namespace zel {

namespace {

// Byte offsets into the 1024-byte header. Each name and the text take kShortRoom bytes, so name i
// starts at 26 + 128*i; name 3 starts at 410.
constexpr size_t kScrambledAt = 16, kPackedAt = 17, kTimeAt = 18, kNamesAt = 26, kTextAt = 538, kCheckAt = 666;
constexpr size_t kShortRoom = 128;  // length byte + 127

}  // namespace

// Adds the local UTC offset to the Unix seconds so the result is local time; 25569 is the day
// number of 1970-01-01 counted from 1899-12-30. Example: t = 0 with a +3600 s offset gives 25569 +
// 3600/86400 = 25569.0417.
double NowAsDays() {
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    const time_t t = tv.tv_sec;
    tm local{};
    ::localtime_r(&t, &local);
    const double seconds = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff) + tv.tv_usec / 1e6;
    return 25569.0 + seconds / 86400.0;
}

std::string ReadShortString(const uint8_t* src, size_t room) {
    // This throw is how Parse refuses a header whose length byte is larger than its room.
    if (ShortTextOverflows(src, room)) throw EStreamError("a short string's length byte is larger than its room");
    return GetShortText(src, room);
}

void WriteCheckString(uint8_t* dst, uint32_t key) {
    std::memcpy(dst, kRecordCheckString.data(), kRecordCheckString.size());
    ScrambleBlocks(dst, kRecordCheckString.size(), key);
}

bool CheckMatches(const uint8_t* src, uint32_t key) {
    // Works on a copy so the header keeps its scrambled form; bytes scrambled under another key
    // unscramble to something else and fail the compare.
    uint8_t check[32];
    std::memcpy(check, src, sizeof check);
    UnscrambleBlocks(check, sizeof check, key);
    return std::memcmp(check, kRecordCheckString.data(), sizeof check) == 0;
}

std::string EncodeBmp15(const TARGB8888& img) {
    const int32_t w = img.Width(), h = img.Height();
    if (w <= 0 || h <= 0) return {};
    // Each row holds w*2 bytes rounded up to a multiple of 4: w = 3 gives 6 bytes, padded to 8.
    const uint32_t rowBytes = (static_cast<uint32_t>(w) * 2 + 3) & ~3u;
    const uint32_t dataSize = rowBytes * static_cast<uint32_t>(h);
    std::string s;
    s.reserve(54 + dataSize);
    // 54 is the 14-byte file header plus the 40-byte info header written below, so the pixel data
    // starts at offset 54.
    s += "BM";
    AppendLe32(s, 54 + dataSize);
    AppendLe32(s, 0);
    AppendLe32(s, 54);
    AppendLe32(s, 40);
    AppendLe32(s, static_cast<uint32_t>(w));
    AppendLe32(s, static_cast<uint32_t>(h));
    AppendLe16(s, 1);
    AppendLe16(s, 16);
    AppendLe32(s, 0);  // BI_RGB: 16 bits are 5-5-5
    AppendLe32(s, dataSize);
    AppendLe32(s, 2835);
    AppendLe32(s, 2835);
    AppendLe32(s, 0);
    AppendLe32(s, 0);
    // A positive height means the rows are stored bottom-up, so the last image row is written
    // first.
    for (int32_t y = h - 1; y >= 0; --y) {
        const uint32_t* row = img.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            // Keeps the top five bits of red, green and blue and drops alpha. Example: 0xFFFF8000
            // gives 31<<10 | 16<<5 | 0 = 0x7E00.
            const uint16_t v =
                static_cast<uint16_t>(((p >> 19) & 0x1F) << 10 | ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F));
            AppendLe16(s, v);
        }
        for (uint32_t pad = static_cast<uint32_t>(w) * 2; pad < rowBytes; ++pad) s.push_back('\0');
    }
    return s;
}

void TZelSaveData::Clear() {
    header_.fill(0);
    thumbnail_.clear();
    body_.reset();
}

void TZelSaveData::SetHeader(std::string_view name0, std::string_view name1, std::string_view text,
                             std::string_view name2, std::string_view name3, double time) {
    header_.fill(0);
    std::memcpy(header_.data(), kSaveMagic.data(), kSaveMagic.size());
    // The double's bytes are stored raw; SaveTime copies them back the same way.
    std::memcpy(header_.data() + kTimeAt, &time, sizeof time);
    const std::string_view names[4] = {name0, name1, name2, name3};
    for (int i = 0; i < 4; ++i) PutShortText(header_.data() + kNamesAt + kShortRoom * i, kNameRoom, names[i]);
    size_t chars = 0, end = 0;
    // Counts characters, not bytes: end stops after the 30th character boundary that NextCharPos
    // finds.
    while (end < text.size() && chars < kTextChars) {
        end = NextCharPos(text, end);
        ++chars;
    }
    PutShortText(header_.data() + kTextAt, kNameRoom, text.substr(0, end));
}

void TZelSaveData::SetThumbnail(const TARGB8888& img) { thumbnail_ = EncodeBmp15(img); }

bool TZelSaveData::WriteStream(TMemoryStream& out, bool scrambled, bool packed) {
    if (!body_) return false;
    // The flags go into the header before it is copied into the payload, so the file records how
    // its body was encoded.
    header_[kScrambledAt] = scrambled ? 1 : 0;
    header_[kPackedAt] = packed ? 1 : 0;
    WriteCheckString(header_.data() + kCheckAt, key_);
    TMemoryStream payload;
    payload.Write(header_.data(), header_.size());
    payload.WriteI32(static_cast<int32_t>(thumbnail_.size()));
    payload.WriteBytes(thumbnail_);
    std::vector<uint8_t> body = body_->Bytes();
    // Packs first, then scrambles; Parse undoes these in the reverse order.
    if (packed) body = PackBytes(body);
    if (scrambled) ScrambleBlocks(body.data(), body.size(), key_);
    if (body.size() > INT32_MAX) return false;
    payload.WriteI32(static_cast<int32_t>(body.size()));
    payload.Write(body.data(), body.size());
    return WrapChecked(&payload, &out);
}

bool TZelSaveData::WriteFile(const std::string& path, bool scrambled, bool packed, std::string* err) {
    TMemoryStream out;
    if (!WriteStream(out, scrambled, packed)) {
        if (err) *err = "nothing to save";
        return false;
    }
    return AtomicWriteFile(path, out.View(), err);
}

bool TZelSaveData::ReadStream(TMemoryStream& in, bool wantThumbnail, bool wantBody) {
    // Cleared at the start so that a failed checksum leaves nothing from an earlier read.
    Clear();
    std::unique_ptr<TMemoryStream> payload = UnwrapChecked(in);
    if (!payload) return false;
    bool ok = false;
    try {
        ok = Parse(*payload, wantThumbnail, wantBody);
    } catch (const EZelError&) {
        ok = false;
    }
    if (!ok) Clear();
    return ok;
}

bool TZelSaveData::Parse(TMemoryStream& p, bool wantThumbnail, bool wantBody) {
    p.Read(header_.data(), header_.size());
    // Only the bytes up to the first zero within 16 are compared; when there is no zero, all 16
    // bytes must equal the magic.
    const size_t magicEnd = std::find(header_.begin(), header_.begin() + 16, uint8_t{0}) - header_.begin();
    if (std::string_view(reinterpret_cast<const char*>(header_.data()), magicEnd) != kSaveMagic) return false;
    if (!CheckMatches(header_.data() + kCheckAt, key_)) return false;
    // Every length byte must fit its room.
    for (int i = 0; i < 4; ++i) ReadShortString(header_.data() + kNamesAt + kShortRoom * i, kNameRoom);
    // The results are discarded; these calls are made only for the length checks that throw.
    ReadShortString(header_.data() + kTextAt, kNameRoom);
    const int32_t t = p.ReadI32();
    if (t < 0) return false;
    // Makes sure all t thumbnail bytes are present before they are either read or skipped.
    p.Require(static_cast<size_t>(t));
    if (wantThumbnail && t > 0) {
        thumbnail_ = p.ReadBytes(static_cast<size_t>(t));
        TARGB8888 probe;
        if (!Thumbnail(probe)) thumbnail_.clear();  // a damaged picture is no picture; the save stays usable
    } else {
        p.Skip(static_cast<size_t>(t));
    }
    const int32_t b = p.ReadI32();
    // A body size that runs past the payload refuses the file even when the body is not wanted.
    if (b < 0 || static_cast<size_t>(b) > p.Remaining()) return false;
    // When wantBody is false, the read succeeds with body_ left null.
    if (!wantBody) return true;
    std::vector<uint8_t> body(static_cast<size_t>(b));
    p.Read(body.data(), body.size());
    if (Scrambled()) UnscrambleBlocks(body.data(), body.size(), key_);
    if (Packed()) {
        std::vector<uint8_t> plain;
        if (!UnpackBytes(body, plain)) return false;
        body = std::move(plain);
    }
    body_ = std::make_unique<TMemoryStream>(std::move(body));
    return true;
}

bool TZelSaveData::ReadFile(const std::string& path, bool wantThumbnail, bool wantBody) {
    Clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    TMemoryStream in(bytes);
    return ReadStream(in, wantThumbnail, wantBody);
}

double TZelSaveData::SaveTime() const {
    double t;
    std::memcpy(&t, header_.data() + kTimeAt, sizeof t);
    return t;
}

std::string TZelSaveData::Name(int i) const {
    if (i < 0 || i > 3) return {};
    const uint8_t* src = header_.data() + kNamesAt + kShortRoom * static_cast<size_t>(i);
    // Unlike Parse, an oversized length byte gives an empty string here instead of an exception.
    return src[0] > kNameRoom ? std::string() : ReadShortString(src, kNameRoom);
}

std::string TZelSaveData::Text() const {
    const uint8_t* src = header_.data() + kTextAt;
    return src[0] > kNameRoom ? std::string() : ReadShortString(src, kNameRoom);
}

bool TZelSaveData::Thumbnail(TARGB8888& out) const {
    if (thumbnail_.empty()) return false;
    try {
        // Any EZelError from the decoder becomes false; Parse relies on this to drop a damaged
        // picture.
        TBmpReader::Read(reinterpret_cast<const uint8_t*>(thumbnail_.data()), thumbnail_.size(), out, 255);
        return true;
    } catch (const EZelError&) {
        return false;
    }
}

}  // namespace zel
