#include "PageImage.h"
#include "PrivateFolder.h"
#include <leptonica/allheaders.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace ocr_bridge {

PixOwner::~PixOwner()
{
    if (pix) pixDestroy(&pix);
}

// Tesseract 5.3 compresses again every page image read from a PNG file when it adds the page to
// the PDF, and that is the step taken in page order. Leptonica copies the compressed data of an
// 8-bit grey or RGB PNG without palette or interlacing into the PDF as it is (the same pixels),
// and Tesseract leaves that to it for an image not marked as read from PNG. Other images keep
// Tesseract's own path: a 1-bit PNG, for one, needs the mark for its black and white.
bool PngDataFitsPdf(Pix* image, const std::string& path)
{
    if (pixGetInputFormat(image) != IFF_PNG) return false;
    l_int32 bits = 0, samples = 0, palette = 0, interlaced = 1;
    if (readHeaderPng(path.c_str(), nullptr, nullptr, &bits, &samples, &palette) != 0) return false;
    if (isPngInterlaced(path.c_str(), &interlaced) != 0) return false;
    return bits == 8 && (samples == 1 || samples == 3) && !palette && !interlaced;
}

// PNG copies of corrected pages for the PDF renderer, which reads them when the page goes into
// the PDF (in page order, maybe long after); they lie in the document's private folder, which
// every way out of the run removes (RunCleanup), and the next run when this one was killed.
std::mutex g_copiesMutex;
std::map<const RecognitionJob*, std::unique_ptr<PrivateFolder>> g_copies;

bool WritePageCopy(const RecognitionJob* job, Pix* pix, std::string& path, const JpegEncoding* jpeg)
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_copiesMutex);
        std::unique_ptr<PrivateFolder>& made = g_copies[job];
        if (!made) {
            made.reset(new PrivateFolder);
            std::string error;
            if (!made->Create(error)) {
                made.reset();
                return false;
            }
        }
        folder = made->Path();
    }
    std::string pattern = folder + (jpeg ? "/page-XXXXXX.jpg" : "/page-XXXXXX.png");
    int fd = mkstemps(&pattern[0], 4);
    if (fd < 0) return false;
    close(fd);
    if (jpeg ? !WriteJpeg(pattern, pix, *jpeg) : pixWrite(pattern.c_str(), pix, IFF_PNG) != 0) return false;
    path = pattern;
    return true;
}

void RemovePageCopies(const RecognitionJob* job)
{
    std::unique_ptr<PrivateFolder> folder;
    {
        std::lock_guard<std::mutex> lock(g_copiesMutex);
        auto it = g_copies.find(job);
        if (it == g_copies.end()) return;
        folder = std::move(it->second);
        g_copies.erase(it);
    }
}

// How failures name a page: its number in the document and its file (and frame).
std::string PageName(const RecognitionJob& job, size_t page)
{
    const int frame = page < job.frames.size() ? job.frames[page] : -1;
    std::string where = frame < 0 ? job.images[page] : "frame " + std::to_string(frame + 1) + " of " + job.images[page];
    return "page " + std::to_string(page + 1) + " (" + where + ")";
}

std::string PdfPageFailure(const RecognitionJob& job, size_t page, Pix* image, bool written)
{
    std::string why = "cannot add " + PageName(job, page) + " to the PDF: ";
    if (!written) return why + "writing the PDF failed";
    why += "Tesseract's PDF renderer refused its image (" + ImageKind(job.images[page]);
    if (image)
        why += "; given " + PixelCount(image) + " of " + std::to_string(pixGetDepth(image)) + " bits, " +
               std::to_string(pixGetSpp(image)) + (pixGetColormap(image) ? " samples with a palette" : " samples") +
               ", " + std::to_string(pixGetYRes(image)) + " dpi";
    return why + ")";
}

std::string PixelCount(Pix* pix)
{
    return std::to_string(pixGetWidth(pix)) + "x" + std::to_string(pixGetHeight(pix)) + " pixels";
}

