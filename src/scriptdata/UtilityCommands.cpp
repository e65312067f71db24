/*
 * Serves four object kinds: the utility words (checksums, identifiers, clocks, path pieces, file
 * checks and opening with the desktop), the clipboard words, the extension hooks, and a network
 * kind that accepts every word without acting. The utility, clipboard and extension handlers each
 * capture a copy of TUtilityServices, whose optional members are tested before use. Script paths
 * are Shift-JIS with "\" separators and reach host files through THostPaths under the game root;
 * text crossing to the clipboard or the desktop is converted between Shift-JIS and UTF-8, and
 * string answers clear earlier results first.
 */
#include "scriptdata/UtilityCommands.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/HostPath.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/ImageFiles.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/uZelObjectData.h"
#include "scriptdata/uZelObjectManager.h"
#include "storage/GameFiles.h"
#include "storage/PackKeys.h"
#include "storage/PackLib.h"

namespace zel {

namespace {

constexpr uint8_t kKindNetwork = 21, kKindUtility = 29, kKindClipboard = 32;

// The position after the last "\" that is a character of its own (0 when none).
size_t NameStart(std::string_view path) {
    // Only a one-byte "\" counts, so a two-byte character whose trail byte equals "\" is not taken
    // as a separator; "a\b\c.txt" gives 4.
    size_t start = 0;
    for (size_t i = 0; i < path.size(); i = NextCharPos(path, i))
        if (CharLen(path, i) == 1 && path[i] == '\\') start = i + 1;
    return start;
}

// The position of the extension's dot in the file-name part, or npos.
size_t ExtStart(std::string_view path) {
    size_t dot = std::string_view::npos;
    // The search starts at the name, so a dot in a folder such as "d.x\f" is no extension; the
    // last dot wins: "a.b.c" gives 3.
    for (size_t i = NameStart(path); i < path.size(); i = NextCharPos(path, i))
        if (CharLen(path, i) == 1 && path[i] == '.') dot = i;
    return dot;
}

// A host path (UTF-8) as scripts see folders: Shift-JIS, "\" between the
// components and one "\" at the end.
std::string ScriptFolder(std::string_view hostPath) {
    std::string sjis;
    // A path the converter rejects is taken byte for byte through Sj instead.
    if (!Utf8ToSjis(hostPath, sjis)) sjis = Sj(hostPath);
    // A byte loop suffices because "/" never occurs as a Shift-JIS trail byte; an empty result
    // below becomes a lone "\".
    for (char& ch : sjis)
        if (ch == '/') ch = '\\';
    if (sjis.empty() || sjis.back() != '\\') sjis += '\\';
    return sjis;
}

// Clipboard text (UTF-8) in Shift-JIS; a character Shift-JIS cannot hold becomes "?".
std::string ClipboardToSjis(std::string_view utf8) {
    std::string out;
    // The whole text converts in one go when it can; otherwise each UTF-8 sequence is tried alone.
    if (Utf8ToSjis(utf8, out)) return out;
    out.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        const uint8_t b = static_cast<uint8_t>(utf8[i]);
        // Length from the lead byte: 110xxxxx gives 2, 1110xxxx 3, 11110xxx 4, anything else, such
        // as a stray continuation byte, 1; "é" (C3 A9) gives 2.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        // A sequence cut off at the end is clipped to the bytes left.
        if (i + n > utf8.size()) n = utf8.size() - i;
        std::string one;
        out += Utf8ToSjis(utf8.substr(i, n), one) ? one : std::string("?");
        i += n;
    }
    return out;
}

void StrResult(ICommandContext& c, std::string_view text) {
    c.ClearResults();
    c.SetResultStr(text);
}

void IntResult(ICommandContext& c, int32_t v) {
    c.ClearResults();
    c.SetResultInt(v);
}

uint32_t MillisecondsSinceBoot() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

std::string CurrentFolder() {
    // A working folder too long for the 4096-byte buffer makes getcwd fail, and the answer is then
    // a lone "\".
    std::string buf(4096, '\0');
    if (!getcwd(buf.data(), buf.size())) return "\\";
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return ScriptFolder(buf);
}

// Copies a game file out to a plain file inside the game root.
void CopyGameFileOut(ICommandContext& c, const TUtilityServices& s) {
    const std::string given = c.StrArg(1);
    std::unique_ptr<TMemoryStream> data;
    // An empty name is not resolved and ends in the not-found error below, as does a missing file
    // source.
    const std::string found = given.empty() ? std::string() : c.ResolvePath(given, true);
    try {
        if (!found.empty() && s.files) data = s.files->OpenGameFile(found);
    } catch (const EZelError&) {
        // Found but unreadable (a damaged pack entry): as good as missing.
        data.reset();
    }
    if (!data) {
        c.ReportError(Sj("\\fout:指定されたファイルが見つかりません"));
        return;
    }
    // A path that would leave the game root is refused like a failed write.
    const std::optional<std::string> target = THostPaths(s.root).ForWriting(c.StrArg(2));
    // The target is field 2 taken relative to the root; a refused path writes nothing and reports
    // nothing.
    if (target) AtomicWriteFile(*target, data->View());
}

// Opens a file of the game (or an address) with the desktop, once the player agrees.
void OpenWithConsent(ICommandContext& c, const TUtilityServices& s) {
    const std::string target = c.StrArg(1), parameters = c.StrArg(2);
    // Both services are required: without a dialog no consent can be asked, and nothing is opened.
    if (target.empty() || !s.dialogs || !s.open) return;
    std::string hostTarget;
    // Text containing "://" or starting with "mailto:" is passed on as an address in UTF-8;
    // anything else must be an existing path under the game root, or the word does nothing.
    if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) {
        hostTarget = SjisToUtf8(target);
    } else {
        const std::optional<std::string> found = THostPaths(s.root).Find(target);
        if (!found) return;
        hostTarget = *found;
    }
    std::string question = Sj("ゲームが次のものを開こうとしています。開きますか？") + "\r\n" + target;
    if (!parameters.empty()) question += "\r\n" + parameters;
    const int yes = s.dialogs->Confirm(question, Sj("開く(O)"), Sj("開かない(N)"));
    // Only an answer of 1 opens; the parameters appear in the question but are not handed to the
    // opener.
    if (yes == 1) s.open(hostTarget);
}

