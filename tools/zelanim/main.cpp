// zelanim: builds ABMP animations (".b") from pictures and a text
// description, dumps any ".b" back to that text, and builds motion movies
// (".m") from a folder of frames (see README.md).
//
//   zelanim build DESC OUT.b
//   zelanim dump IN.b [--extract FOLDER]
//   zelanim movie FOLDER OUT.m [--fps N | --duration MS] [--type T] [--quality Q] [--index N]
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "anim/AnimationBmpReader.h"
#include "anim/AnimationBmpText.h"
#include "anim/AnimationBmpWriter.h"
#include "anim/uMotionMovieWriter.h"
#include "anim/uMovieDecoder.h"
#include "base/Errors.h"
#include "base/MemStream.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/ImageFiles.h"
#include <CLI/CLI.hpp>

namespace fs = std::filesystem;

namespace {

// Reads the whole file; err is set only when the file cannot be opened.
bool ReadFile(const fs::path& p, std::vector<uint8_t>& out, std::string& err) {
    std::ifstream f(p, std::ios::binary);
    if (!f) {
        err = "cannot be read";
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(f), {});
    return true;
}

bool WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    // Truncates any existing file; the result is false when opening or writing failed.
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

int Build(const std::string& desc, const std::string& out) {
    std::vector<uint8_t> text;
    std::string err;
    if (!ReadFile(desc, text, err)) {
        std::cerr << desc << ": " << err << "\n";
        return 1;
    }
    // Paths inside the description are resolved against the folder of the description file, not
    // the working folder.
    const fs::path base = fs::path(desc).parent_path();
    zel::TABMPFile file;
    const auto reader = [&](const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
        return ReadFile(base / path, bytes, why);
    };
    // The description bytes are passed unchanged as the text to parse, and the files it names are
    // loaded through reader.
    if (!zel::ParseAnimationText(std::string(text.begin(), text.end()), reader, file, err)) {
        std::cerr << desc << ": " << err << "\n";
        return 1;
    }
    std::vector<uint8_t> bytes;
    // Each failure prints the file concerned and the reason, then returns 1; nothing is written
    // unless parsing and encoding both succeeded.
    if (!zel::WriteABMP(file, 11, bytes, &err)) {
        std::cerr << desc << ": " << err << "\n";
        return 1;
    }
    if (!WriteFile(out, bytes)) {
        std::cerr << out << ": cannot be written\n";
        return 1;
    }
    return 0;
}

int Dump(const std::string& in, const std::string& extract) {
    std::vector<uint8_t> bytes;
    std::string err;
    if (!ReadFile(in, bytes, err)) {
        std::cerr << in << ": " << err << "\n";
        return 1;
    }
    zel::TMemoryStream s(std::move(bytes));
    zel::TABMPFile file;
    if (!zel::ReadABMP(s, file, &err)) {
        std::cerr << in << ": " << err << "\n";
        return 1;
    }
    // With --extract, the images are written first, then the sounds, each under the name
    // DumpResourceName makes from the entry, its index and whether it is a sound.
    if (!extract.empty()) {
        std::error_code ec;
        // An error creating the folder is ignored here; it shows up as the first write that fails.
        fs::create_directories(extract, ec);
        for (int snd = 0; snd < 2; ++snd) {
            const auto& list = snd ? file.sounds : file.images;
            for (size_t i = 0; i < list.size(); ++i) {
                const fs::path p = fs::path(extract) / zel::DumpResourceName(list[i], i, snd);
                if (!WriteFile(p, list[i].bytes)) {
                    std::cerr << p.string() << ": cannot be written\n";
                    return 1;
                }
            }
        }
    }
    // The text goes to standard output only after every extracted file was written.
    std::cout << zel::PrintAnimationText(file);
    return 0;
}

// A duration of −1 means it is worked out from fps. index is the frame step between index entries,
// with 0 for none.
struct TMovieOptions {
    std::string folder, out, type = "auto";
    int fps = 10;
    int duration = -1;
    int quality = 90;
    int index = 8;
};

// The frames are the folder's pictures (.png, .bmp, .jpg) in the order of
// their names; a frame equal to an earlier one is stored once and referred to.
int Movie(const TMovieOptions& o) {
    std::vector<fs::path> files;
    std::error_code ec;
    // Directory errors land in ec and are reported after the loop. Entries of other kinds or
    // extensions are skipped.
    for (const auto& e : fs::directory_iterator(o.folder, ec)) {
        std::string ext = e.path().extension().string();
        // The extension is lowercased, so FRAME.PNG counts as a picture.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (e.is_regular_file() && (ext == ".png" || ext == ".bmp" || ext == ".jpg")) files.push_back(e.path());
    }
    if (ec) {
        std::cerr << o.folder << ": " << ec.message() << "\n";
        return 1;
    }
    // The paths share the folder, so sorting them orders the frames by file name, byte by byte.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::cerr << o.folder << ": no frames (.png, .bmp or .jpg files)\n";
        return 1;
    }
    // −1 means each frame's storage type is chosen by AutoType.
    int32_t fixedType = -1;
    if (o.type != "auto") {
        static const std::map<std::string, int32_t> kNames = {
            {"jpeg", zel::mfJpeg},   {"grey", zel::mfGreyJpeg}, {"mask", zel::mfJpegWithMask}, {"bgr", zel::mfBgr24},
            {"argb", zel::mfArgb32}, {"565", zel::mfRgb565},    {"4444", zel::mfArgb4444}};
        const auto it = kNames.find(o.type);
        if (it == kNames.end()) {
            std::cerr << "--type: " << o.type << " is not one of auto, jpeg, grey, mask, bgr, argb, 565, 4444\n";
            return 1;
        }
        fixedType = it->second;
    }
    zel::TMotionMovieWriter w;
    w.SetIndexStep(o.index);
    std::map<std::vector<uint32_t>, int32_t> seen;  // pixels (with size) -> first frame
    for (const fs::path& p : files) {
        std::vector<uint8_t> bytes;
        std::string err;
        zel::TARGB8888 pic;
        bool ok = ReadFile(p, bytes, err);
        if (ok) {
            zel::TMemoryStream s(std::move(bytes));
            try {
                // A picture that throws EZelError or loads empty stops the whole movie. When no
                // reason was given, a generic message is used.
                ok = zel::LoadFromStream(pic, &s, p.filename().string()) && !pic.Empty();
            } catch (const zel::EZelError& e) {
                ok = false;
                err = e.what();
            }
            if (!ok && err.empty()) err = "the picture does not load";
        }
        if (!ok) {
            std::cerr << p.string() << ": " << err << "\n";
            return 1;
        }
        // The key is width, height and then every row, so pictures with the same pixel sequence
        // but sizes 2×3 and 3×2 stay distinct.
        std::vector<uint32_t> key{uint32_t(pic.Width()), uint32_t(pic.Height())};
        for (int32_t y = 0; y < pic.Height(); ++y) key.insert(key.end(), pic.Row(y), pic.Row(y) + pic.Width());
        if (const auto it = seen.find(key); it != seen.end()) {
            w.AddRepeat(it->second);
            continue;
        }
        // The number recorded is FrameCount() taken before this picture is added, and later equal
        // frames pass it to AddRepeat.
        seen.emplace(std::move(key), w.FrameCount());
        const int32_t type = fixedType >= 0 ? fixedType : zel::TMotionMovieWriter::AutoType(pic);
        if (!w.AddPicture(pic, type, o.quality, &err)) {
            std::cerr << p.string() << ": " << err << "\n";
            return 1;
        }
    }
    // Worked out in 64 bits, then clamped to INT32_MAX; for example, 25 frames at 10 fps give 2500
    // ms. An explicit --duration is used as given.
    const int64_t duration = o.duration >= 0 ? o.duration : int64_t{w.FrameCount()} * 1000 / std::max(o.fps, 1);
    w.SetDuration(static_cast<int32_t>(std::min<int64_t>(duration, INT32_MAX)));
    if (!WriteFile(o.out, w.Finish())) {
        std::cerr << o.out << ": cannot be written\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"zelanim: builds ABMP animations from pictures and a text description, and dumps them"};
    // Exactly one subcommand must be given, and --duration excludes --fps.
    app.require_subcommand(1);
    std::string desc, out, in, extract;
    auto* build = app.add_subcommand("build", "build OUT.b from the description DESC");
    build->add_option("DESC", desc, "the UTF-8 description")->required();
    build->add_option("OUT", out, "the animation to write")->required();
    auto* dump = app.add_subcommand("dump", "print the description of an animation");
    dump->add_option("IN", in, "the animation to read")->required();
    dump->add_option("--extract", extract, "also write its pictures and sounds into this folder");
    TMovieOptions mo;
    auto* movie = app.add_subcommand("movie", "build the motion movie OUT.m from the pictures in FOLDER");
    movie->add_option("FOLDER", mo.folder, "the frames: .png, .bmp or .jpg files, in the order of their names")
        ->required();
    movie->add_option("OUT", mo.out, "the motion movie to write")->required();
    auto* fps = movie->add_option("--fps", mo.fps, "frames a second (10): the duration is frames * 1000 / fps ms")
                    ->check(CLI::Range(1, 1000));
    movie->add_option("--duration", mo.duration, "the duration in ms instead")
        ->check(CLI::Range(0, INT32_MAX))
        ->excludes(fps);
    movie->add_option("--type", mo.type,
                      "how frames are stored: auto (jpeg, or mask where a pixel is not opaque), jpeg, grey, mask "
                      "(a JPEG and a grey JPEG of its alpha), bgr, argb, 565, 4444");
    movie->add_option("--quality", mo.quality, "JPEG quality (90)")->check(CLI::Range(1, 100));
    movie->add_option("--index", mo.index, "an index entry every N frames (8); 0: no index")
        ->check(CLI::Range(0, INT32_MAX));
    // CLI11_PARSE returns from main on a parse error or a help request.
    CLI11_PARSE(app, argc, argv);
    if (*build) return Build(desc, out);
    if (*movie) return Movie(mo);
    // Neither build nor movie was chosen, so the subcommand is dump.
    return Dump(in, extract);
}
