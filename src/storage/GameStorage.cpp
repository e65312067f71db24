/*
 * Looks up game files over a host folder, sixteen pack slots, in-memory overrides and the engine's
 * pseudo-file hooks. Paths are normalised first. ResolveGameFile decides whether a file exists and
 * under what name, and OpenGameFile resolves again before reading from the first source that has
 * it. Packs are opened as a set and replace the previous set only as a whole.
 */
#include "storage/GameStorage.h"

#include <set>

#include "base/AtomicFile.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "storage/uFilePack.h"

namespace zel {

// Shift-JIS double-byte characters are copied without looking at their trail byte, which may equal
// '\' or '/'. Example: "/se\\a.wav" loses its leading slash and one of its two backslashes, giving
// "se\a.wav".
std::string NormalizeGamePath(std::string_view path) {
    std::string out;
    for (size_t i = 0; i < path.size();) {
        const size_t n = CharLen(path, i);
        if (n == 2) {
            out.append(path.substr(i, 2));
            i += 2;
            continue;
        }
        char c = path[i];
        if (c == '/') c = '\\';
        ++i;
        if (c == '\\') {
            if (out.empty()) continue;
            out += c;
            // Only a raw backslash is skipped here, so "a//b" keeps both separators and becomes
            // "a\\b".
            if (i < path.size() && path[i] == '\\') ++i;
            continue;
        }
        out += c;
    }
    // The test is on a substring, so "a..b" also takes the slow path; components that are not
    // exactly ".." are rejoined as they were.
    if (out.find("..") == std::string::npos) return out;

    // Split at separators outside quotes and brackets, keeping empty components.
    std::vector<std::string> parts(1);
    bool quote = false;
    int depth = 0;
    for (size_t i = 0; i < out.size();) {
        const size_t n = CharLen(out, i);
        const char c = out[i];
        if (n == 1) {
            if (c == '"') quote = !quote;
            else if (c == '(' || c == '[' || c == '{') ++depth;
            else if (c == ')' || c == ']' || c == '}') --depth;
        }
        if (n == 1 && c == '\\' && !quote && depth <= 0) parts.emplace_back();
        else parts.back().append(out, i, n);
        i += n;
    }
    // Parts a, b, .., c lose b and ".." and give "a\c". Stepping j back lets a following ".."
    // remove the next part up, so "a\b\..\..\c" gives "c". A leading "..", or one after another
    // "..", stays, so "a\..\..\b" gives "..\b".
    for (size_t j = 1; j < parts.size();) {
        if (parts[j] == ".." && parts[j - 1] != "..") {
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j - 1),
                        parts.begin() + static_cast<std::ptrdiff_t>(j + 1));
            j = j > 1 ? j - 1 : 1;
        } else {
            ++j;
        }
    }
    std::string joined;
    for (const auto& p : parts) {
        if (!joined.empty()) joined += '\\';
        joined += p;
    }
    return joined;
}

TGameStorage::TGameStorage(std::string root) : host_(std::move(root)) {}

TGameStorage::~TGameStorage() = default;

void TGameStorage::OverrideFile(std::string_view path, std::string bytes) {
    overrides_[AsciiLower(NormalizeGamePath(path))] = std::move(bytes);
}

std::vector<std::string> TGameStorage::PackedFileNames() const {
    std::vector<std::string> names;
    std::set<std::string> seen;
    // Slots are read from 15 down and names are deduplicated without regard to ASCII case, so the
    // highest slot holding a name supplies its spelling.
    for (int n = 15; n >= 0; --n) {
        TFilePack* pack = packs_[static_cast<size_t>(n)] ? packs_[static_cast<size_t>(n)]->Pack() : nullptr;
        if (!pack) continue;
        for (size_t i = 0; i < pack->Count(); ++i)
            if (seen.insert(AsciiLower(pack->EntryName(i))).second) names.push_back(pack->EntryName(i));
    }
    return names;
}

