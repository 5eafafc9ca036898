#include "JpegCopy.h"
#include <leptonica/allheaders.h>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>
#include <jpeglib.h>

namespace ocr_bridge {

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// The luminance table of the JPEG standard's example, which encoders scale by quality.
const int kBaseLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

int QualityOf(const unsigned char* table, bool wide)
{
    // The order of the entries does not change their sum.
    long sum = 0, base = 0;
    for (int i = 0; i < 64; ++i) {
        sum += wide ? (table[2 * i] << 8 | table[2 * i + 1]) : table[i];
        base += kBaseLuminance[i];
    }
    const double scale = 100.0 * sum / base;
    const double quality = scale <= 100 ? (200 - scale) / 2 : 5000 / scale;
    return std::max(1, std::min(100, static_cast<int>(std::lround(quality))));
}

// libjpeg ends the process on an error unless its handler leaves by a jump.
struct ErrorJump
{
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void JumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->back, 1);
}

void Silent(j_common_ptr, int) {}

} // namespace

JpegEncoding JpegEncodingOf(const unsigned char* data, size_t size)
{
    JpegEncoding found;
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return found;
    for (size_t at = 2;;) {
        if (at >= size || data[at] != 0xFF) return found;
        while (at < size && data[at] == 0xFF) ++at;
        if (at >= size) return found;
        const unsigned char marker = data[at++];
        if (marker == 0xD9 || marker == 0xDA) return found;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (size - at < 2) return found;
        const size_t length = static_cast<size_t>(data[at] << 8 | data[at + 1]);
        if (length < 2 || length > size - at) return found;
        const unsigned char* segment = data + at + 2;
        const size_t bytes = length - 2;
        at += length;
        if (marker == 0xDB) {
            for (size_t t = 0; t < bytes;) {
                const bool wide = segment[t] >> 4;
                const size_t table = wide ? 128 : 64;
                if (table > bytes - t - 1) return found;
                if ((segment[t] & 15) == 0) found.quality = QualityOf(segment + t + 1, wide);
                t += 1 + table;
            }
        } else if (marker >= 0xC0 && marker <= 0xC2 && bytes >= 9 && segment[5] > 1) {
            // A frame of several components whose first (luminance) is not sampled more finely
            // than the others keeps its colour at full resolution.
            found.fullChroma = segment[7] == 0x11;
        }
    }
}

JpegEncoding ReadJpegEncoding(const std::string& path)
{
    File file(fopenReadStream(path.c_str()), std::fclose);
    if (!file) return JpegEncoding();
    std::vector<unsigned char> start(kJpegHeaderBytes);
    start.resize(std::fread(start.data(), 1, start.size(), file.get()));
    return JpegEncodingOf(start.data(), start.size());
}

bool WriteJpeg(const std::string& path, Pix* pix, const JpegEncoding& encoding)
{
    const int depth = pixGetDepth(pix);
    if ((depth != 8 && depth != 32) || pixGetColormap(pix)) return false;
    const int width = pixGetWidth(pix), height = pixGetHeight(pix);
    File file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * (depth == 32 ? 3 : 1));

    jpeg_compress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpBack;
    error.manager.emit_message = Silent;
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = depth == 32 ? 3 : 1;
    info.in_color_space = depth == 32 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, encoding.quality, TRUE);
    info.optimize_coding = TRUE;
    if (depth == 32 && encoding.fullChroma) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    const l_int32 xres = pixGetXRes(pix), yres = pixGetYRes(pix);
    if (xres > 0 && yres > 0 && xres <= 65535 && yres <= 65535) {
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(xres);
        info.Y_density = static_cast<UINT16>(yres);
    }
    jpeg_start_compress(&info, TRUE);
    const l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    while (info.next_scanline < info.image_height) {
        const l_uint32* line = data + static_cast<size_t>(info.next_scanline) * wpl;
        if (depth == 8) {
            for (int x = 0; x < width; ++x) row[x] = static_cast<JSAMPLE>(GET_DATA_BYTE(line, x));
        } else {
            for (int x = 0; x < width; ++x) {
                l_int32 r, g, b;
                extractRGBValues(line[x], &r, &g, &b);
                row[3 * x] = static_cast<JSAMPLE>(r);
                row[3 * x + 1] = static_cast<JSAMPLE>(g);
                row[3 * x + 2] = static_cast<JSAMPLE>(b);
            }
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    return std::fclose(file.release()) == 0 && flushed;
}

} // namespace ocr_bridge
