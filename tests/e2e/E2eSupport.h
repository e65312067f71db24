// Helpers of the end-to-end tests: packing a game of tests/games and running
// it headless (or packing a game a test writes), reading the runner's
// screenshots, dump and recorded sound.
#pragma once

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/AtomicFile.h"
#include "base/Sjis.h"
#include "storage/uFilePackWriter.h"

namespace zel::e2e {

inline int Shell(const std::string& cmd) {
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A fresh, empty work folder for one test (removed first if a crashed run left it).
inline std::filesystem::path WorkFolder(const std::string& tag) {
    const auto dir = std::filesystem::temp_directory_path() / ("zel_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The sources of tests/games/FOLDER.
inline std::filesystem::path GameSource(const std::string& folder) {
    return std::filesystem::path(ZEL_SOURCE_DIR) / "tests" / "games" / folder;
}

// Packs a folder of game sources into ROOT/GameData/data0.pack (UTF-8 texts
// turned into Shift-JIS unless told otherwise). True when zelpack succeeded.
inline bool PackGame(const std::filesystem::path& sources, const std::filesystem::path& root,
                     bool sjisFromUtf8 = true) {
    std::filesystem::create_directories(root / "GameData");
    return Shell(std::string(ZELPACK_BIN) + " create '" + (root / "GameData" / "data0.pack").string() + "' '" +
                 sources.string() + "'" + (sjisFromUtf8 ? " --sjis-from-utf8" : "") + " >/dev/null") == 0;
}

// Writes ROOT/GameData/data0.pack holding FILES (game paths; UTF-8 texts
// stored as Shift-JIS) without zelpack, for games made inside a test.
inline bool PackTexts(const std::filesystem::path& root, const std::vector<std::pair<std::string, std::string>>& files,
                      std::string* err) {
    std::filesystem::create_directories(root / "GameData");
    zel::TFilePackWriter w;
    if (!w.Begin((root / "GameData" / "data0.pack").string(), err)) return false;
    for (const auto& [name, text] : files) {
        const std::string sj = zel::Sj(text);
        if (!w.Add(name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(sj.data()), sj.size()), err))
            return false;
    }
    return w.Finish(err);
}

// What one headless run is asked to do.
struct RunOptions {
    int frames = 30;
    int step = 100;                                  // ms a frame; 0: the game's own (1000 / FPSLimit)
    std::string input;                               // --input file ("" for none)
    std::vector<std::pair<int, std::string>> shots;  // frame, file name inside the work folder
    bool audio = false;                              // record --audio-out
    std::string extra;                               // further arguments, as typed on a command line
};

// What it left: the exit status, standard error, the dump, the recording and
// the screenshots in the order they were asked for.
struct RunResult {
    int status = -1;
    std::string out, err, dump, wav;  // standard output and error as written
    std::vector<std::string> pngs;
};

// Runs zel --headless on an already packed game root; outputs go to WORK.
inline RunResult RunPacked(const std::filesystem::path& root, const std::filesystem::path& work, const RunOptions& o) {
    const auto out = work / "stdout.txt", err = work / "stderr.txt", dump = work / "dump.txt", wav = work / "out.wav";
    std::filesystem::remove(dump);
    std::filesystem::remove(wav);
    std::string cmd = std::string(ZEL_BIN) + " --headless --frames " + std::to_string(o.frames) + " --dump-vars '" +
                      dump.string() + "'";
    if (o.step > 0) cmd += " --step " + std::to_string(o.step);
    if (!o.input.empty()) cmd += " --input '" + o.input + "'";
    if (o.audio) cmd += " --audio-out '" + wav.string() + "'";
    for (const auto& [frame, file] : o.shots) {
        std::filesystem::remove(work / file);
        cmd += " --screenshot " + std::to_string(frame) + ":'" + (work / file).string() + "'";
    }
    if (!o.extra.empty()) cmd += " " + o.extra;
    cmd += " '" + root.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
    RunResult r;
    r.status = Shell(cmd);
    zel::ReadWholeFile(out.string(), r.out);
    zel::ReadWholeFile(err.string(), r.err);
    zel::ReadWholeFile(dump.string(), r.dump);
    if (o.audio) zel::ReadWholeFile(wav.string(), r.wav);
    for (const auto& shot : o.shots) {
        r.pngs.emplace_back();
        zel::ReadWholeFile((work / shot.second).string(), r.pngs.back());
    }
    return r;
}

// Packs tests/games/FOLDER into a fresh game root inside WORK and runs it.
// A failed pack leaves status -1 and says so in err.
inline RunResult RunGame(const std::string& folder, const std::filesystem::path& work, const RunOptions& o,
                         bool sjisFromUtf8 = true) {
    const auto root = work / "game";
    std::filesystem::remove_all(root);
    if (!PackGame(GameSource(folder), root, sjisFromUtf8)) {
        RunResult r;
        r.err = "zelpack could not pack tests/games/" + folder;
        return r;
    }
    return RunPacked(root, work, o);
}

// Path of a file beside a test game's sources (its input files).
inline std::string GameFile(const std::string& folder, const std::string& name) {
    return (GameSource(folder) / name).string();
}

inline uint32_t Be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}

// An 8-bit RGB PNG (what the headless screenshots are) as 0xRRGGBB pixels.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

inline bool DecodeRgbPng(const std::string& png, Picture& out, std::string& why) {
    if (png.size() < 8 || png.compare(1, 3, "PNG") != 0) return why = "no PNG signature", false;
    std::string idat;
    int depth = 0, type = 0, interlace = 0;
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t len = Be32(png, at);
        const std::string kind = png.substr(at + 4, 4);
        if (at + 12 + len > png.size()) return why = "cut chunk", false;
        if (kind == "IHDR") {
            out.width = int(Be32(png, at + 8));
            out.height = int(Be32(png, at + 12));
            depth = uint8_t(png[at + 16]);
            type = uint8_t(png[at + 17]);
            interlace = uint8_t(png[at + 20]);
        } else if (kind == "IDAT") {
            idat += png.substr(at + 8, len);
        }
        at += 12 + len;
    }
    if (depth != 8 || type != 2 || interlace != 0) return why = "not 8-bit RGB", false;
    const size_t stride = size_t(out.width) * 3;
    std::vector<uint8_t> raw((stride + 1) * size_t(out.height));
    uLongf rawLen = raw.size();
    if (uncompress(raw.data(), &rawLen, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
        rawLen != raw.size())
        return why = "bad image data", false;
    std::vector<uint8_t> prev(stride, 0), cur(stride);
    out.pixels.assign(size_t(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* line = raw.data() + size_t(y) * (stride + 1);
        const int filter = line[0];
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= 3 ? cur[i - 3] : 0, b = prev[i], c = i >= 3 ? prev[i - 3] : 0;
            int pred = 0;
            switch (filter) {
                case 0: pred = 0; break;
                case 1: pred = a; break;
                case 2: pred = b; break;
                case 3: pred = (a + b) / 2; break;
                case 4: {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                default: return why = "bad filter", false;
            }
            cur[i] = uint8_t(line[1 + i] + pred);
        }
        for (int x = 0; x < out.width; ++x)
            out.pixels[size_t(y) * out.width + x] =
                uint32_t(cur[3 * x]) << 16 | uint32_t(cur[3 * x + 1]) << 8 | cur[3 * x + 2];
        prev.swap(cur);
    }
    return true;
}

// The screenshot of a run decoded, or an empty picture with why it failed.
inline Picture Decoded(const std::string& png) {
    Picture p;
    std::string why;
    if (!DecodeRgbPng(png, p, why)) p = Picture{};
    return p;
}

inline bool Near(uint32_t a, uint32_t b, int tol) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF)) > tol) return false;
    return true;
}