namespace {

bool IsTiff(l_int32 format)
{
    switch (format) {
    case IFF_TIFF: case IFF_TIFF_PACKBITS: case IFF_TIFF_RLE: case IFF_TIFF_G3: case IFF_TIFF_G4:
    case IFF_TIFF_LZW: case IFF_TIFF_ZIP: case IFF_TIFF_JPEG:
        return true;
    default:
        return false;
    }
}

// The frames of a TIFF file by its chain of image directories; 0 when the chain is broken (a
// directory or the offset of the next one beyond the end of the file, or a loop). Libtiff, and
// Leptonica's count over it, stop quietly at a broken link: a truncated file would lose its last
// pages without a word.
int TiffFrames(const std::string& path)
{
    FILE* f = fopenReadStream(path.c_str());
    if (!f) return 0;
    std::unique_ptr<FILE, int (*)(FILE*)> file(f, std::fclose);
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(f);
    unsigned char header[8];
    if (size < 8 || std::fseek(f, 0, SEEK_SET) != 0 || std::fread(header, 1, 8, f) != 8) return 0;
    const bool little = header[0] == 'I' && header[1] == 'I';
    if (!little && !(header[0] == 'M' && header[1] == 'M')) return 0;
    auto number = [little](const unsigned char* b, int bytes) {
        unsigned long v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<unsigned long>(b[little ? i : bytes - 1 - i]) << (8 * i);
        return v;
    };
    if (number(header + 2, 2) != 42) {
        // BigTIFF (43) and anything else: Leptonica's own count.
        l_int32 n = 0;
        std::rewind(f);
        return tiffGetCount(f, &n) == 0 ? n : 0;
    }
    std::vector<unsigned long> seen;
    unsigned long offset = number(header + 4, 4);
    while (offset != 0) {
        if (offset < 8 || offset + 2 > static_cast<unsigned long>(size) ||
            std::find(seen.begin(), seen.end(), offset) != seen.end())
            return 0;
        seen.push_back(offset);
        unsigned char b[4];
        if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(b, 1, 2, f) != 2) return 0;
        const unsigned long next = offset + 2 + 12 * number(b, 2);
        if (next + 4 > static_cast<unsigned long>(size) || std::fseek(f, static_cast<long>(next), SEEK_SET) != 0 ||
            std::fread(b, 1, 4, f) != 4)
            return 0;
        offset = number(b, 4);
    }
    return static_cast<int>(seen.size());
}

} // namespace

Pix* LoadPage(const std::string& path, int frame)
{
    Pix* pix = frame < 0 ? pixRead(path.c_str()) : pixReadTiff(path.c_str(), frame);
    if (!pix) return nullptr;
    Pix* eight = pixGetDepth(pix) == 16 ? pixConvert16To8(pix, L_MS_BYTE) : pixClone(pix);
    // An alpha channel on white, as a page on paper: Tesseract's PDF would keep only the colour, and
    // PDF/A-1 allows no transparency.
    Pix* flat = eight ? pixRemoveAlpha(eight) : nullptr;
    pixDestroy(&eight);
    if (flat) {
        pixCopyResolution(flat, pix);
        pixCopyInputFormat(flat, pix);
    }
    pixDestroy(&pix);
    return flat;
}

