/*
 * Implements the zelpack commands: building a pack and its ".hash" index from a folder, listing a
 * pack's entries, extracting them to a folder, and verifying stored checksums and both indexes.
 * Each command writes progress to out and "zelpack: " diagnostics to err, and returns 0 or 1. Host
 * names are UTF-8 and game names Shift-JIS; create converts one way and extract the other, so the
 * two are inverse. The reading commands share OpenForReading, which turns a pack that did not open
 * into a message.
 */
#include "storage/PackFolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <system_error>
#include <vector>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/Sjis.h"
#include "storage/PackLib.h"
#include "storage/uFilePack.h"
#include "storage/uFilePackWriter.h"

namespace zel {

namespace fs = std::filesystem;

namespace {

// Views the bytes of s without copying, so the span is valid only while s lives.
std::span<const uint8_t> AsBytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

bool IsTextFile(const fs::path& p) {
    // The extension is compared without regard to ASCII case, so "MAIN.S" counts as text.
    const std::string ext = AsciiLower(p.extension().string());
    return ext == ".s" || ext == ".txt" || ext == ".dat";
}

// "U+XXXX" of the UTF-8 character at pos, or a note that the bytes are not UTF-8.
std::string DescribeChar(std::string_view s, size_t pos) {
    // Bytes past the end read as 0, which fails the continuation test, so a truncated sequence is
    // reported as not UTF-8.
    const auto b = [&](size_t i) { return pos + i < s.size() ? static_cast<uint8_t>(s[pos + i]) : 0u; };
    uint32_t cp = 0;
    size_t n = 0;
    // Lead bytes C2-DF, E0-EF and F0-F4 start sequences of two, three or four bytes; any other
    // lead byte leaves n at 0. Example: E3 81 82 gives 3, then 0xC1, then 0x3042, printed
    // "U+3042".
    if (b(0) >= 0xC2 && b(0) <= 0xDF) {
        cp = b(0) & 0x1F;
        n = 2;
    } else if (b(0) >= 0xE0 && b(0) <= 0xEF) {
        cp = b(0) & 0x0F;
        n = 3;
    } else if (b(0) >= 0xF0 && b(0) <= 0xF4) {
        cp = b(0) & 0x07;
        n = 4;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return "bytes that are not UTF-8";
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    if (n == 0) return "bytes that are not UTF-8";
    char buf[32];
    std::snprintf(buf, sizeof buf, "U+%04X", cp);
    return buf;
}

// Game path below the folder: components joined with backslashes.
std::string GamePath(const fs::path& rel) {
    std::string out;
    // Each component's host string form is appended as it is; conversion to Shift-JIS happens in
    // the caller.
    for (const auto& part : rel) {
        if (!out.empty()) out += '\\';
        out += part.string();
    }
    return out;
}

// Splits a game path at backslashes and slashes; a Shift-JIS trail byte is
// never a separator.
std::vector<std::string> SplitGamePath(std::string_view name) {
    // Starts with one empty part, so a leading or doubled separator yields an empty component,
    // which ExtractPack refuses.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < name.size();) {
        const size_t n = CharLen(name, i);
        // Only single-byte characters can split, so a trail byte equal to '\' inside a double-byte
        // character stays in its component.
        if (n == 1 && (name[i] == '\\' || name[i] == '/')) {
            parts.emplace_back();
        } else {
            parts.back().append(name.substr(i, n));
        }
        i += n;
    }
    return parts;
}

struct SourceFile {
    fs::path hostPath;
    std::string gamePath;  // Shift-JIS (or the host bytes without conversion)
};

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // False when b does not exist or the comparison fails, so a pack not yet written never matches
    // a source file.
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// The pack of hp for listing, extracting or checking; nullptr, with the reason
// written to err, when the pack is missing or it or its ".hash" index cannot
// be read (the game would not use such a pack set either).
TFilePack* OpenForReading(THashFilePack& hp, const std::string& pack, std::ostream& err) {
    TFilePack* p = hp.Pack();
    std::error_code ec;
    // A folder given as the pack is reported before the open result is looked at.
    if (fs::is_directory(pack, ec)) {
        err << "zelpack: " << pack << " is a folder, not a pack archive\n";
        return nullptr;
    }
    if (!p) {
        // The pack set is named by its ".pack" file (or its ".hash" index).
        const std::string ext = AsciiLower(fs::path(pack).extension().string());
        // Tells apart three cases: nothing at that path, a name not ending in .pack or .hash, and
        // a .hash whose .pack is missing.
        if (!fs::exists(pack, ec)) err << "zelpack: " << pack << " does not exist\n";
        else if (ext != ".pack" && ext != ".hash")
            err << "zelpack: " << pack << " is not a pack archive: a pack's name ends in .pack\n";
        else err << "zelpack: " << ReplaceExtension(pack, ".pack") << ", the pack of " << pack << ", does not exist\n";
        return nullptr;
    }
    // The archive was found, but it or its index could not be read.
    if (hp.Error()) {
        err << "zelpack: " << hp.ErrorText() << "\n";
        return nullptr;
    }
    return p;
}

}  // namespace

int PackFolder(const std::string& outPack, const std::string& folder, const TPackFolderOptions& o, std::ostream& out,
               std::ostream& err) {
    if (o.version != 1 && o.version != 2) {
        err << "zelpack: --version must be 1 or 2\n";
        return 1;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        err << "zelpack: " << folder << " is not a folder\n";
        return 1;
    }
    // The index always sits beside the pack, with the extension replaced.
    const std::string hashPath = ReplaceExtension(outPack, ".hash");

    // Collect the files first, so that the pack being written is never one of them.
    std::vector<SourceFile> files;
    std::map<std::string, std::string> byKey;  // lower-cased game path -> host path
    // Name problems set failed and the walk goes on, so every bad name is reported before
    // returning 1.
    bool failed = false;
    fs::path base = fs::path(folder).lexically_normal();
    // Makes "dir/" and "dir" give the same base.
    if (!base.has_filename() && base.has_parent_path()) base = base.parent_path();  // "dir/" -> "dir"
    fs::recursive_directory_iterator it(base, ec), end;
    // An iteration error ends the loop with ec set and is reported after it.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        std::error_code typeEc;  // a dangling link is skipped, not fatal
        // is_regular_file follows links, so a link to a file is packed under the link's own name.
        if (!it->is_regular_file(typeEc)) continue;
        // Skips the output pack and index when they lie inside the folder, as when packing "."
        // into ".\data0.pack".
        if (SameFile(p, outPack) || SameFile(p, hashPath)) continue;
        SourceFile f;
        f.hostPath = p;
        // Names on disk are UTF-8 (as extract writes them); game paths are
        // Shift-JIS. Converting every name keeps extract and create inverse.
        const std::string rel = GamePath(p.lexically_relative(base));
        size_t bad = 0;
        // bad receives the offset of the first byte that cannot be converted, which DescribeChar
        // turns into the message.
        if (!Utf8ToSjis(rel, f.gamePath, &bad)) {
            err << "zelpack: " << p.string() << ": the name holds " << DescribeChar(rel, bad)
                << ", which has no Shift-JIS form\n";
            failed = true;
            continue;
        }
        // Names over 65535 bytes are refused before any writing begins.
        if (f.gamePath.size() > 0xFFFF) {
            err << "zelpack: " << p.string() << ": the name is longer than 65535 bytes\n";
            failed = true;
            continue;
        }
        const std::string key = AsciiLower(f.gamePath);
        // Keys are lower-cased Shift-JIS paths, so "SE\A.wav" and "se\a.WAV" collide. The message
        // names the host path seen first together with the current one.
        const auto [at, fresh] = byKey.emplace(key, p.string());
        if (!fresh) {
            err << "zelpack: " << at->second << " and " << p.string() << " both become the game path "
                << SjisToUtf8(key) << "\n";
            failed = true;
            continue;
        }
        files.push_back(std::move(f));
    }
    if (ec) {
        err << "zelpack: cannot read all of " << folder << ": " << ec.message() << "\n";
        return 1;
    }
    if (failed) return 1;
    // Sorting by the lower-cased game path gives the same entry order whatever order the directory
    // walk returns.
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return AsciiLower(a.gamePath) < AsciiLower(b.gamePath); });

    const fs::path outDir = fs::path(outPack).parent_path();
    // An empty parent means the current folder, which needs no creating.
    if (!outDir.empty() && !fs::is_directory(outDir, ec) && !fs::create_directories(outDir, ec)) {
        err << "zelpack: cannot create the folder " << outDir.string() << ": " << ec.message() << "\n";
        return 1;
    }
    TFilePackWriter w({o.version, o.compress, o.scramble});
    std::string why;
    if (!w.Begin(outPack, &why)) {
        err << "zelpack: " << why << "\n";
        return 1;
    }
    uint64_t inBytes = 0;
    // In this loop a read or add error returns at once. A text conversion error is only recorded,
    // and the loop goes on to report the rest.
    for (const SourceFile& f : files) {
        std::string bytes;
        if (!ReadWholeFile(f.hostPath.string(), bytes)) {
            err << "zelpack: cannot read " << f.hostPath.string() << "\n";
            return 1;
        }
        if (o.sjisFromUtf8 && IsTextFile(f.hostPath)) {
            std::string_view text(bytes);
            // Only a leading UTF-8 byte-order mark is removed; bad is then counted from after it.
            if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a BOM has no place in Shift-JIS
            std::string sjis;
            size_t bad = 0;
            if (!Utf8ToSjis(text, sjis, &bad)) {
                const size_t line =
                    1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(bad), '\n'));
                err << "zelpack: " << f.hostPath.string() << ":" << line << ": " << DescribeChar(text, bad)
                    << " has no Shift-JIS form\n";
                failed = true;
                continue;
            }
            bytes = std::move(sjis);
        }
        // inBytes counts the bytes as handed to the writer, after any Shift-JIS conversion.
        inBytes += bytes.size();
        if (!w.Add(f.gamePath, AsBytes(bytes), &why)) {
            err << "zelpack: " << f.hostPath.string() << ": " << why << "\n";
            return 1;
        }
    }
    if (failed) return 1;  // the writer discards its temporary file
    if (!w.Finish(&why)) {
        err << "zelpack: " << why << "\n";
        return 1;
    }
    // With hashing off, an existing index beside the pack is deleted, since it was built for
    // earlier contents.
    if (o.hash) {
        if (!w.WriteHashFile(hashPath, &why)) {
            // A ".hash" that does not match the new pack would send lookups to the wrong entries.
            fs::remove(hashPath, ec);
            err << "zelpack: " << why << "\n";
            return 1;
        }
    } else if (fs::exists(hashPath, ec)) {
        if (!fs::remove(hashPath, ec)) {
            err << "zelpack: cannot remove the old index " << hashPath << ", which no longer matches the pack\n";
            return 1;
        }
        out << "removed the old index " << hashPath << "\n";
    }
    std::error_code sizeEc;
    // A pack size that cannot be read is shown as 0.
    const auto packSize = fs::file_size(outPack, sizeEc);
    out << "packed " << files.size() << " file" << (files.size() == 1 ? "" : "s") << " (" << inBytes << " bytes) into "
        << outPack << " (" << (sizeEc ? 0 : packSize) << " bytes, version " << o.version
        << (o.compress ? ", compressed" : "") << (o.scramble ? ", scrambled" : "") << ")";
    if (o.hash) out << " with the index " << hashPath;
    out << "\n";
    return 0;
}

