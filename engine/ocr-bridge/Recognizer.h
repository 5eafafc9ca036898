// The document driver: the pages of one document recognised by a pool of workers (EnginePool),
// each with its own Tesseract instance (Engines), page by page (PageRecognition: the page's image
// from PageImage, turned and straightened by PageCorrection, tables read by TableRows). The results do not depend on the number of workers: every page is recognised from a
// cleared state, and pages reach the PDF renderer and the result list in page order.
#pragma once
#include "ExitStatus.h"
#include "PageResult.h"
#include <chrono>
#include <string>
#include <vector>

namespace tesseract {
class TessResultRenderer;
}

namespace ocr_bridge {

struct RecognitionJob
{
    std::vector<std::string> images;
    std::string language;
    std::string tessdata;          // empty: Tesseract's default
    int pageSegmentation = 3;
    bool chooseLayout = false;     // a page whose reading in pageSegmentation leaves doubt is read
                                   // in mode 4 or 6 too, and the more confident reading kept
    unsigned workers = 1;
    bool hasDeadline = false;
    std::chrono::steady_clock::time_point deadline;
    std::string pdfBase;           // non-empty: also render a PDF to pdfBase + ".pdf"
    std::string pdfTitle;
    int tablePageSegmentation = 0; // non-zero: a block the layout finds to be a table is read again
                                   // in this mode, which keeps its rows (for the workbook)
    bool orient = false;           // turn each page upright first (needs osd.traineddata)
    bool deskew = false;           // straighten each page's small skew first
    unsigned pageDeadlinePerMegapixel = 0; // a page's own deadline, in ms per million pixels ...
    unsigned pageDeadlineMinimum = 0;      // ... and at least this many ms; both 0: none
    // Filled in by ListPages: the TIFF frame each entry of images stands for (one entry per frame
    // of a multi-page file), -1 for a file's only image. Recognise lists the pages itself when
    // there is not one entry here per image.
    std::vector<int> frames;
};

struct RecognitionOutcome
{
    ExitStatus status = kExitOk;
    std::string message;           // why it failed
    std::vector<PageResult> pages; // one per image when it succeeded
};

// The job with one entry of images per page: a multi-page TIFF gives one per frame, in order.
// False, with the reason, when a TIFF's frames cannot be counted.
bool ListPages(const RecognitionJob& job, RecognitionJob& pages, std::string& error);

RecognitionOutcome Recognise(const RecognitionJob& job);

// From now on the engines of a document stay, with their language data loaded, for the next
// document of the same language list (the warm recogniser); by default they end with the document.
void KeepEnginesBetweenDocuments();

// Whether Tesseract can start with the language list (its data files are installed).
bool LanguageAvailable(const std::string& language, const std::string& tessdata, std::string& error);
// Whether the orientation data (osd.traineddata) is installed.
bool OrientationAvailable(const std::string& tessdata, std::string& error);

} // namespace ocr_bridge