const char* PdfImageName(const RecognitionJob& job, size_t page, Pix* pix, bool corrected, std::string& copy)
{
    const std::string& path = job.images[page];
    const int frame = page < job.frames.size() ? job.frames[page] : -1;
    l_int32 format = IFF_UNKNOWN;
    if (frame < 0) findFileFormat(path.c_str(), &format);
    if (format == IFF_JFIF_JPEG || format == IFF_JP2) {
        // The renderer copies a JPEG (or JPEG 2000) file's data as it is, and refuses CMYK or alpha.
        l_int32 samples = 0;
        const bool taken = pixReadHeader(path.c_str(), nullptr, nullptr, nullptr, nullptr, &samples, nullptr) == 0 &&
                           (samples == 1 || samples == 3);
        if (taken && !corrected) return path.c_str();
        pixSetInputFormat(pix, IFF_UNKNOWN);
        // A JPEG page re-encoded at about its file's quality stays about its size (Tesseract's own
        // quality, 85, where the tables tell none); a JPEG 2000 one goes in losslessly.
        JpegEncoding encoding = ReadJpegEncoding(path);
        encoding.quality = encoding.quality > 0 ? std::min(std::max(encoding.quality, 30), 95) : 85;
        if (format == IFF_JFIF_JPEG && pixGetDepth(pix) >= 8 && !pixGetColormap(pix) &&
            WritePageCopy(&job, pix, copy, &encoding))
            return copy.c_str();
        corrected = true;
    }
    if (format == IFF_TIFF_JPEG && corrected && pixGetDepth(pix) >= 8 && !pixGetColormap(pix)) {
        // JPEG data in a TIFF: Tesseract's renderer would take the pixels at its own quality.
        JpegEncoding encoding;
        encoding.quality = 85;
        pixSetInputFormat(pix, IFF_UNKNOWN);
        if (WritePageCopy(&job, pix, copy, &encoding)) return copy.c_str();
    }
    l_int32 bits = 0;
    // Tesseract's renderer refuses a TIFF's 16 bits per sample; their 8-bit form goes in losslessly.
    if (format != IFF_PNG && format != IFF_UNKNOWN &&
        pixReadHeader(path.c_str(), nullptr, nullptr, nullptr, &bits, nullptr, nullptr) == 0 && bits == 16)
        corrected = true;
    if (!corrected && frame < 0) {
        if (PngDataFitsPdf(pix, path)) pixSetInputFormat(pix, IFF_UNKNOWN);
        return path.c_str();
    }
    // A corrected page or one frame of many must come from the pixels, and a grey or colour one from
    // a PNG copy of them: from the pixels alone it would go in as JPEG. A bilevel one goes in as G4.
    pixSetInputFormat(pix, IFF_UNKNOWN);
    if (pixGetDepth(pix) >= 8 && !pixGetColormap(pix) && WritePageCopy(&job, pix, copy)) return copy.c_str();
    return nullptr;
}

int PdfResolution(Pix* pix)
{
    // Scanners go from 100 dpi up; 72 and 96 are what programs write when they do not know.
    const l_int32 y = pixGetYRes(pix);
    return y >= 100 && y <= 2400 ? y : kFallbackResolution;
}

std::string ImageKind(const std::string& path)
{
    l_int32 format = IFF_UNKNOWN, bits = 0, samples = 0, palette = 0;
    if (pixReadHeader(path.c_str(), &format, nullptr, nullptr, &bits, &samples, &palette) != 0)
        return "an image whose header Leptonica cannot read";
    const char* name = IsTiff(format)             ? "TIFF"
                       : format == IFF_JFIF_JPEG  ? "JPEG"
                       : format == IFF_PNG        ? "PNG"
                       : format == IFF_BMP        ? "BMP"
                       : format == IFF_GIF        ? "GIF"
                       : format == IFF_PNM        ? "PNM"
                       : format == IFF_JP2        ? "JPEG 2000"
                       : format == IFF_WEBP       ? "WebP"
                                                  : "image";
    std::string model = palette ? "palette" : samples == 1 ? (bits == 1 ? "black and white" : "grey")
                                : samples == 2               ? "grey and alpha"
                                : samples == 3               ? "RGB"
                                : samples == 4 && format == IFF_JFIF_JPEG                  ? "CMYK"
                                : samples == 4 && (format == IFF_PNG || format == IFF_WEBP) ? "RGB and alpha"
                                : samples == 4 ? "four-channel (CMYK, or RGB and alpha)"
                                               : std::to_string(samples) + "-channel";
    return model + " " + name + ", " + std::to_string(bits) + (bits == 1 ? " bit" : " bits") + " per sample";
}

bool ListPages(const RecognitionJob& job, RecognitionJob& pages, std::string& error)
{
    pages = job;
    pages.images.clear();
    pages.frames.clear();
    for (const std::string& path : job.images) {
        l_int32 format = IFF_UNKNOWN;
        if (findFileFormat(path.c_str(), &format) != 0 || !IsTiff(format)) {
            // Read (or found unreadable) when its turn comes.
            pages.images.push_back(path);
            pages.frames.push_back(-1);
            continue;
        }
        const int frames = TiffFrames(path);
        if (frames <= 0) {
            error = "cannot read every frame of " + path + " (its chain of images is broken)";
            return false;
        }
        for (int i = 0; i < frames; ++i) {
            pages.images.push_back(path);
            pages.frames.push_back(frames == 1 ? -1 : i);
        }
    }
    return true;
}

} // namespace ocr_bridge
