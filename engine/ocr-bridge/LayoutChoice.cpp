#include "LayoutChoice.h"
#include "Engines.h"
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/publictypes.h>
#include <leptonica/allheaders.h>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace ocr_bridge {

namespace {

using Clock = std::chrono::steady_clock;

// Below it a reading is in doubt: a receipt read in mode 3 gave 87, every page of one column 92
// or more, photographed ones included.
const double kLowConfidence = 90;
// Narrower than this (in inches) is a strip of paper such as an 80 mm receipt (3.15 inches), not
// a sheet; A6 is 4.1 inches wide.
const double kNarrowInches = 4.5;
// A resolution below this is a missing or made-up one: the page's shape decides instead.
const int kLeastResolution = 100;
// How much less confident a reading across rows may be and still be as confident: a form read
// in mode 3 (its labels, then its answers) and in mode 4 (label and answer in turn) came 0.1 to
// 0.3 apart either way, newspaper columns read across 0.8 below.
const double kRowTieConfidence = 0.5;

// A reading that lost more than a tenth of the first one's characters is not kept.
const size_t kKeptCharactersTenths = 9;
// A block of flowing text: three lines or more, of three words or more on average, at least half of
// which fill three quarters of its width (the last line of a paragraph does not).
const double kFilledLine = 0.75;
const size_t kLeastFlowingLines = 3;
const size_t kLeastWordsPerLine = 3;

size_t Characters(const char* utf8)
{
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p)
        if ((*p & 0xC0) != 0x80 && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++n;
    return n;
}

struct Box
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Block
{
    Box box;
    std::vector<Box> lines;
    size_t words = 0;

    bool Flowing() const
    {
        if (lines.size() < kLeastFlowingLines || words < kLeastWordsPerLine * lines.size()) return false;
        const double width = box.right - box.left;
        size_t filled = 0;
        for (const Box& l : lines)
            if (l.right - l.left >= kFilledLine * width) ++filled;
        return filled * 2 >= lines.size();
    }
};

// Two blocks beside each other: their rows overlap by at least half the shorter one's height and
// their columns do not overlap.
bool SideBySide(const Box& a, const Box& b)
{
    const int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    const int shorter = std::min(a.bottom - a.top, b.bottom - b.top);
    return shorter > 0 && overlap * 2 >= shorter && (b.left >= a.right || a.left >= b.right);
}

LayoutReading Measure(tesseract::TessBaseAPI& api, int mode)
{
    LayoutReading r;
    r.mode = mode;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return r;
    std::vector<Block> blocks;
    bool inText = false;
    double sum = 0;
    size_t words = 0;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
            Block b;
            inText = PTIsTextType(it->BlockType()) &&
                     it->BoundingBox(tesseract::RIL_BLOCK, &b.box.left, &b.box.top, &b.box.right, &b.box.bottom);
            if (inText) blocks.push_back(b);
        }
        Box line;
        if (inText && it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) &&
            it->BoundingBox(tesseract::RIL_TEXTLINE, &line.left, &line.top, &line.right, &line.bottom))
            blocks.back().lines.push_back(line);
        if (it->Empty(tesseract::RIL_WORD)) continue;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        const size_t n = text ? Characters(text.get()) : 0;
        if (!n) continue;
        r.characters += n;
        if (inText) ++blocks.back().words;
        sum += it->Confidence(tesseract::RIL_WORD);
        ++words;
    } while (it->Next(tesseract::RIL_WORD));
    r.confidence = words ? sum / static_cast<double>(words) : 0;
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t j = i + 1; j < blocks.size(); ++j) {
            if (!SideBySide(blocks[i].box, blocks[j].box)) continue;
            if (blocks[i].Flowing() && blocks[j].Flowing()) r.columns = true;
            else r.rows = true;
        }
    return r;
}

// One more reading of the whole page in mode, from the state the first one started in.
int Read(tesseract::TessBaseAPI& api, Pix* pix, int mode, tesseract::ETEXT_DESC& monitor)
{
    api.SetImage(pix);
    api.ClearAdaptiveClassifier();
    api.SetPageSegMode(static_cast<tesseract::PageSegMode>(mode));
    return api.Recognize(&monitor);
}

} // namespace

