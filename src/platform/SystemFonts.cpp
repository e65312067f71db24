/*
 * Wraps fontconfig to list Japanese-capable font families and to find the font file for a face.
 * Every query first calls InitSystemFonts, which starts fontconfig once per process and loads one
 * extra config file: the one passed in, else a readable zel-fonts.conf in the installed data
 * folder, else the one under ZEL_DATA_DIR. Face names arrive and leave as Shift-JIS and are
 * converted to UTF-8 for fontconfig.
 */
#include "platform/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>

#include "base/Sjis.h"
#include "platform/DataFolders.h"

namespace zel {

namespace {

// Set before FcInit runs, so a failed init is not retried and later calls return at once.
bool g_initDone = false;

// Drops families starting with '@' and the four listed names, compared case-insensitively.
bool Excluded(const std::string& utf8) {
    if (!utf8.empty() && utf8[0] == '@') return true;
    for (const char* bad : {"terminal", "system", "fixedsys", "small fonts"})
        if (EqualsNoCase(utf8, bad)) return true;
    return false;
}

}  // namespace

void InitSystemFonts(const std::string& configFile) {
    if (g_initDone) return;
    g_initDone = true;
    if (!FcInit()) return;
    std::string file = configFile;
    // An installed engine keeps its font settings in its data folder.
    if (const std::string share = InstalledDataFolder(); file.empty() && !share.empty()) {
        const std::string installed = share + "/fontconfig/zel-fonts.conf";
        if (::access(installed.c_str(), R_OK) == 0) file = installed;
    }
#ifdef ZEL_DATA_DIR
    if (file.empty()) file = std::string(ZEL_DATA_DIR) + "/fontconfig/zel-fonts.conf";
#endif
    // With no file from any source, fontconfig keeps just its own default setup.
    if (file.empty()) return;
    FcConfig* cfg = FcConfigGetCurrent();
    // FcFalse tells fontconfig not to complain when the file is missing; the result is not
    // checked.
    FcConfigParseAndLoad(cfg, reinterpret_cast<const FcChar8*>(file.c_str()), FcFalse);
}

// Asks for fonts whose language set includes "ja", fetching only family and spacing.
std::vector<TFontFamily> JapaneseFontFamilies() {
    InitSystemFonts();
    std::vector<TFontFamily> out;
    FcPattern* pat = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pat, FC_LANG, langs);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    if (fs) {
        for (int i = 0; i < fs->nfont; ++i) {
            FcChar8* fam = nullptr;
            if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch || !fam) continue;
            const std::string utf8(reinterpret_cast<const char*>(fam));
            if (Excluded(utf8)) continue;
            // A font that reports no spacing counts as proportional.
            int spacing = FC_PROPORTIONAL;
            FcPatternGetInteger(fs->fonts[i], FC_SPACING, 0, &spacing);
            std::string sjis;
            // Families with no Shift-JIS form are skipped, since callers only see Shift-JIS names.
            if (!Utf8ToSjis(utf8, sjis)) continue;
            const bool fixed = spacing == FC_MONO || spacing == FC_DUAL;
            // The listing can name one family more than once with different spacing values; the
            // first one seen decides the fixed flag.
            if (std::none_of(out.begin(), out.end(), [&](const TFontFamily& f) { return f.name == sjis; }))
                out.push_back({sjis, fixed});
        }
        FcFontSetDestroy(fs);
    }
    FcObjectSetDestroy(os);
    FcLangSetDestroy(langs);
    FcPatternDestroy(pat);
    // Ordered by the bytes of the Shift-JIS names.
    std::sort(out.begin(), out.end(), [](const TFontFamily& a, const TFontFamily& b) { return a.name < b.name; });
    return out;
}

// Both substitution steps must run before FcFontMatch so aliases and defaults apply to the
// pattern.
std::optional<std::string> FontFileFor(const std::string& sjisFace) {
    InitSystemFonts();
    const std::string utf8 = SjisToUtf8(sjisFace);
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(""));
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    // FcFontMatch falls back to the closest font, so the file can belong to a different family
    // than asked.
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    std::optional<std::string> out;
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            out = std::string(reinterpret_cast<const char*>(file));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return out;
}

// weight is on the OpenType scale and clamped, e.g. 0 becomes 1 and 1200 becomes 1000; cp 0 means
// no character is required.
std::optional<std::string> FontFileFor(const std::string& sjisFace, int weight, uint32_t cp) {
    InitSystemFonts();
    const std::string utf8 = SjisToUtf8(sjisFace);
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcCharSet* want = nullptr;
    if (cp) {
        want = FcCharSetCreate();
        FcCharSetAddChar(want, cp);
        // The charset only steers the sort; fonts lacking cp can still be in the list, so each is
        // checked below.
        FcPatternAddCharSet(pat, FC_CHARSET, want);
    }
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    std::optional<std::string> out;
    FcResult res = FcResultNoMatch;
    // The best matches in order; with a character, the first that has it.
    FcFontSet* fs = FcFontSort(nullptr, pat, FcFalse, nullptr, &res);
    for (int i = 0; fs && i < fs->nfont && !out; ++i) {
        FcPattern* f = fs->fonts[i];
        if (cp) {
            FcCharSet* cs = nullptr;
            // With a character asked for, a font whose charset cannot be read is skipped like one
            // without the character.
            if (FcPatternGetCharSet(f, FC_CHARSET, 0, &cs) != FcResultMatch || !cs || !FcCharSetHasChar(cs, cp))
                continue;
        }
        FcChar8* file = nullptr;
        if (FcPatternGetString(f, FC_FILE, 0, &file) == FcResultMatch && file)
            out = std::string(reinterpret_cast<const char*>(file));
    }
    if (fs) FcFontSetDestroy(fs);
    if (want) FcCharSetDestroy(want);
    FcPatternDestroy(pat);
    return out;
}

}  // namespace zel