bool TGameStorage::OpenGamePacks(const std::string& dataDir) {
    // Opened into a new set, which replaces the old one only when every
    // present pack could be read.
    std::array<std::unique_ptr<THashFilePack>, 16> opened;
    int count = 0;
    for (int n = 0; n < 16; ++n) {
        const std::string stem = dataDir + "\\data" + std::to_string(n);
        const auto disk = host_.Find(stem + ".pack");
        // Missing slots are skipped, so the packs need not be numbered without gaps.
        if (!disk || !HostFileExists(*disk)) continue;
        // The index is found the way every game file is: without regard to case.
        const auto hash = host_.Find(stem + ".hash");
        const std::string hashPath = hash && HostFileExists(*hash) ? *hash : std::string();
        std::unique_ptr<THashFilePack> pack;
        try {
            pack = std::make_unique<THashFilePack>(*disk, true, hashPath);
        } catch (const std::exception&) {
            // A present pack that throws or reports an error abandons the whole new set, and
            // packs_ keeps the old one.
            return false;
        }
        if (pack->Error()) return false;
        // The callback reads onChecksumFailure_ at the moment of the error, so a handler given
        // later through SetPackChecksumCheck also applies to packs that are already open.
        pack->SetOnChecksumError([this](const std::string&) {
            if (onChecksumFailure_) onChecksumFailure_();
        });
        // Checksum testing starts off for every pack until SetPackChecksumCheck turns it on.
        pack->SetChecksumCheck(false);
        opened[static_cast<size_t>(n)] = std::move(pack);
        ++count;
    }
    // With no pack present, the old set also stays.
    if (count == 0) return false;
    packs_ = std::move(opened);
    // When the folder cannot be found on the host, dataFolder_ keeps its previous value.
    if (const auto folder = host_.Find(dataDir)) dataFolder_ = *folder;
    return true;
}

void TGameStorage::CloseGamePacks() {
    // Hooks, overrides and the checksum handler stay in place.
    for (auto& p : packs_) p.reset();
    dataFolder_.clear();
}

void TGameStorage::SetPackChecksumCheck(bool on, std::function<void()> onFailure) {
    // An empty onFailure leaves the earlier handler in place.
    if (onFailure) onChecksumFailure_ = std::move(onFailure);
    for (auto& p : packs_)
        if (p) p->SetChecksumCheck(on);
}

void TGameStorage::SetPseudoFileHooks(std::function<bool(const std::string&)> exists,
                                      std::function<std::unique_ptr<TMemoryStream>(const std::string&)> open) {
    pseudoExists_ = std::move(exists);
    pseudoOpen_ = std::move(open);
}

bool TGameStorage::IsPackLoaded(int n) const { return n >= 0 && n < 16 && packs_[static_cast<size_t>(n)] != nullptr; }

std::string TGameStorage::ResolveGameFile(std::string_view path) {
    if (path.empty()) return {};
    std::string name = NormalizeGamePath(path);
    if (name.empty()) return {};
    // Sources are tried in the order overrides, loose host files, packs from slot 15 down, then
    // pseudo files. The first three answer with the normalised name.
    if (!overrides_.empty() && overrides_.count(AsciiLower(name))) return name;
    if (host_.FileExists(name)) return name;
    for (int n = 15; n >= 0; --n)
        if (packs_[static_cast<size_t>(n)] && packs_[static_cast<size_t>(n)]->Contains(name)) return name;
    // Made-up files get the name as written: "$$$fileimport" carries a
    // disk path that normalising would change (a leading "/" dropped).
    if (pseudoExists_ && pseudoExists_(std::string(path))) return std::string(path);
    return {};
}

std::unique_ptr<TMemoryStream> TGameStorage::OpenGameFile(std::string_view path) {
    const std::string name = ResolveGameFile(path);
    if (name.empty()) return nullptr;
    // Reading prefers overrides, then packs, even where ResolveGameFile found the name as a loose
    // host file.
    if (!overrides_.empty())
        if (auto it = overrides_.find(AsciiLower(name)); it != overrides_.end())
            return std::make_unique<TMemoryStream>(it->second);
    for (int n = 15; n >= 0; --n) {
        auto& pack = packs_[static_cast<size_t>(n)];
        if (pack && pack->Contains(name)) return pack->ReadFile(name);
    }
    // Once pseudoOpen_ is set, every name not found in overrides or packs is handed to it,
    // including names that resolved through a loose file.
    if (pseudoOpen_) return pseudoOpen_(name);
    // Before the engine's hooks exist, loose files other than scripts can be read.
    std::string lower = AsciiLower(path);
    // The script test looks at the path as given, lower-cased, so "x.S" is refused as well.
    if (lower.size() >= 2 && lower.compare(lower.size() - 2, 2, ".s") == 0) return nullptr;
    const auto disk = host_.Find(name);
    std::string bytes;
    // A loose file that cannot be found or read gives nullptr rather than an error.
    if (!disk || !ReadWholeFile(*disk, bytes)) return nullptr;
    return std::make_unique<TMemoryStream>(bytes);
}

}  // namespace zel