// The left channel of the 16-bit stereo WAV file that --audio-out writes.
inline std::vector<int16_t> WavLeftChannel(const std::string& wav) {
    std::vector<int16_t> left;
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t n = 0;
        std::memcpy(&n, wav.data() + at + 4, 4);
        if (wav.compare(at, 4, "data") == 0) {
            left.resize(std::min<size_t>(n, wav.size() - at - 8) / 4);
            for (size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], wav.data() + at + 8 + 4 * i, 2);
            break;
        }
        at += 8 + n;
    }
    return left;
}

// Root mean square of samples [from, to) seconds of a channel (0 when empty).
inline double Rms(const std::vector<int16_t>& samples, double from, double to, int rate = 44100) {
    const size_t a = std::min(samples.size(), size_t(from * rate)), b = std::min(samples.size(), size_t(to * rate));
    if (b <= a) return 0;
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(b - a));
}

// The value field(s) of NAME in a --dump-vars dump ("" when absent).
inline std::string DumpValue(const std::string& dump, const std::string& name) {
    for (size_t at = 0; at < dump.size();) {
        size_t end = dump.find('\n', at);
        if (end == std::string::npos) end = dump.size();
        const std::string line = dump.substr(at, end - at);
        at = end + 1;
        const size_t t1 = line.find('\t');
        if (t1 == std::string::npos) continue;
        const size_t t2 = line.find('\t', t1 + 1);
        if (t2 == std::string::npos || line.compare(t1 + 1, t2 - t1 - 1, name) != 0) continue;
        const size_t t3 = line.find('\t', t2 + 1), t4 = t3 == std::string::npos ? t3 : line.find('\t', t3 + 1);
        return t4 == std::string::npos ? std::string() : line.substr(t4 + 1);
    }
    return {};
}

}  // namespace zel::e2e
