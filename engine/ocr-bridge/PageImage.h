// A document's page images: the frames of TIFF files, loading a page in a form the recogniser and
// the PDF renderer both take, the image data each page gives the PDF (its file's own, or a copy of
// a corrected page in its input's kind), its page size, and how failures name a page.
#pragma once
#include "JpegCopy.h"
#include "RecognitionJob.h"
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

// The image of one page: frame -1 is a file's only image. 16 bits per sample come back as 8 and
// an alpha channel flattened on white, keeping the file's format mark and resolution.
Pix* LoadPage(const std::string& path, int frame);

// True when the PNG file's compressed data can go into the PDF as it is.
bool PngDataFitsPdf(Pix* image, const std::string& path);

// Writes pix as a copy for the job's PDF, a PNG or (given its encoding) a JPEG; the copies go with
// RemovePageCopies.
bool WritePageCopy(const RecognitionJob* job, Pix* pix, std::string& path, const JpegEncoding* jpeg = nullptr);
void RemovePageCopies(const RecognitionJob* job);

// The file the PDF renderer takes the page's image data from, nullptr for its pixels alone (a
// corrected or CMYK JPEG page as a JPEG copy, a corrected bilevel one as G4 from the pixels, a
// corrected grey or colour lossless one as a PNG copy); marks pix as the renderer needs.
// A copy that cannot be written leaves the page to its pixels.
const char* PdfImageName(const RecognitionJob& job, size_t page, Pix* pix, bool corrected, std::string& copy);

// The resolution the page's PDF page is sized by: the file's own when it is plausible, else
// kFallbackResolution (a missing one reads as 0, and Tesseract would take 70 dpi).
const int kFallbackResolution = 300;
int PdfResolution(Pix* pix);

// "CMYK JPEG, 8 bits per sample", from the file's header.
std::string ImageKind(const std::string& path);

// Why the PDF renderer did not take the page: its file's kind and the pixels it was given, or a
// failed write.
std::string PdfPageFailure(const RecognitionJob& job, size_t page, Pix* image, bool written);

// "page 3 (frame 2 of scan.tif)"
std::string PageName(const RecognitionJob& job, size_t page);
// "2480x3508 pixels"
std::string PixelCount(Pix* pix);

// The job with one entry of images per page: a multi-page TIFF gives one per frame, in order.
// False, with the reason, when a TIFF's frames cannot be counted.
bool ListPages(const RecognitionJob& job, RecognitionJob& pages, std::string& error);

} // namespace ocr_bridge
