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

bool WritePageCopy(const RecognitionJob* job, Pix* pix, std::string& path)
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
    std::string pattern = folder + "/page-XXXXXX.png";
    int fd = mkstemps(&pattern[0], 4);
    if (fd < 0) return false;
    close(fd);
    if (pixWrite(pattern.c_str(), pix, IFF_PNG) != 0) return false;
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
    return frame < 0 ? pixRead(path.c_str()) : pixReadTiff(path.c_str(), frame);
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