bool UtilityWord(ICommandContext& c, const TUtilityServices& s) {
    switch (c.Code()) {
        case Cmd("crc"): StrResult(c, Crc16Hex(c.StrArg(1))); return true;
        case Cmd("code"): {
            const std::string text = c.StrArg(1);
            // A second argument of 0 encodes: scramble with kNameKey, then hex; any other value
            // decodes the hex and applies the same scramble to the bytes.
            if (c.IntArg(2) == 0) StrResult(c, HexEncode(ScrambleName(text, kNameKey)));
            else StrResult(c, ScrambleName(HexDecode(text), kNameKey));
            return true;
        }
        case Cmd("id"): StrResult(c, NewIdentifier()); return true;
        case Cmd("tgt"): IntResult(c, static_cast<int32_t>(MillisecondsSinceBoot())); return true;
        case Cmd("gcd"): StrResult(c, CurrentFolder()); return true;
        case Cmd("gsf"): {
            const std::optional<std::string> folder = SpecialFolderPath(c.IntArg(1));
            StrResult(c, folder ? ScriptFolder(*folder) : std::string());
            return true;
        }
        case Cmd("efn"): StrResult(c, ExtractFileName(c.StrArg(1))); return true;
        case Cmd("exp"): StrResult(c, ExtractFilePath(c.StrArg(1))); return true;
        case Cmd("efe"): StrResult(c, ExtractFileExt(c.StrArg(1))); return true;
        case Cmd("cfe"): StrResult(c, ChangeFileExt(c.StrArg(1), c.StrArg(2))); return true;
        case Cmd("gfe"): {
            const std::optional<std::string> found = THostPaths(s.root).Find(c.StrArg(1));
            IntResult(c, found && HostFileExists(*found) ? 1 : 0);
            return true;
        }
        case Cmd("glpk"): {
            const int32_t n = c.IntArg(1);
            // The range check runs first, so only slots 0..15 are ever asked; a missing callback
            // answers 0.
            IntResult(c, n >= 0 && n < 16 && s.packOpen && s.packOpen(n) ? 1 : 0);
            return true;
        }
        case Cmd("ptof"): CopyGameFileOut(c, s); return true;
        case Cmd("info"): {
            const std::string key = c.StrArg(1);
            // Without an info source the empty answer still passes through SystemInfoAnswer.
            StrResult(c, SystemInfoAnswer(key, s.systemInfo ? s.systemInfo(key) : std::string()));
            return true;
        }
        case Cmd("exct"): OpenWithConsent(c, s); return true;
        default: return false;
    }
}

