/*
 * Drives libjpeg to decode and encode whole JPEG pictures. Fatal library errors reach OnError or
 * JpegFail, which store the text in TJpegErrorManager and longjmp back to the setjmp in the Create
 * functions, RunDecode or RunEncode. Those return false, and the public functions turn that into
 * EImageFileError or a false result. Decoding reads the header, chooses BGRA colour or quantised
 * grey output, checks size and data limits, then reads scanlines straight into the image rows.
 * Encoding passes BGRA rows, or one channel copied out of each row, to a destination that appends
 * to a vector and doubles it when full.
 */
#include "graphics/JpegCodec.h"

#include <jerror.h>

#include <algorithm>
#include <cstring>

#include "graphics/ARGB8888Lib.h"
#include "graphics/ImageFileError.h"
#include "graphics/JpegSupport.h"

namespace zel {

namespace {

// A progressive file needs about ten scans; thousands only burn time.
constexpr int kMaxScans = 256;

// The cast works because pub is the first member of TJpegErrorManager, so the library's error
// pointer is also the manager's address.
void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<TJpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (corrupt data the library can step over) are not printed.
void OnOutputMessage(j_common_ptr) {}

// libjpeg calls this periodically while it works; compressors have no monitor installed, and the
// check skips them anyway.
void OnProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    // With kMaxScans at 256, decoding fails once the input reaches scan 257.
    if (d->input_scan_number > kMaxScans) JpegFail(cinfo, "too many scans in a progressive JPEG");
}

void InstallHandlers(j_common_ptr cinfo, TJpegErrorManager& err) {
    cinfo->err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.output_message = OnOutputMessage;
    // Starts the message empty, so reading it after a run with no error gives "".
    err.message[0] = '\0';
}

}  // namespace

void RequireJpegData(jpeg_decompress_struct* c, size_t size) {
    // At one bit per 8 x 8 block a byte holds 512 pixels; eight times that is
    // surely a cut-off file.
    constexpr int64_t kMaxPixelsPerByte = 4096;
    // Arithmetic-coded files are not checked. Under this limit a 100-byte file may declare at most
    // 409600 pixels, so a 1000 x 1000 header fails.
    if (!c->arith_code && int64_t{c->image_width} * c->image_height > kMaxPixelsPerByte * int64_t(size))
        JpegFail(reinterpret_cast<j_common_ptr>(c), "picture too large for its data");
}

void JpegFail(j_common_ptr cinfo, const char* text) {
    auto* err = reinterpret_cast<TJpegErrorManager*>(cinfo->err);
    // snprintf cuts the text to fit the fixed buffer.
    std::snprintf(err->message, sizeof err->message, "%s", text);
    std::longjmp(err->jump, 1);
}

