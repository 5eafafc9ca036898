// JPEG copies of corrected JPEG pages for the PDF, encoded like their input: about its quality and
// its chroma sampling, with Huffman tables fitted to the page (as the tools that write phone and
// scanner JPEGs do; Leptonica's writer uses the fixed tables, a fifth larger).
#pragma once
#include <cstddef>
#include <string>

struct Pix;

namespace ocr_bridge {

struct JpegEncoding
{
    int quality = 0;          // 1 to 100, 0 when the file's tables tell none
    bool fullChroma = false;  // colour at full resolution, not every other pixel
};

// Estimated from the luminance quantisation table and the frame header of a JPEG file's start.
JpegEncoding JpegEncodingOf(const unsigned char* data, size_t size);
// The same from the file (its first kJpegHeaderBytes, which hold them unless its metadata is huge).
const size_t kJpegHeaderBytes = 4u << 20;
JpegEncoding ReadJpegEncoding(const std::string& path);

// Writes an 8-bit grey or 32-bit colour pix as a baseline JPEG; false when it could not.
bool WriteJpeg(const std::string& path, Pix* pix, const JpegEncoding& encoding);

} // namespace ocr_bridge