TStringListPayload* ListObject(TZelObjectManager& objects, std::string_view name) {
    TZelObjectDataCustom* o = objects.Find(name);
    // An object of another kind gives null through dynamic_cast, and the list words then do
    // nothing.
    return o ? dynamic_cast<TStringListPayload*>(o->Payload()) : nullptr;
}

bool ClipboardWord(ICommandContext& c, TZelObjectManager& objects, const TUtilityServices& services) {
    IClipboard* clipboard = services.clipboard;
    switch (c.Code()) {
        case Cmd("ct"):
            if (clipboard) clipboard->SetText(SjisToUtf8(c.StrArg(1)));
            return true;
        case Cmd("pt"): {
            const std::optional<std::string> text = clipboard ? clipboard->Text() : std::nullopt;
            StrResult(c, text ? ClipboardToSjis(*text) : std::string());
            return true;
        }
        case Cmd("gt"):
            // A picture outranks text: 2 for a picture, 1 for text, 0 for neither or no clipboard.
            IntResult(c, !clipboard ? 0 : clipboard->HasPicture() ? 2 : clipboard->Text() ? 1 : 0);
            return true;
        case Cmd("cb"): {
            // The picture goes on the clipboard as the image loaders read it;
            // a file that is missing or reads as nothing leaves it alone.
            const std::string given = c.StrArg(1);
            if (given.empty()) return true;
            const std::string found = c.FoundFile(given);
            if (!clipboard || !services.files) return true;
            std::unique_ptr<TMemoryStream> bytes = services.files->OpenGameFile(found);
            if (!bytes) return true;
            TARGB8888 picture;
            try {
                // Load failures, thrown errors and empty pictures all leave the clipboard as it
                // was.
                if (!LoadFromStream(picture, bytes.get(), found, services.dialogs) || picture.Empty()) return true;
            } catch (const std::exception&) {
                return true;
            }
            std::vector<uint32_t> argb;
            // Each row contributes exactly Width pixels to one contiguous buffer, so 640x480 gives
            // 307200 entries.
            argb.reserve(size_t(picture.Width()) * size_t(picture.Height()));
            for (int32_t y = 0; y < picture.Height(); ++y)
                argb.insert(argb.end(), picture.Row(y), picture.Row(y) + picture.Width());
            clipboard->SetPicture(picture.Width(), picture.Height(), std::move(argb));
            return true;
        }
        // Accepted and ignored.
        case Cmd("ci"): return true;
        case Cmd("cl"): {
            TStringListPayload* list = ListObject(objects, c.StrArg(1));
            if (!list || !clipboard) return true;
            std::string whole;
            for (const std::string& line : list->List.Items()) {
                if (!whole.empty()) whole += "\r\n";
                whole += line;
            }
            // An empty list sets an empty text; the joined Shift-JIS text is converted to UTF-8
            // first.
            clipboard->SetText(SjisToUtf8(whole));
            return true;
        }
        case Cmd("pl"): {
            TStringListPayload* list = ListObject(objects, c.StrArg(1));
            const std::optional<std::string> text = clipboard ? clipboard->Text() : std::nullopt;
            // The list is replaced only when both the list object and clipboard text exist;
            // otherwise it is left as is.
            if (!list || !text) return true;
            const std::string sjis = ClipboardToSjis(*text);
            list->List.Clear();
            for (std::string_view line : SplitLines(sjis)) list->List.Lines().emplace_back(line);
            return true;
        }
        default: return false;
    }
}

