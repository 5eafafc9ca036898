// The layout a page is read in: Tesseract's automatic layout, and where its reading leaves doubt
// (blocks side by side, a narrow page such as a till receipt, low confidence) also a mode that
// reads one column (4) or one block of lines (6); the reading with the higher mean word confidence
// is kept.
#pragma once
#include "PageResult.h"
#include "RecognitionJob.h"
#include <chrono>
#include <string>
#include <vector>

struct Pix;
namespace tesseract {
class TessBaseAPI;
class ETEXT_DESC;
}

namespace ocr_bridge {

// What one reading of a page gave, as the choice weighs it.
struct LayoutReading
{
    int mode = 3;
    double confidence = 0;   // mean of the words' confidences, 0 to 100
    size_t characters = 0;   // the words' characters, white space left out
    // Text blocks beside each other: columns when both are flowing text (lines of several words
    // that mostly fill the block's width), rows otherwise (a form's label and answer, a receipt's
    // items and prices), which a person may read across.
    bool columns = false;
    bool rows = false;
};

// Why a page is read again, in which modes; none for a page whose first reading leaves no doubt.
// Measured on tools/layout-set.sh's pages (see tools/layout-cer.sh): clean and grey pages read at
// 96 on average, photographed ones at 92 to 94, a receipt in mode 3 at 83 to 87. Columns are never
// read again: modes 4 and 6 read across them, and at a confidence as high (within 0.2).
struct LayoutDoubt
{
    std::vector<int> modes;
    std::string reasons;
};
LayoutDoubt DoubtOf(const LayoutReading& first, int width, int height, int resolution);

// Whether reading b is to be kept over reading a, which came first: b must be more confident (or,
// where a found blocks side by side in rows, read across them in mode 4 about as confidently) and
// must not have dropped text (a mode that reads a form as one block of lines can find the title
// only, at a high confidence).
bool Better(const LayoutReading& b, const LayoutReading& a);

// What ReadPage did: the readings made in order (the kept one may have been read again last).
struct LayoutOutcome
{
    int status = 0;                      // Recognize's: 0 when the kept reading succeeded
    std::vector<LayoutReading> readings;
    size_t kept = 0;                     // index into readings
    LayoutDoubt doubt;
    double extraSeconds = 0;             // the time of every reading after the first
    bool storedResult = false;           // result holds the kept reading; the engine may not
    PageResult result;
};

// Recognises pix, already set on api, in job.pageSegmentation; with job.chooseLayout and doubt,
// also in the doubt's modes, within the time up to end. When engineHolds, api holds the kept
// reading afterwards (for the PDF renderer and the table reading), else it may hold another and
// the outcome's result is the kept one. api's page segmentation mode is the job's afterwards.
LayoutOutcome ReadPage(tesseract::TessBaseAPI& api, Pix* pix, const RecognitionJob& job,
                       tesseract::ETEXT_DESC& monitor, bool engineHolds,
                       std::chrono::steady_clock::time_point end);

// The note on the error output for a page read more than once.
std::string DescribeLayout(const LayoutOutcome& outcome, const std::string& page);

} // namespace ocr_bridge
