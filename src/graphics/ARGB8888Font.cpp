/*
 * Draws text into ARGB8888 images through a table of font slots, each holding either a bitmap font
 * or a system font drawn by an IGlyphRasterizer. TFontTable::DrawText splits the text into one-
 * and two-byte codes and hands each one to its slot's font, falling back to slot 0 when the
 * advance comes back empty. A system font draws each visible layer of its decoration. Each layer's
 * glyph is rendered at a supersampled size, reduced to an 8-bit coverage mask and blended in that
 * layer's colour. Rendered masks are shared through TSystemFontCache, a ring of slots with a small
 * most-recent list and an overflow map with a byte budget; keys are compared and hashed as raw
 * bytes.
 */
#include "graphics/ARGB8888Font.h"

#include <algorithm>
#include <cstring>

#include "base/ErrorLog.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/BitmapFont.h"

namespace zel {

namespace {

uint8_t Ch(uint32_t c, int shift) { return static_cast<uint8_t>(c >> shift); }

// Writes the low 16 bits little-endian, the order UnpackDecoration reads back.
void Put16(uint8_t* p, int32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The layer colour as the text colour tints it.
uint32_t LayerColour(const TFontLayer& l, uint32_t text) {
    // Alpha is always the product of layer and text alpha, e.g. 255 and 128 give 255 * 128 / 255 =
    // 128; an opaque white layer thus reproduces the text colour exactly.
    const uint32_t a = Ch(l.colour, 24) * Ch(text, 24) / 255;
    // Flag bit 1 keeps the layer's own RGB and lets the text colour tint only its alpha.
    if (l.flags & 1) return a << 24 | (l.colour & 0x00FFFFFFu);
    const uint32_t r = Ch(l.colour, 16) * Ch(text, 16) / 255, g = Ch(l.colour, 8) * Ch(text, 8) / 255,
                   b = Ch(l.colour, 0) * Ch(text, 0) / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

void BlendCoverage(TARGB8888& img, const TCachedGlyph& g, int32_t x, int32_t y, uint32_t c) {
    // Clips the glyph to the image: gx runs over x0..x1 and gy over y0..y1. The far bounds are
    // formed in 64 bits so a large negative x cannot overflow.
    const int32_t x0 = std::max(0, -x), y0 = std::max(0, -y);
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(g.width, int64_t{img.Width()} - x));
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(g.height, int64_t{img.Height()} - y));
    const uint32_t ca = Ch(c, 24);
    // Red with blue and alpha with green sit in alternate bytes, so one 32-bit multiply blends two
    // channels without carry between them.
    const uint32_t cRB = c & 0x00FF00FFu, cAG = c >> 8 & 0x00FF00FFu;
    // The colour written onto transparent pixels, each channel scaled by 255 >> 8, so 255 becomes
    // 254.
    const uint32_t rgb =
        uint32_t{Ch(c, 16)} * 255 >> 8 << 16 | uint32_t{Ch(c, 8)} * 255 >> 8 << 8 | uint32_t{Ch(c, 0)} * 255 >> 8;
    for (int32_t gy = y0; gy < y1; ++gy) {
        const uint8_t* src = g.coverage.data() + size_t(gy) * size_t(g.width);
        uint32_t* dst = img.Row(y + gy) + x;
        // Without branches, so that the compiler can run it over vectors:
        // a zero coverage leaves the pixel as it is on both paths.
        for (int32_t gx = x0; gx < x1; ++gx) {
            const uint32_t v = src[gx];
            const uint32_t t = dst[gx];
            // t + floor((C - t) * w / 128) is (t * (128 - w) + C * w) >> 7,
            // never negative, so two channels go through each multiply.
            const uint32_t w = v >> 1;
            // w is 0..127 and the weights sum to 128, so full coverage still keeps 1/128 of the
            // old pixel: black under white gives 255 * 127 >> 7 = 252.
            const uint32_t rb = ((t & 0x00FF00FFu) * (128 - w) + cRB * w) >> 7 & 0x00FF00FFu;
            const uint32_t ag = ((t >> 8 & 0x00FF00FFu) * (128 - w) + cAG * w) >> 7 & 0x00FF00FFu;
            // Onto a fully transparent pixel the colour is written, not blended, with alpha ca * v
            // >> 8, e.g. 255 * 255 >> 8 = 254.
            const uint32_t fresh = v ? ((ca * v >> 8) << 24 | rgb) : t;
            dst[gx] = (t >> 24) ? (ag << 8 | rb) : fresh;
        }
    }
}

}  // namespace

// Layout of the 16 layers: colours as four little-endian bytes at 0, dx at 64, dy at 96 (two bytes
// each), weight step at 128 and flags at 144, one byte each.
std::array<uint8_t, kDecorationBytes> PackDecoration(const TFontDecoration& d) {
    std::array<uint8_t, kDecorationBytes> out{};
    for (size_t i = 0; i < 16; ++i) {
        const TFontLayer& l = d.layers[i];
        for (int b = 0; b < 4; ++b) out[i * 4 + size_t(b)] = static_cast<uint8_t>(l.colour >> (8 * b));
        Put16(&out[64 + i * 2], l.dx);
        Put16(&out[96 + i * 2], l.dy);
        out[128 + i] = static_cast<uint8_t>(l.weightStep);
        out[144 + i] = static_cast<uint8_t>(l.flags);
    }
    return out;
}

// Reads the layout PackDecoration writes; p must hold at least 160 bytes, and dx and dy
// sign-extend through int16_t.
TFontDecoration UnpackDecoration(const uint8_t* p) {
    TFontDecoration d;
    for (size_t i = 0; i < 16; ++i) {
        TFontLayer& l = d.layers[i];
        l.colour = uint32_t{p[i * 4]} | uint32_t{p[i * 4 + 1]} << 8 | uint32_t{p[i * 4 + 2]} << 16 |
                   uint32_t{p[i * 4 + 3]} << 24;
        l.dx = static_cast<int16_t>(p[64 + i * 2] | p[65 + i * 2] << 8);
        l.dy = static_cast<int16_t>(p[96 + i * 2] | p[97 + i * 2] << 8);
        l.weightStep = static_cast<int8_t>(p[128 + i]);
        l.flags = p[144 + i];
    }
    return d;
}

TFontDecoration DefaultDecoration() {
    TFontDecoration d;
    d.layers[0].colour = 0xFFFFFFFFu;
    return d;
}

// ---- Glyph cache ----

TGlyphKey TGlyphKey::Make(std::string_view face, int32_t weightStep, int32_t supersampling, int32_t cellWidth,
                          int32_t cellHeight, uint32_t code, uint8_t styleFlags) {
    // Zeroing the whole key, padding included, is required: operator== and TGlyphKeyHash read its
    // raw bytes.
    TGlyphKey k;
    std::memset(&k, 0, sizeof k);
    // At most 30 bytes of the face are kept behind a length byte, so faces that differ only after
    // byte 30 share glyphs.
    const size_t n = std::min<size_t>(face.size(), 30);
    k.face[0] = static_cast<uint8_t>(n);
    std::memcpy(k.face + 1, face.data(), n);
    // The weight step is scaled by 100 and saturated to 32 bits.
    k.weight = static_cast<int32_t>(std::clamp<int64_t>(int64_t{weightStep} * 100, INT32_MIN, INT32_MAX));
    k.supersampling = supersampling;
    k.cellHeight = cellHeight;
    k.cellWidth = cellWidth;
    k.code = static_cast<int32_t>(code);
    // Only the two low style bits enter the key.
    k.style0 = styleFlags & 1;
    k.style1 = (styleFlags >> 1) & 1;
    return k;
}

// Byte equality matches only keys built by Make, whose padding is zero.
bool TGlyphKey::operator==(const TGlyphKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }

size_t TGlyphKeyHash::operator()(const TGlyphKey& k) const {
    // Seven 64-bit words of the key (padding is zero), multiplied and mixed.
    uint64_t words[sizeof k / 8];
    // Only whole 64-bit words are hashed; any bytes past the last whole word are left out.
    std::memcpy(words, &k, sizeof words);
    uint64_t h = 0x243F6A8885A308D3ull;
    for (uint64_t w : words) {
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    return static_cast<size_t>(h);
}

// Moves slot to the front of recent_, shifting the entries before it back by one; a slot not
// present pushes out the last entry. E.g. {3,7,1,-1}: Touch(1) gives {1,3,7,-1}, Touch(9) gives
// {9,3,7,1}.
void TSystemFontCache::Touch(int slot) {
    if (recent_[0] == slot) return;
    auto it = std::find(recent_.begin(), recent_.end(), slot);
    if (it == recent_.end()) it = recent_.end() - 1;
    std::move_backward(recent_.begin(), it, it + 1);
    recent_[0] = slot;
}

bool TSystemFontCache::Holds(const TGlyphKey& key) const { return index_.count(key) != 0; }

std::shared_ptr<const TCachedGlyph> TSystemFontCache::Find(const TGlyphKey& key) {
    // The most recently used slots first: text repeats the same few glyphs.
    for (int slot : recent_)
        if (slot >= 0 && entries_[size_t(slot)].used && entries_[size_t(slot)].key == key) {
            Touch(slot);
            return entries_[size_t(slot)].glyph;
        }
    if (auto it = index_.find(key); it != index_.end()) {
        Touch(it->second);
        return entries_[size_t(it->second)].glyph;
    }
    // A glyph found only in the overflow map is placed back into a ring slot, evicting the oldest.
    if (auto it = overflow_.find(key); it != overflow_.end()) {
        auto g = it->second;
        Place(key, g);
        return g;
    }
    return nullptr;
}

void TSystemFontCache::Store(const TGlyphKey& key, std::shared_ptr<const TCachedGlyph> glyph) {
    Place(key, glyph);
    // A key already in the overflow map is not added or counted twice.
    if (overflow_.count(key)) return;
    const size_t bytes = glyph->coverage.size() + sizeof(TCachedGlyph) + sizeof(TGlyphKey);
    // The overflow map is emptied wholesale when the next glyph would pass the budget; the glyph
    // just placed in the ring survives.
    if (overflowBytes_ + bytes > kOverflowBudget) {
        overflow_.clear();
        overflowBytes_ = 0;
    }
    overflow_.emplace(key, std::move(glyph));
    overflowBytes_ += bytes;
}

void TSystemFontCache::Place(const TGlyphKey& key, const std::shared_ptr<const TCachedGlyph>& glyph) {
    // Slots are reused round-robin, oldest first, regardless of use; the evicted key leaves index_
    // so lookups cannot reach the new glyph under the old key.
    last_ = (last_ + 1) % kSlots;
    TEntry& e = entries_[size_t(last_)];
    if (e.used) index_.erase(e.key);
    e.used = true;
    e.key = key;
    e.glyph = glyph;
    index_[key] = last_;
    Touch(last_);
}

void TSystemFontCache::Clear() {
    entries_ = {};
    index_.clear();
    // -1 marks empty recent entries, which Find skips; last_ -1 makes the next Place start at slot
    // 0.
    recent_ = {-1, -1, -1, -1};
    last_ = -1;
    overflow_.clear();
    overflowBytes_ = 0;
}

// ---- System font ----

void ReduceGlyph(const uint8_t* work, int32_t s, int32_t w, int32_t h, uint8_t* out) {
    // work is s*w by s*h samples; with one sample a pixel, any nonzero sample is full coverage.
    if (s == 1) {  // one sample a pixel: inked or not
        const size_t n = size_t(w) * size_t(h);
        for (size_t i = 0; i < n; ++i) out[i] = work[i] ? 255 : 0;
        return;
    }
    const size_t stride = size_t(s) * size_t(w);
    const uint32_t area = uint32_t(s) * uint32_t(s);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t sum = 0;
            for (int32_t by = 0; by < s; ++by) {
                const uint8_t* row = work + (size_t(y) * size_t(s) + size_t(by)) * stride + size_t(x) * size_t(s);
                // Each inked sample counts 255, so a pixel's value is the inked share of its s x s
                // block, e.g. 3 of 4 samples at s = 2 give 765 >> 2 = 191.
                for (int32_t bx = 0; bx < s; ++bx) sum += row[bx] ? 255u : 0u;
            }
            uint32_t v;
            switch (s) {
                case 1: v = sum; break;
                case 2: v = sum >> 2; break;
                case 4: v = sum >> 4; break;
                default: v = sum / area; break;
            }
            out[size_t(y) * size_t(w) + size_t(x)] = static_cast<uint8_t>(v);
        }
}

TSystemFont::TSystemFont(std::string face, uint8_t styleFlags, bool centre, int32_t supersampling,
                         const TFontDecoration& decoration)
    : face_(std::move(face)),
      style_(styleFlags),
      centre_(centre),
      supersampling_(supersampling),
      decoration_(decoration) {
    // A leading '@' is dropped, so '@Face' and 'Face' share cached glyphs.
    if (!face_.empty() && face_[0] == '@') face_.erase(0, 1);
}

std::shared_ptr<const TCachedGlyph> TSystemFont::Glyph(IGlyphRasterizer& raster, TSystemFontCache& cache,
                                                       int32_t weightStep, int32_t cellWidth, int32_t cellHeight,
                                                       uint32_t code) const {
    // Cells outside 1..kMaxGlyphCell yield no glyph, and callers then get no advance from it.
    if (cellWidth <= 0 || cellHeight <= 0 || cellWidth > kMaxGlyphCell || cellHeight > kMaxGlyphCell) return nullptr;
    // Supersampling is clamped to 1..16 and lowered until the s² · w · h work buffer fits
    // kMaxGlyphWorkBytes. The key records the lowered s, so it matches what was rendered.
    int32_t s = std::clamp(supersampling_, 1, 16);
    while (s > 1 && size_t(s) * size_t(s) * size_t(cellWidth) * size_t(cellHeight) > kMaxGlyphWorkBytes) --s;
    const TGlyphKey key = TGlyphKey::Make(face_, weightStep, s, cellWidth, cellHeight, code, style_);
    if (auto g = cache.Find(key)) return g;
    const int32_t ww = s * cellWidth, wh = s * cellHeight;
    std::vector<uint8_t> work(size_t(ww) * size_t(wh), 0);
    TGlyphRequest req;
    req.face = face_;
    // Rasterizer weight is 400 + 100 per step, clamped to 0..1000: step 2 asks for 600.
    req.weight = static_cast<int32_t>(std::clamp<int64_t>(400 + int64_t{weightStep} * 100, 0, 1000));
    req.cellWidth = ww;
    req.cellHeight = wh;
    req.code = code;
    const TTextSize measured = raster.Render(req, work.data(), ww, wh);
    auto g = std::make_shared<TCachedGlyph>();
    g->width = cellWidth;
    g->height = cellHeight;
    // The measured size is in samples; dividing by s truncates, e.g. width 37 at s = 2 advances
    // 18.
    g->advance = {measured.width / s, measured.height / s};
    g->coverage.resize(size_t(cellWidth) * size_t(cellHeight));
    ReduceGlyph(work.data(), s, cellWidth, cellHeight, g->coverage.data());
    cache.Store(key, g);
    return g;
}

TTextSize TSystemFont::DrawGlyph(IGlyphRasterizer& raster, TSystemFontCache& cache, const TGlyphTarget& t,
                                 uint32_t code) const {
    // Space takes half a cell and code 0x8140 a full cell, both without rasterizing anything.
    if (code == 32) return {t.cellWidth / 2, t.cellHeight};
    if (code == 0x8140) return {t.cellWidth, t.cellHeight};
    TTextSize advance;
    bool measured = false;
    const bool canDraw = t.image && !t.image->Empty();
    for (const TFontLayer& layer : decoration_.layers) {
        const uint32_t c = LayerColour(layer, t.colour);
        // Layers whose tinted alpha is zero are skipped. With no image every layer is skipped,
        // leaving measured false.
        if ((c >> 24) == 0 || !canDraw) continue;
        auto g = Glyph(raster, cache, layer.weightStep, t.cellWidth, t.cellHeight, code);
        if (!g) continue;
        // The advance is taken from the last layer drawn.
        advance = g->advance;
        measured = true;
        int32_t px = t.x + layer.dx;
        const int32_t py = t.y + layer.dy;
        // Centring applies only to horizontal text whose glyph is narrower than its cell.
        if (!t.vertical && centre_ && advance.width < t.cellWidth) px += (t.cellWidth - advance.width) / 2;
        BlendCoverage(*t.image, *g, px, py, c);
    }
    if (!measured) {
        // Nothing was drawn (transparent text, or no image): the character
        // still takes its place, so text fading in keeps its layout.
        int32_t step = 0;
        // Measures with the weight of the first layer whose own alpha is nonzero, step 0 if none.
        // A null glyph leaves the advance empty, which DrawText treats as missing.
        for (const TFontLayer& layer : decoration_.layers)
            if (layer.colour >> 24) {
                step = layer.weightStep;
                break;
            }
        if (auto g = Glyph(raster, cache, step, t.cellWidth, t.cellHeight, code)) advance = g->advance;
    }
    return advance;
}

// ---- Font slot ----

TARGB8888Font::TARGB8888Font() = default;
TARGB8888Font::~TARGB8888Font() = default;
TARGB8888Font::TARGB8888Font(TARGB8888Font&&) noexcept = default;
TARGB8888Font& TARGB8888Font::operator=(TARGB8888Font&&) noexcept = default;

void TARGB8888Font::SetSystemFont(const std::string& face, uint8_t styleFlags, bool centre, int32_t supersampling,
                                  const TFontDecoration& decoration) {
    // Setting one kind of font releases the other; the name comes from the face as stored, without
    // a leading '@'.
    system_ = std::make_unique<TSystemFont>(face, styleFlags, centre, supersampling, decoration);
    bitmap_.reset();
    name_ = system_->Face();
}

bool TARGB8888Font::LoadBitmapFont(const std::string& name, TMemoryStream* horizontal, TMemoryStream* vertical) {
    if (!horizontal && !vertical) return false;
    std::unique_ptr<TGlyphSet> sets[2];
    TMemoryStream* streams[2] = {horizontal, vertical};
    // Index 0 is the horizontal set and 1 the vertical one; either stream may be absent.
    for (int i = 0; i < 2; ++i) {
        if (!streams[i]) continue;
        try {
            streams[i]->Rewind();
            sets[i] = TGlyphSet::Read(*streams[i]);
        } catch (const EZelError& e) {
            // Not a script error: the slot falls back to the system font of
            // that name, and the log says why.
            LogLine(Sj("フォントファイルを読み込めません：") + (i ? "@" : "") + name + ".of (" + e.what() + ")");
        }
    }
    // Loading fails only when no set could be read; the slot's current font then stays as it is.
    if (!sets[0] && !sets[1]) return false;
    bitmap_ = std::make_unique<TBitmapFont>(std::move(sets[0]), std::move(sets[1]));
    system_.reset();
    name_ = name;
    return true;
}

TTextSize TARGB8888Font::DrawGlyph(IGlyphRasterizer& raster, TSystemFontCache& cache, const TGlyphTarget& t,
                                   uint32_t code) const {
    // A bitmap font takes precedence; a slot with neither kind yields an empty size.
    if (bitmap_) return bitmap_->DrawGlyph(t, code);
    if (system_) return system_->DrawGlyph(raster, cache, t, code);
    return {};
}

// ---- Font table ----

TFontTable::TFontTable(IGlyphRasterizer& raster) : raster_(raster) {
    // Every slot starts as the same system face with style 0, no centring, supersampling 2 and the
    // default decoration.
    for (auto& s : slots_) s.SetSystemFont(Sj("ＭＳ ゴシック"), 0, false, 2, DefaultDecoration());
}

TFontTable::~TFontTable() = default;

// A slot number out of range reads slot 0.
const TARGB8888Font& TFontTable::Slot(int slot) const { return slots_[size_t(slot >= 0 && slot < kSlots ? slot : 0)]; }

std::string TFontTable::SlotFontName(int slot) const { return Slot(slot).Name(); }

bool TFontTable::SlotIsBitmapFont(int slot) const { return Slot(slot).IsBitmap(); }

void TFontTable::LoadBitmapFont(int slot, const std::string& name, TMemoryStream* horizontal, TMemoryStream* vertical) {
    if (slot < 0 || slot >= kSlots) return;
    TARGB8888Font& f = slots_[size_t(slot)];
    // On failure the slot becomes a system font of the requested name, keeping the previous system
    // font's style, centring, supersampling and decoration when it had one.
    if (f.LoadBitmapFont(name, horizontal, vertical)) return;
    // Unreadable sets leave a system font of that name, keeping what the
    // slot's system font had.
    if (const TSystemFont* s = f.System())
        f.SetSystemFont(name, s->StyleFlags(), s->Centre(), s->Supersampling(), s->Decoration());
    else f.SetSystemFont(name, 0, false, 2, DefaultDecoration());
}

void TFontTable::SetSystemFont(int slot, const std::string& face, uint32_t styleFlags, bool centre, int supersampling,
                               const TFontDecoration& decoration) {
    if (slot < 0 || slot >= kSlots) return;
    slots_[size_t(slot)].SetSystemFont(face, static_cast<uint8_t>(styleFlags), centre, supersampling, decoration);
}

TTextSize TFontTable::DrawText(TARGB8888& image, int32_t x, int32_t y, std::string_view text, int32_t cellWidth,
                               int32_t cellHeight, uint32_t colour, int slot, bool vertical) {
    // An empty image or empty text returns an empty size without measuring anything.
    if (image.Empty() || text.empty()) return {};
    const TARGB8888Font& font = Slot(slot);
    const TARGB8888Font& fallback = Slot(0);
    int64_t ax = 0, ay = 0;
    TTextSize last;
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        uint32_t code = b;
        // Lead bytes 0x80..0x9F and 0xE0..0xFF start a two-byte code, e.g. 0x82 0xA0 gives 0x82A0.
        // A lead byte at the end of the text stands alone.
        if (((b >= 0x80 && b <= 0x9F) || b >= 0xE0) && i + 1 < text.size()) {
            code = uint32_t{b} << 8 | static_cast<uint8_t>(text[i + 1]);
            i += 2;
        } else {
            ++i;
        }
        TGlyphTarget t;
        t.image = &image;
        // The pen is clamped to half the int32 range so that adding 16-bit layer offsets and
        // centring cannot overflow.
        t.x = static_cast<int32_t>(std::clamp<int64_t>(x + ax, INT32_MIN / 2, INT32_MAX / 2));
        t.y = static_cast<int32_t>(std::clamp<int64_t>(y + ay, INT32_MIN / 2, INT32_MAX / 2));
        t.cellWidth = cellWidth;
        t.cellHeight = cellHeight;
        t.colour = colour;
        t.vertical = vertical;
        TTextSize adv = font.DrawGlyph(raster_, cache_, t, code);
        // A character the slot's font gives an empty size is handed to slot 0's font, which draws
        // and measures it.
        if (adv == TTextSize{} && &font != &fallback) adv = fallback.DrawGlyph(raster_, cache_, t, code);
        last = adv;
        if (vertical) ay += adv.height;
        else ax += adv.width;
    }
    // The extent along the writing direction is the saturated sum of advances. The other side is
    // the last character's.
    if (vertical) return {last.width, static_cast<int32_t>(std::clamp<int64_t>(ay, INT32_MIN, INT32_MAX))};
    return {static_cast<int32_t>(std::clamp<int64_t>(ax, INT32_MIN, INT32_MAX)), last.height};
}

}  // namespace zel