int ListPack(const std::string& pack, std::ostream& out, std::ostream& err) {
    THashFilePack hp(pack, false);
    TFilePack* p = OpenForReading(hp, pack, err);
    if (!p) return 1;
    // The header names the indexes present: the pack's internal one and, when one was opened, the
    // external ".hash" file.
    out << p->FileName() << ": version " << p->Version() << ", " << p->Count() << " entries"
        << (p->HashIndex() ? ", internal index" : "")
        << (hp.ExternalIndex() ? ", external index " + hp.HashFileName() : std::string()) << "\n";
    char line[96];
    for (size_t i = 0; i < p->Count(); ++i) {
        const TPackEntryRecord& r = p->Entry(i);
        // One line per entry: index, stored size, 'c' for compressed and 's' for scrambled (else
        // '-'), and the checksum as eight hex digits, followed by the name in UTF-8.
        std::snprintf(line, sizeof line, "%6zu %10u %c%c %08X  ", i, r.storedSize, r.compressed ? 'c' : '-',
                      r.scrambled ? 's' : '-', r.checksum);
        out << line << SjisToUtf8(p->EntryName(i)) << "\n";
    }
    return 0;
}

int ExtractPack(const std::string& pack, const std::string& folder, std::ostream& out, std::ostream& err) {
    THashFilePack hp(pack, false);
    TFilePack* p = OpenForReading(hp, pack, err);
    if (!p) return 1;
    // Checksums are tested while extracting. The handler only records a failure, so that an entry
    // read as nullptr can be reported as a mismatch rather than as unreadable.
    p->SetChecksumCheck(true);
    bool checksumFailed = false;
    p->OnChecksumError = [&](const std::string&) { checksumFailed = true; };
    bool failed = false;
    size_t written = 0;
    std::set<std::string> done;
    for (size_t i = 0; i < p->Count(); ++i) {
        const std::string& name = p->EntryName(i);
        const std::string shown = SjisToUtf8(name);
        // Duplicates are judged on the exact bytes of the name, so only the first entry of a name
        // is written; names that differ only in case are both extracted.
        if (!done.insert(name).second) {
            out << "skipped entry " << i << " " << shown << ": an earlier entry has the same name\n";
            continue;
        }
        fs::path target = folder;
        bool safe = true;
        for (const std::string& part : SplitGamePath(name)) {
            // Targets that are empty, ".", "..", or hold a NUL are refused, so names such as "\x",
            // "a\\b" or "..\x" are not extracted.
            if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) safe = false;
            // Each component is converted to UTF-8 on its own, mirroring create's conversion of
            // the whole name.
            target /= SjisToUtf8(part);
        }
        if (!safe) {
            err << "zelpack: entry " << i << " " << shown << ": the name would leave the folder; not extracted\n";
            failed = true;
            continue;
        }
        std::unique_ptr<TMemoryStream> s;
        // Reset before each read so that the flag belongs to this entry.
        checksumFailed = false;
        try {
            s = p->ReadEntry(static_cast<int64_t>(i));
        } catch (const std::exception& e) {
            err << "zelpack: entry " << i << " " << shown << ": " << SjisToUtf8(e.what()) << "\n";
            failed = true;
            continue;
        }
        if (!s) {
            err << "zelpack: entry " << i << " " << shown << (checksumFailed ? ": checksum mismatch" : ": unreadable")
                << "\n";
            failed = true;
            continue;
        }
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::string why;
        // When creating the folders failed, its error code is shown; otherwise the writer's reason
        // is.
        if (ec || !AtomicWriteFile(target.string(), s->View(), &why)) {
            err << "zelpack: cannot write " << target.string() << ": " << (ec ? ec.message() : why) << "\n";
            failed = true;
            continue;
        }
        ++written;
    }
    // written counts only entries actually extracted, not skipped duplicates or failures.
    out << "extracted " << written << " of " << p->Count() << " entries into " << folder << "\n";
    // Skipped duplicates do not make the result 1; refused names, read errors and write errors do.
    return failed ? 1 : 0;
}

