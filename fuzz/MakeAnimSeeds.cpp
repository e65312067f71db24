// Writes the seeds of the animation target (zel_fuzz_make_anim_seeds
// fuzz/corpus): a version 11 and a version 10 file made by the writer with a
// picture, a sound and every key action, a version 7 file laid out by hand,
// and WAV files (the first byte of each seed chooses the reader); and motion
// movies of every frame type for the movie target.
#include <cstdio>

#include "SeedFiles.h"
#include "anim/AnimationBmpWriter.h"
#include "anim/uMotionMovieWriter.h"
#include "anim/uMovieDecoder.h"
#include "base/MemStream.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/ImageFiles.h"
#include "storage/PackLib.h"

using namespace zel;
using seeds::Put;
using seeds::U32;

namespace {

// A 16-bit PCM WAV of fixed length: a format chunk, a fact chunk and a data chunk of 16 bytes.
std::string Wav(int channels, uint32_t rate) {
    TMemoryStream s;
    s.WriteBytes("RIFF");
    s.WriteU32(44);
    s.WriteBytes("WAVEfmt ");
    s.WriteU32(16);
    s.WriteU16(1), s.WriteU16(static_cast<uint16_t>(channels)), s.WriteU32(rate);
    // For example, stereo at 44100 gives 44100 × 2 × 2 = 176400 bytes a second and a block of 4
    // bytes.
    s.WriteU32(rate * channels * 2), s.WriteU16(static_cast<uint16_t>(channels * 2)), s.WriteU16(16);
    s.WriteBytes("fact");
    s.WriteU32(4);
    s.WriteU32(4);
    s.WriteBytes("data");
    // 16 bytes are 8 samples, so the mono file holds 8 frames and the stereo file 4.
    s.WriteU32(16);
    // The samples run from −4000 to 3000 in steps of 1000.
    for (int i = 0; i < 8; ++i) s.WriteI16(static_cast<int16_t>(i * 1000 - 4000));
    return s.ToString();
}

// Two motions, each with four layers of 32 keys, plus one 8×8 BMP picture and one stereo WAV.
TABMPFile Model() {
    TARGB8888 pic;
    pic.NewImage(8, 8, 0xFF204080);
    TMemoryStream bmp;
    SaveBmp(pic, bmp);
    TABMPFile f;
    f.width = 64, f.height = 48, f.totalTime = 900, f.memo = "m";
    f.images.push_back({"pic", afBmp, bmp.TakeBytes()});
    const std::string wav = Wav(2, 44100);
    f.sounds.push_back({"snd", 0, std::vector<uint8_t>(wav.begin(), wav.end())});
    for (int m = 0; m < 2; ++m) {
        TABMPMotion mo;
        mo.name = m ? "b" : "a";
        for (int l = 0; l < 4; ++l) {
            TABMPLayer la;
            // Layer 0 gets group mode 1, layer 3 gets 2, and layers 1 and 2 get 0.
            la.groupMode = static_cast<uint8_t>(l == 0 ? 1 : l == 3 ? 2 : 0);
            for (int k = 0; k < 32; ++k) {
                TABMPKey& key = la.keys[k];
                key.time = k * 100;
                // The kinds cycle through 1 to 6, shifted by one per layer.
                key.kind = static_cast<uint8_t>(1 + (k + l) % 6);
                key.dst = {static_cast<int16_t>(k), 2, 30, 20};
                // Over 32 keys, k % 8 reaches every interpolation value from 0 to 7, and k % 14
                // below reaches every action from 0 to 13.
                key.srcInterp = key.dstInterp = static_cast<uint8_t>(k % 8);
                key.colourInterp = 1;
                key.action = static_cast<uint8_t>(k % 14);
                key.args = {static_cast<uint8_t>(k % 3), 1, 1, 0};
            }
            mo.layers.push_back(la);
        }
        f.motions.push_back(mo);
    }
    return f;
}

// Two layers of 32 keys, each key 32 bytes, so the unpacked part is 32 + 4 + 2 × (32 + 1024) =
// 2148 bytes.
std::string V7() {
    std::string data;
    std::string name(32, '\0');
    name[0] = 2, name[1] = 'm', name[2] = '7';
    // The count 2 matches the two layer blocks written below.
    data += name + U32(2);
    for (int l = 0; l < 2; ++l) {
        data += name;
        for (int k = 0; k < 32; ++k) {
            TMemoryStream key;
            key.WriteU32(static_cast<uint32_t>(k * 100));
            for (int j = 0; j < 8; ++j) key.WriteI16(static_cast<int16_t>(j * 4));
            key.WriteI16(1);
            key.WriteU32(0xFF112233);
            key.WriteU8(static_cast<uint8_t>(k % 21)), key.WriteU8(1), key.WriteU8(1), key.WriteU8(k & 1);
            // Only the last key, k = 31, has this byte set to 1.
            key.WriteU8(k == 31 ? 1 : 0), key.WriteU8(0);
            data += key.ToString();
        }
    }
    const auto packed = PackBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    TARGB8888 pic;
    pic.NewImage(4, 4, 0xFFFFFFFF);
    TMemoryStream bmp;
    SaveBmp(pic, bmp);
    // The length is given to the string constructor because the embedded NUL bytes would otherwise
    // end the literal at "ABMP7".
    return std::string("ABMP7\0\0\0", 8) + '\1' + '\0' + '\0' + '\0' + U32(uint32_t(packed.size())) +
           std::string(packed.begin(), packed.end()) + U32(uint32_t(bmp.Size())) + bmp.ToString();
}

// Small motion movies of every frame type, with repeats and an index.
std::vector<uint8_t> Movie(const std::vector<int32_t>& types, int indexStep) {
    TMotionMovieWriter w;
    // Each entry, frame or repeat, adds 100 to the duration.
    w.SetDuration(static_cast<int32_t>(types.size()) * 100);
    w.SetIndexStep(indexStep);
    for (size_t i = 0; i < types.size(); ++i) {
        if (types[i] < 0) {
            w.AddRepeat(0);
            continue;
        }
        TARGB8888 pic;
        // The width alternates between 8 and 7, and the colour changes with each frame.
        pic.NewImage(i % 2 ? 7 : 8, 8, 0x80FF8040u + static_cast<uint32_t>(i) * 0x10203);
        w.AddPicture(pic, types[i], 60);
    }
    return w.Finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zel_fuzz_make_anim_seeds CORPUS_FOLDER\n");
        return 2;
    }
    seeds::OutputFolder() = argv[1];
    for (int version : {11, 10}) {
        std::vector<uint8_t> out;
        WriteABMP(Model(), version, out);
        // The leading 0 byte chooses the animation reader, and the WAV seeds below lead with 1.
        Put("anim_reader", "v" + std::to_string(version) + ".b",
            std::string(1, '\0') + std::string(out.begin(), out.end()));
    }
    Put("anim_reader", "v7.b", std::string(1, '\0') + V7());
    Put("anim_reader", "stereo44.wav", "\1" + Wav(2, 44100));
    Put("anim_reader", "mono22.wav", "\1" + Wav(1, 22050));
    // The −1 entries become repeats of the frame before them.
    Put("motion_movie", "raw.m", Movie({mfBgr24, mfArgb32, -1, mfRgb565, mfArgb4444, -1}, 2));
    Put("motion_movie", "jpeg.m", Movie({mfJpeg, mfGreyJpeg, mfJpegWithMask, -1}, 0));
    // Forty frames with an index step of 4.
    Put("motion_movie", "long.m", Movie(std::vector<int32_t>(40, mfArgb4444), 4));
    return 0;
}
