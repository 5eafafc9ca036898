// Any bytes as the start of a JPEG file: the encoding read from them is a quality from 0 to 100;
// and a header whose luminance table libjpeg's scaling made for a quality reads back as that quality
// (within 2, where rounding to whole table entries blurs it), with its chroma sampling.
#include "FuzzInput.h"
#include "JpegCopy.h"
#include <cstdlib>
#include <vector>

using namespace ocr_bridge;

namespace {

const int kBase[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

void Segment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), { 0xFF, marker, static_cast<uint8_t>((body.size() + 2) >> 8),
                            static_cast<uint8_t>((body.size() + 2) & 0xFF) });
    out.insert(out.end(), body.begin(), body.end());
}

void MadeHeaderReadsBack(FuzzInput& in)
{
    const int quality = 24 + in.Number<uint8_t>() % 77;
    const bool fullChroma = in.Number<uint8_t>() & 1;
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<uint8_t> jpeg = { 0xFF, 0xD8 };
    // Application data first, of any length and content, as cameras write.
    std::vector<uint8_t> app(in.Number<uint8_t>());
    for (uint8_t& b : app) b = in.Number<uint8_t>();
    Segment(jpeg, 0xE1, app);
    std::vector<uint8_t> tables = { 0x00 };
    for (int base : kBase) tables.push_back(static_cast<uint8_t>(std::min(255, std::max(1, (base * scale + 50) / 100))));
    Segment(jpeg, 0xDB, tables);
    Segment(jpeg, 0xC0, { 8, 0, 16, 0, 16, 3, 1, static_cast<uint8_t>(fullChroma ? 0x11 : 0x22), 0, 2, 0x11, 1, 3, 0x11, 1 });
    jpeg.insert(jpeg.end(), { 0xFF, 0xDA });
    const JpegEncoding e = JpegEncodingOf(jpeg.data(), jpeg.size());
    if (std::abs(e.quality - quality) > 2 || e.fullChroma != fullChroma) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const JpegEncoding any = JpegEncodingOf(data, size);
    if (any.quality < 0 || any.quality > 100) std::abort();
    FuzzInput in(data, size);
    MadeHeaderReadsBack(in);
    return 0;
}