LayoutDoubt DoubtOf(const LayoutReading& first, int width, int height, int resolution)
{
    LayoutDoubt d;
    auto add = [&d, &first](int mode, const char* why) {
        d.reasons += std::string(d.reasons.empty() ? "" : ", ") + why;
        if (mode != first.mode && std::find(d.modes.begin(), d.modes.end(), mode) == d.modes.end())
            d.modes.push_back(mode);
    };
    // Columns of flowing text: Tesseract's layout is the one that reads them (and a page of them is
    // no narrow strip, whatever its resolution says).
    if (first.columns) return d;
    const bool narrow = height > 2 * width || (resolution >= kLeastResolution && width < kNarrowInches * resolution);
    if (narrow) add(6, "a narrow page");
    if (first.confidence < kLowConfidence) add(6, "low confidence");
    if (first.rows) add(4, "blocks side by side in rows");
    if (d.modes.empty()) d.reasons.clear();
    return d;
}

bool Better(const LayoutReading& b, const LayoutReading& a)
{
    if (b.characters * 10 < a.characters * kKeptCharactersTenths) return false;
    if (b.confidence > a.confidence) return true;
    // The confidence weighs the words, not their order: where the automatic layout found blocks
    // side by side in rows (and reads one block after the other), the mode that reads across them
    // is kept at a confidence as high.
    return a.mode == 3 && a.rows && b.mode == 4 && b.confidence + kRowTieConfidence >= a.confidence;
}

LayoutOutcome ReadPage(tesseract::TessBaseAPI& api, Pix* pix, const RecognitionJob& job,
                       tesseract::ETEXT_DESC& monitor, bool engineHolds, Clock::time_point end)
{
    LayoutOutcome out;
    const Clock::time_point start = Clock::now();
    out.status = api.Recognize(&monitor);
    if (out.status != 0 || monitor.deadline_exceeded() || !job.chooseLayout) return out;
    out.readings.push_back(Measure(api, job.pageSegmentation));
    out.doubt = DoubtOf(out.readings[0], pixGetWidth(pix), pixGetHeight(pix), pixGetXRes(pix));
    if (out.doubt.modes.empty()) return out;

    const Clock::time_point second = Clock::now();
    const Clock::duration first = second - start;
    if (!engineHolds) {
        out.result = Extract(api);
        out.storedResult = true;
    }
    // The reading the engine holds; none after a reading that failed.
    const size_t kNone = static_cast<size_t>(-1);
    size_t held = 0;
    for (int mode : out.doubt.modes) {
        // Room for this reading and for the kept one read again after it.
        if (end != Clock::time_point::max() && Clock::now() + 2 * first > end) {
            out.doubt.reasons += "; no time left for mode " + std::to_string(mode);
            break;
        }
        if (Read(api, pix, mode, monitor) != 0 || monitor.deadline_exceeded()) {
            // The first reading stands; past the deadline the page fails as it would have.
            out.doubt.reasons += "; the reading in mode " + std::to_string(mode) + " failed";
            held = kNone;
            break;
        }
        out.readings.push_back(Measure(api, mode));
        held = out.readings.size() - 1;
        if (Better(out.readings[held], out.readings[out.kept])) {
            out.kept = held;
            if (!engineHolds) out.result = Extract(api);
            // A confident reading leaves no doubt to read the page a third time for.
            if (out.readings[held].confidence >= kLowConfidence) break;
        }
    }
    if (!monitor.deadline_exceeded() && engineHolds && held != out.kept)
        out.status = Read(api, pix, out.readings[out.kept].mode, monitor);
    api.SetPageSegMode(static_cast<tesseract::PageSegMode>(job.pageSegmentation));
    out.extraSeconds = std::chrono::duration<double>(Clock::now() - second).count();
    return out;
}

std::string DescribeLayout(const LayoutOutcome& outcome, const std::string& page)
{
    std::string text = page + ": layout read in mode";
    char figures[96];
    for (size_t i = 0; i < outcome.readings.size(); ++i) {
        const LayoutReading& r = outcome.readings[i];
        std::snprintf(figures, sizeof figures, "%s %d (confidence %.1f, %zu characters)", i ? "," : "", r.mode,
                      r.confidence, r.characters);
        text += figures;
    }
    std::snprintf(figures, sizeof figures, "%.3f s more", outcome.extraSeconds);
    return text + " for " + outcome.doubt.reasons + ": kept mode " +
           std::to_string(outcome.readings[outcome.kept].mode) + ", " + figures;
}

} // namespace ocr_bridge
