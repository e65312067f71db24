/*
 * Remembers, per game directory, whether a set of plugin files was allowed or refused, and
 * recognises the same set again only while every file's contents are unchanged. Fingerprint labels
 * each file with its escaped file name and the SHA-256 digest of its bytes, computed by Sha256Hex
 * and Block. GameKey turns the game directory into an escaped absolute path. The store is a text
 * file with one TAB-separated line per game: the answer, the key, then the fingerprints. Recall
 * answers from the first line with the game's key, and Remember rewrites the whole file with that
 * game's old lines replaced by one new line.
 */
#include "ext/PluginConsent.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/SjisText.h"

namespace zel {

namespace {

namespace fs = std::filesystem;

// SHA-256 round constants, one for each of the 64 rounds in Block.
constexpr std::array<uint32_t, 64> kK = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Right rotation; every call passes an n between 2 and 25.
constexpr uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Compresses one 64-byte chunk into h. The chunk is read as 16 big-endian words, expanded to 64,
// run through 64 rounds, and the working values are added back into h.
void Block(std::array<uint32_t, 8>& h, const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] =
            (uint32_t{p[4 * i]} << 24) | (uint32_t{p[4 * i + 1]} << 16) | (uint32_t{p[4 * i + 2]} << 8) | p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + w[i];
        const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

// Text fields of the store are written with %XX for '%', TAB, CR and LF.
std::string Escape(std::string_view s) {
    std::string out;
    for (const char c : s) {
        // In the store TAB separates fields and CR or LF end lines, so none of them may appear
        // raw. '%' is escaped too, so that a literal '%' is not mistaken for an escape. A TAB
        // becomes "%09".
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

std::string GameKey(const std::string& gameRoot) {
    std::error_code ec;
    // An empty root means the current directory. If resolving fails, the given text is used as is.
    const fs::path p = fs::weakly_canonical(fs::absolute(gameRoot.empty() ? "." : gameRoot, ec), ec);
    return Escape(ec ? gameRoot : p.string());
}

std::vector<std::string> SplitTabs(std::string_view line) {
    // The list starts with one field, so a line without a TAB is one field and "a\t" gives "a" and
    // "".
    std::vector<std::string> out(1);
    for (const char c : line) {
        if (c == '\t') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
    std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t n = bytes.size();
    size_t i = 0;
    for (; i + 64 <= n; i += 64) Block(h, p + i);
    uint8_t tail[128] = {};
    const size_t rest = n - i;
    for (size_t j = 0; j < rest; ++j) tail[j] = p[i + j];
    // Padding is 0x80 after the data, then zeros, then the bit length as 8 big-endian bytes at the
    // end. rest + 9 must fit in 64, so a rest of 55 needs one block and a rest of 56 needs two.
    tail[rest] = 0x80;
    const size_t len = rest + 9 <= 64 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(n) * 8;
    for (int j = 0; j < 8; ++j) tail[len - 1 - j] = static_cast<uint8_t>(bits >> (8 * j));
    Block(h, tail);
    if (len == 128) Block(h, tail + 64);
    std::string hex;
    char buf[9];
    for (const uint32_t v : h) {
        std::snprintf(buf, sizeof buf, "%08x", v);
        hex += buf;
    }
    return hex;
}

std::string DefaultPluginConsentFile() {
    // Only absolute paths are accepted; the result is empty when neither variable gives one.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/zel/plugins.txt";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/zel/plugins.txt";
    return {};
}

bool TPluginConsent::Fingerprint(const std::vector<std::string>& files, std::vector<std::string>& out) {
    out.clear();
    for (const std::string& f : files) {
        std::string bytes;
        // One unreadable file fails the whole fingerprint.
        if (!ReadWholeFile(f, bytes)) return false;
        // Only the file name is kept, not its directory. The fingerprints follow the order of
        // files, and Recall compares them in that order.
        out.push_back(Escape(fs::path(f).filename().string()) + "=" + Sha256Hex(bytes));
    }
    return true;
}

TPluginConsent::TAnswer TPluginConsent::Recall(const std::string& gameRoot,
                                               const std::vector<std::string>& files) const {
    std::string text;
    if (file_.empty() || !ReadWholeFile(file_, text)) return TAnswer::Unknown;
    std::vector<std::string> prints;
    if (!Fingerprint(files, prints)) return TAnswer::Unknown;
    const std::string key = GameKey(gameRoot);
    for (std::string_view line : SplitLines(text)) {
        const std::vector<std::string> f = SplitTabs(line);
        // Lines without a key field, or with another game's key, are skipped; the first line for
        // this game decides.
        if (f.size() < 2 || f[1] != key) continue;
        // Any difference in file count, order, names or contents gives Unknown.
        if (f.size() - 2 != prints.size() || !std::equal(prints.begin(), prints.end(), f.begin() + 2))
            return TAnswer::Unknown;
        if (f[0] == "allow") return TAnswer::Allowed;
        if (f[0] == "refuse") return TAnswer::Refused;
        // An answer word other than allow or refuse also gives Unknown.
        return TAnswer::Unknown;
    }
    return TAnswer::Unknown;
}

bool TPluginConsent::Remember(const std::string& gameRoot, const std::vector<std::string>& files, bool allowed) const {
    if (file_.empty()) return false;
    std::vector<std::string> prints;
    if (!Fingerprint(files, prints)) return false;
    const std::string key = GameKey(gameRoot);
    std::string text, out;
    // A store that cannot be read is treated as empty, so the new file holds only this game's
    // line.
    ReadWholeFile(file_, text);
    for (std::string_view line : SplitLines(text)) {
        const std::vector<std::string> f = SplitTabs(line);
        // Empty lines and every earlier line for this game are left out, so at most one line per
        // game remains and the new one goes last.
        if (line.empty() || (f.size() >= 2 && f[1] == key)) continue;
        out.append(line).push_back('\n');
    }
    out += allowed ? "allow" : "refuse";
    out += "\t" + key;
    for (const std::string& p : prints) out += "\t" + p;
    out += "\n";
    std::error_code ec;
    // A failure to create the directory is not reported here; the result of AtomicWriteFile
    // decides.
    fs::create_directories(fs::path(file_).parent_path(), ec);
    return AtomicWriteFile(file_, out);
}

}  // namespace zel