bool CreateJpegDecompress(jpeg_decompress_struct& cinfo, TJpegErrorManager& err) {
    InstallHandlers(reinterpret_cast<j_common_ptr>(&cinfo), err);
    // The setjmp comes before creation because jpeg_create_decompress can itself raise an error.
    if (setjmp(err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    // The progress manager lives inside the error manager, so it lasts as long as cinfo uses it.
    err.progress.progress_monitor = OnProgress;
    cinfo.progress = &err.progress;
    return true;
}

bool CreateJpegCompress(jpeg_compress_struct& cinfo, TJpegErrorManager& err) {
    InstallHandlers(reinterpret_cast<j_common_ptr>(&cinfo), err);
    if (setjmp(err.jump)) return false;
    jpeg_create_compress(&cinfo);
    return true;
}

TJpegDecompressor::TJpegDecompressor() {
    if (!CreateJpegDecompress(cinfo, err)) throw EImageFileError("JPEG", err.message);
}

TJpegDecompressor::~TJpegDecompressor() { jpeg_destroy_decompress(&cinfo); }

namespace {

// Runs one decode; false with the message in the error manager. Holds no
// objects with destructors (see JpegSupport.h).
bool RunDecode(TJpegDecompressor& j, const uint8_t* data, size_t size, TJpegOutput output, TARGB8888& tmp) {
    jpeg_decompress_struct* c = &j.cinfo;
    // After a jump, the object is aborted so it can be reused or destroyed. tmp may be partly
    // written, and the caller throws it away.
    if (setjmp(j.err.jump)) {
        jpeg_abort_decompress(c);
        return false;
    }
    jpeg_mem_src(c, data, static_cast<unsigned long>(size));
    jpeg_read_header(c, TRUE);
    const bool grey =
        output == TJpegOutput::GreyLevels || (output == TJpegOutput::Auto && c->jpeg_color_space == JCS_GRAYSCALE);
    // Full size, with no scaling.
    c->scale_num = c->scale_denom = 1;
    c->do_block_smoothing = FALSE;
    c->dct_method = JDCT_ISLOW;
    if (grey) {
        c->out_color_space = JCS_GRAYSCALE;
        c->quantize_colors = TRUE;
        c->desired_number_of_colors = 236;
        c->two_pass_quantize = FALSE;
        c->dither_mode = JDITHER_FS;
    } else {
        // Each 4-byte pixel is written as B, G, R, A, which is the byte order of the ARGB words in
        // the rows.
        c->out_color_space = JCS_EXT_BGRA;
    }
    jpeg_calc_output_dimensions(c);
    // Size limits are checked before the picture is allocated.
    if (c->output_width > unsigned(TARGB8888::kMaxSide) || c->output_height > unsigned(TARGB8888::kMaxSide) ||
        int64_t{c->output_width} * c->output_height > kMaxImageFilePixels)
        JpegFail(reinterpret_cast<j_common_ptr>(c), "picture too large");
    RequireJpegData(c, size);
    // The picture is allocated before decompression starts, so every output row already exists.
    tmp.NewImage(static_cast<int32_t>(c->output_width), static_cast<int32_t>(c->output_height));
    jpeg_start_decompress(c);
    if (grey && (c->actual_number_of_colors != 236 || c->colormap == nullptr))
        JpegFail(reinterpret_cast<j_common_ptr>(c), "grey quantiser unavailable");
    const int32_t w = static_cast<int32_t>(c->output_width);
    while (c->output_scanline < c->output_height) {
        JSAMPROW rows[16];
        const int32_t first = static_cast<int32_t>(c->output_scanline);
        // At most 16 rows per call: with height 40 and first at 32, n is 8. The library may return
        // fewer rows, counted in got.
        const int32_t n = std::min<int32_t>(16, static_cast<int32_t>(c->output_height) - first);
        for (int32_t k = 0; k < n; ++k) rows[k] = reinterpret_cast<JSAMPROW>(tmp.Row(first + k));
        const int32_t got = static_cast<int32_t>(jpeg_read_scanlines(c, rows, static_cast<JDIMENSION>(n)));
        // Colour rows are already in their final form.
        if (!grey) continue;
        // Level indices were written to the first bytes of each row; widen
        // them in place from the right so no index is overwritten unread.
        const JSAMPLE* levels = c->colormap[0];
        for (int32_t k = 0; k < got; ++k) {
            uint32_t* row = tmp.Row(first + k);
            const uint8_t* idx = reinterpret_cast<const uint8_t*>(row);
            // Writing row[x] fills bytes 4x to 4x + 3, which are never below x. The indices at
            // bytes below x are therefore still unread when they are reached: x = 1 reads byte 1
            // and writes bytes 4 to 7, leaving byte 0 for x = 0.
            for (int32_t x = w - 1; x >= 0; --x) {
                const uint32_t g = levels[idx[x]];
                row[x] = 0xFF000000u | g << 16 | g << 8 | g;
            }
        }
    }
    jpeg_finish_decompress(c);
    return true;
}

// Destination manager that grows a vector. A failed allocation is turned
// into a library error inside the callback, so no C++ exception crosses
// libjpeg's frames.
struct TVectorDestination {
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
    // The size of out before encoding; the JPEG is appended after it.
    size_t base;
};

void DestInit(j_compress_ptr c) {
    auto* d = reinterpret_cast<TVectorDestination*>(c->dest);
    try {
        // Starts with 64 KiB. ERREXIT1 goes through OnError to the setjmp in RunEncode.
        d->out->resize(d->base + 65536);
    } catch (...) {
        ERREXIT1(c, JERR_OUT_OF_MEMORY, 1);
    }
    d->pub.next_output_byte = d->out->data() + d->base;
    d->pub.free_in_buffer = d->out->size() - d->base;
}

boolean DestGrow(j_compress_ptr c) {
    auto* d = reinterpret_cast<TVectorDestination*>(c->dest);
    const size_t used = d->out->size();  // the whole buffer is full when this is called
    try {
        // Doubles the whole vector, including the part that was there before encoding.
        d->out->resize(used * 2);
    } catch (...) {
        ERREXIT1(c, JERR_OUT_OF_MEMORY, 2);
    }
    d->pub.next_output_byte = d->out->data() + used;
    d->pub.free_in_buffer = d->out->size() - used;
    return TRUE;
}

void DestTerm(j_compress_ptr c) {
    auto* d = reinterpret_cast<TVectorDestination*>(c->dest);
    // Cuts off the unused space at the end of the vector.
    d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

// grey: a one-channel file of channel greyChannel (0 blue, 1 green, 2 red,
// 3 alpha) of each pixel, through greyRow (img.Width() samples).
bool RunEncode(jpeg_compress_struct* c, TJpegErrorManager& err, TVectorDestination& dest, const TARGB8888& img,
               int quality, bool grey, int greyChannel, JSAMPLE* greyRow) {
    if (setjmp(err.jump)) {
        jpeg_abort_compress(c);
        return false;
    }
    c->dest = &dest.pub;
    c->image_width = static_cast<JDIMENSION>(img.Width());
    c->image_height = static_cast<JDIMENSION>(img.Height());
    c->input_components = grey ? 1 : 4;
    c->in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    // jpeg_set_defaults bases its choices on in_color_space, so that field must be set first.
    jpeg_set_defaults(c);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(c, quality, TRUE);
    c->dct_method = JDCT_ISLOW;
    c->smoothing_factor = 0;
    c->optimize_coding = FALSE;
    jpeg_start_compress(c, TRUE);
    while (c->next_scanline < c->image_height) {
        const uint32_t* pixels = img.Row(static_cast<int32_t>(c->next_scanline));
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(pixels));
        if (grey) {
            // One channel of the row; the buffer was sized by the caller.
            for (JDIMENSION x = 0; x < c->image_width; ++x)
                greyRow[x] = static_cast<JSAMPLE>(pixels[x] >> (8 * greyChannel));
            row = greyRow;
        }
        jpeg_write_scanlines(c, &row, 1);
    }
    jpeg_finish_compress(c);
    return true;
}

}  // namespace

void DecodeJpeg(const uint8_t* data, size_t size, TJpegOutput output, TARGB8888& img) {
    // The decompressor is destroyed when this function returns, so the throw happens outside every
    // library frame.
    TJpegDecompressor j;
    TARGB8888 tmp;
    if (!RunDecode(j, data, size, output, tmp)) throw EImageFileError("JPEG", j.err.message);
    tmp.SetTransparencyFlag(false);  // every decoded pixel is opaque
    img = std::move(tmp);
}

namespace {

bool Encode(const TARGB8888& img, int quality, int greyChannel, std::vector<uint8_t>& out, std::string* errText) {
    if (img.Empty()) {
        if (errText) *errText = "empty picture";
        return false;
    }
    // A negative greyChannel means colour output, which needs no row buffer.
    std::vector<JSAMPLE> greyRow(greyChannel >= 0 ? static_cast<size_t>(img.Width()) : 0);
    jpeg_compress_struct cinfo{};
    TJpegErrorManager err{};
    if (!CreateJpegCompress(cinfo, err)) {
        if (errText) *errText = err.message;
        return false;
    }
    const size_t base = out.size();
    TVectorDestination dest{};
    dest.pub.init_destination = DestInit;
    dest.pub.empty_output_buffer = DestGrow;
    dest.pub.term_destination = DestTerm;
    dest.out = &out;
    dest.base = base;
    // In colour mode greyChannel is passed as 0 but never used.
    const bool ok = RunEncode(&cinfo, err, dest, img, std::clamp(quality, 0, 100), greyChannel >= 0,
                              std::max(greyChannel, 0), greyRow.data());
    // The compressor is destroyed whether or not encoding succeeded.
    jpeg_destroy_compress(&cinfo);
    if (!ok) {
        // Removes anything appended, so out is back to its earlier size.
        out.resize(base);
        if (errText) *errText = err.message;
    }
    return ok;
}

}  // namespace

bool EncodeJpeg(const TARGB8888& img, int quality, std::vector<uint8_t>& out, std::string* errText) {
    return Encode(img, quality, -1, out, errText);
}

bool EncodeGreyJpeg(const TARGB8888& img, int channel, int quality, std::vector<uint8_t>& out, std::string* errText) {
    // The channel is clamped: 7 encodes alpha (3), and -2 encodes blue (0).
    return Encode(img, quality, std::clamp(channel, 0, 3), out, errText);
}

}  // namespace zel
