// What a document's recognition is asked to do (RecognitionJob) and what came of it
// (RecognitionOutcome): the record every stage of the recogniser reads.
#pragma once
#include "ExitStatus.h"
#include "PageResult.h"
#include <chrono>
#include <string>
#include <vector>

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

} // namespace ocr_bridge