int VerifyPack(const std::string& pack, std::ostream& out, std::ostream& err) {
    THashFilePack hp(pack, false);
    TFilePack* p = OpenForReading(hp, pack, err);
    if (!p) return 1;
    size_t problems = 0;
    uint64_t bytes = 0;
    // Turned off so that ReadEntry does not test again; the comparison below covers each entry
    // over its stored bytes.
    p->SetChecksumCheck(false);
    for (size_t i = 0; i < p->Count(); ++i) {
        const std::string shown = SjisToUtf8(p->EntryName(i));
        try {
            // Every checksum, also of entries the engine never checks (16 MiB and more).
            const std::vector<uint8_t> stored = p->ReadStored(i);
            if (BlockChecksum(stored.data(), stored.size()) != p->Entry(i).checksum) {
                err << "zelpack: entry " << i << " " << shown << ": checksum mismatch\n";
                ++problems;
                continue;
            }
            // Once the checksum matches, the entry is decoded as the game would read it, and its
            // size is added to bytes. Its errors are reported like any other.
            const auto s = p->ReadEntry(static_cast<int64_t>(i));
            // A nullptr result becomes an exception, so the handler below reports it with the
            // entry's name.
            if (!s) throw EStreamError("unreadable");
            bytes += s->Size();
        } catch (const std::exception& e) {
            err << "zelpack: entry " << i << " " << shown << ": " << SjisToUtf8(e.what()) << "\n";
            ++problems;
        }
    }
    // Every directory name must lead, through each index, to its own entry.
    const auto checkIndex = [&](THashTable* index, const char* what) {
        // A pack without that index is skipped.
        if (!index) return;
        std::set<std::string> names;
        for (size_t i = 0; i < p->Count(); ++i) {
            const std::string& name = p->EntryName(i);
            // Each distinct name is checked once; where names repeat, the index may point to any
            // entry with that name.
            if (!names.insert(name).second) continue;
            uint8_t v[2];
            try {
                if (!index->Get(name, v, 2)) {
                    err << "zelpack: the " << what << " lacks " << SjisToUtf8(name) << "\n";
                    ++problems;
                    continue;
                }
            } catch (const std::exception& e) {
                err << "zelpack: the " << what << " entry of " << SjisToUtf8(name) << ": " << e.what() << "\n";
                ++problems;
                continue;
            }
            // The index stores the entry number in two bytes, low byte first: {0x34, 0x12} is
            // entry 4660.
            const size_t n = v[0] | (v[1] << 8);
            if (n >= p->Count() || p->EntryName(n) != name) {
                err << "zelpack: the " << what << " sends " << SjisToUtf8(name) << " to entry " << n << "\n";
                ++problems;
            }
        }
        // The reverse check: every name in the index, whether or not it is in the directory, must
        // point inside the entry range.
        for (const std::string& name : index->Names()) {
            uint8_t v[2];
            try {
                if (index->Get(name, v, 2) && (v[0] | (v[1] << 8)) >= static_cast<int>(p->Count())) {
                    err << "zelpack: the " << what << " sends " << SjisToUtf8(name) << " past the last entry\n";
                    ++problems;
                }
            } catch (const std::exception&) {
                // Reported above when the name is in the directory; otherwise it is harmless.
            }
        }
    };
    checkIndex(p->HashIndex(), "internal index");
    checkIndex(hp.ExternalIndex(), "external index");
    // Any problem makes the result 1, after all of them have been reported.
    if (problems) {
        err << "zelpack: " << pack << ": " << problems << " problem" << (problems == 1 ? "" : "s") << "\n";
        return 1;
    }
    out << pack << ": " << p->Count() << " entries (" << bytes << " bytes) verified\n";
    return 0;
}

}  // namespace zel