bool ExtendWord(ICommandContext& c, const TUtilityServices& s) {
    switch (c.Code()) {
        case Cmd("s"):
            // Hooks are optional; a missing hook still accepts the word.
            if (s.textHook) s.textHook(c.StrArg(1));
            return true;
        case Cmd("i"):
            if (s.initHook) s.initHook();
            return true;
        default: return false;
    }
}

}  // namespace

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string ExtractFileExt(std::string_view path) {
    const size_t dot = ExtStart(path);
    // No dot in the name gives an empty extension; otherwise the dot is kept: "a.txt" gives
    // ".txt".
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    const size_t dot = ExtStart(path);
    // Without a dot the extension is appended: ("a", ".b") gives "a.b", and ("x.y\f.c", ".d")
    // gives "x.y\f.d".
    return std::string(path.substr(0, dot == std::string_view::npos ? path.size() : dot)) + std::string(ext);
}

std::string SystemInfoAnswer(std::string_view key, std::string answer) {
    const std::string folded = AsciiLower(key);
    bool size = false;
    // Keys are lower-cased and matched by substring, so any key containing one of these four
    // counts as a size.
    for (const char* k : {"mem,avail", "mem,total", "drive,avail", "drive,total"})
        if (folded.find(k) != std::string::npos) size = true;
    if (!size) return answer;
    const std::string_view t = TrimBlanks(answer);
    int64_t bytes = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), bytes);
    // Only a whole integer, surrounding blanks aside, is converted; any other answer comes back
    // unchanged.
    if (ec != std::errc() || end != t.data() + t.size()) return answer;
    // Bytes become whole mebibytes, truncated: "2147483648" gives "2048" and "1048575" gives "0".
    return std::to_string(bytes / (1024 * 1024));
}

std::string NewIdentifier() {
    uint8_t b[16] = {};
    size_t got = 0;
    while (got < sizeof b) {
        // getrandom may deliver fewer bytes than asked, so the loop resumes at got; EINTR retries
        // the call.
        const ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // No kernel randomness: mix the clocks instead (still unique enough per run).
            timespec ts{};
            clock_gettime(CLOCK_REALTIME, &ts);
            uint64_t x = static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 20) ^
                         (static_cast<uint64_t>(getpid()) << 44);
            // Only the bytes still missing are filled from the clock mix.
            for (size_t i = got; i < sizeof b; ++i) {
                x = x * 6364136223846793005ull + 1442695040888963407ull;
                b[i] = static_cast<uint8_t>(x >> 56);
            }
            break;
        }
        got += static_cast<size_t>(n);
    }
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    // 16 bytes give 32 uppercase hex digits with no separators.
    std::string out;
    for (uint8_t v : b) {
        out += kHex[v >> 4];
        out += kHex[v & 15];
    }
    return out;
}

void RegisterUtilityCommands(TZelObjectManager& objects, const TUtilityServices& services) {
    TObjectCommandRegistry& r = objects.Handlers();
    // Each handler keeps its own copy of services; the clipboard handler holds objects by
    // reference, so the manager must outlive it.
    r.Register(kKindUtility, [services](ICommandContext& c, std::string_view) { return UtilityWord(c, services); });
    r.Register(kKindClipboard, [&objects, services](ICommandContext& c, std::string_view) {
        return ClipboardWord(c, objects, services);
    });
    r.Register(kKindExtend, [services](ICommandContext& c, std::string_view) { return ExtendWord(c, services); });
    // Every network word is accepted and does nothing.
    r.Register(kKindNetwork, [](ICommandContext&, std::string_view) { return true; });
}

}  // namespace zel
