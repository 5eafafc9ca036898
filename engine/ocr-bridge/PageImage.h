// A document's page images: the frames of TIFF files, loading a page, the PNG copies of corrected
// pages that the PDF renderer reads, and how failures name a page.
#pragma once
#include "Recognizer.h"
#include <string>

struct Pix;

namespace ocr_bridge {

// Owns a Leptonica image.
struct PixOwner
{
    explicit PixOwner(Pix* p) : pix(p) {}
    ~PixOwner();
    PixOwner(const PixOwner&) = delete;
    PixOwner& operator=(const PixOwner&) = delete;
    Pix* pix;
};

// The image of one page: frame -1 is a file's only image.
Pix* LoadPage(const std::string& path, int frame);

// True when the PNG file's compressed data can go into the PDF as it is.
bool PngDataFitsPdf(Pix* image, const std::string& path);

// Writes pix as a PNG copy for the job's PDF; the copies go with RemovePageCopies.
bool WritePageCopy(const RecognitionJob* job, Pix* pix, std::string& path);
void RemovePageCopies(const RecognitionJob* job);

// "page 3 (frame 2 of scan.tif)"
std::string PageName(const RecognitionJob& job, size_t page);
// "2480x3508 pixels"
std::string PixelCount(Pix* pix);

} // namespace ocr_bridge
