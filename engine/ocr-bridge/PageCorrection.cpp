#include "PageCorrection.h"
#include "Engines.h"
#include <tesseract/baseapi.h>
#include <leptonica/allheaders.h>
#include <cmath>
#include <memory>

namespace ocr_bridge {

namespace {

// Tesseract's own least margin before it trusts a detected orientation (min_orientation_margin).
const float kMinOrientationConfidence = 7.0f;

// Below this skew the page stays as it is (see PreparePage).
const float kMinDeskewDegrees = 1.0f;

std::unique_ptr<tesseract::TessBaseAPI> StartOrientationEngine(const std::string& tessdata, std::string& error)
{
    std::unique_ptr<tesseract::TessBaseAPI> engine(new tesseract::TessBaseAPI);
    Quiet(*engine);
    if (engine->Init(tessdata.empty() ? nullptr : tessdata.c_str(), "osd", tesseract::OEM_TESSERACT_ONLY) != 0) {
        error = "no orientation data (osd.traineddata)";
        return nullptr;
    }
    Quiet(*engine);
    engine->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    return engine;
}

// The orientation engine of this thread, started on the first page that needs it (about 28 MiB
// each: a document of upright pages starts none).
tesseract::TessBaseAPI* OrientationEngine(const RecognitionJob& job, std::string& error)
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> engine;
    thread_local std::string data;
    if (!engine || data != job.tessdata) {
        engine = StartOrientationEngine(job.tessdata, error);
        if (!engine) return nullptr;
        data = job.tessdata;
    }
    return engine.get();
}

// Leptonica's own deskew settings (pixFindSkewAndDeskew): the binary threshold, the reductions of
// the sweep and of the search, the sweep's range and step, the search's end, the least confidence.
const l_int32 kBinaryThreshold = 130;
const l_int32 kSweepReduction = 4, kSearchReduction = 2;
const l_float32 kSweepRange = 7.0f, kSweepDelta = 1.0f, kSearchDelta = 0.01f, kMinSkewConfidence = 3.0f;

// Leptonica's margins for text found upright: up confidence at least 8 and 2.5 times the sideways.
const l_float32 kMinUpConfidence = 8.0f, kMinUpRatio = 2.5f;

// A first cheap look, on the page's binary form (about 0.01 s for an A4 page at 300 dpi, where
// Tesseract's orientation detection takes 0.4 to 0.5 s): Leptonica's count of ascenders and
// descenders at 150 dpi. True only when the page is upright by Leptonica's own margins; a turned
// page, a page with little Latin text (Cyrillic has few ascenders) or a photograph is left to
// Tesseract's detection.
bool SurelyUpright(Pix* binary)
{
    Pix* half = binary ? pixReduceRankBinary2(binary, 2, nullptr) : nullptr;
    l_float32 up = 0, left = 0;
    const bool looked = half && pixOrientDetect(half, &up, &left, 0, 0) == 0;
    pixDestroy(&half);
    return looked && up >= kMinUpConfidence && up >= kMinUpRatio * std::fabs(left);
}

} // namespace

// Replaces pix by its upright, straightened form; true when it changed. A failure sets error.
bool PreparePage(const RecognitionJob& job, Pix*& pix, std::string& error)
{
    if (!job.orient && !job.deskew) return false;
    bool changed = false;
    // One binary form of the page serves the cheap look and the skew search.
    Pix* binary = pixConvertTo1(pix, kBinaryThreshold);
    if (job.orient && !SurelyUpright(binary)) {
        tesseract::TessBaseAPI* osd = OrientationEngine(job, error);
        if (!osd) {
            pixDestroy(&binary);
            return false;
        }
        osd->SetImage(pix);
        int degrees = 0;
        float confidence = 0, scriptConfidence = 0;
        const char* script = nullptr;
        // A page with too little text has no orientation to find: it stays as it is.
        bool found = osd->DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence);
        osd->Clear();
        if (found && confidence >= kMinOrientationConfidence && degrees % 90 == 0 && degrees % 360 != 0) {
            // Tesseract gives the page's clockwise rotation; turning it on by the rest of a full turn undoes it.
            Pix* upright = pixRotateOrth(pix, ((360 - degrees % 360) / 90) % 4);
            if (upright) {
                pixDestroy(&pix);
                pix = upright;
                changed = true;
                pixDestroy(&binary);
                binary = pixConvertTo1(pix, kBinaryThreshold);
            }
        }
    }
    if (job.deskew && binary) {
        l_float32 angle = 0, confidence = 0;
        // Tesseract's layout copes with a skew of up to about 1.5 degrees (a page of two columns
        // was read without a fault at 1.5 and across the columns at 3), while turning a blurred
        // photographed page by half a degree was seen to cost it a tenth of its words.
        if (pixFindSkewSweepAndSearch(binary, &angle, &confidence, kSweepReduction, kSearchReduction, kSweepRange,
                                      kSweepDelta, kSearchDelta) == 0 &&
            confidence >= kMinSkewConfidence && std::fabs(angle) >= kMinDeskewDegrees) {
            // As pixFindSkewAndDeskew turns it.
            Pix* straight = pixRotate(pix, static_cast<l_float32>(angle * M_PI / 180.0), L_ROTATE_AREA_MAP,
                                      L_BRING_IN_WHITE, 0, 0);
            if (straight) {
                pixDestroy(&pix);
                pix = straight;
                changed = true;
            }
        }
    } else if (job.deskew) {
        l_float32 angle = 0, confidence = 0;
        Pix* straight = pixFindSkewAndDeskew(pix, 0, &angle, &confidence);
        // Leptonica hands back the page itself (a clone) when it finds no skew worth correcting.
        if (straight == pix || std::fabs(angle) < kMinDeskewDegrees) {
            pixDestroy(&straight);
        } else if (straight) {
            pixDestroy(&pix);
            pix = straight;
            changed = true;
        }
    }
    pixDestroy(&binary);
    return changed;
}

bool UnevenLight(Pix* pix)
{
    if (!pix || pixGetDepth(pix) == 1) return false;
    Pix* grey = pixConvertTo8(pix, 0);
    if (!grey) return false;
    // About 16 blocks across the page's shorter side.
    const l_int32 block = std::max<l_int32>(8, std::min(pixGetWidth(grey), pixGetHeight(grey)) / 16);
    Pix* light = pixScaleGrayMinMax(grey, block, block, L_CHOOSE_MAX);
    pixDestroy(&grey);
    l_uint32 high = 0, low = 0;
    const bool measured = light && pixGetRankValue(light, 1, 0.9f, &high) == 0 && pixGetRankValue(light, 1, 0.1f, &low) == 0;
    pixDestroy(&light);
    return measured && static_cast<int>(high) - static_cast<int>(low) > kUnevenLight;
}

bool OrientationAvailable(const std::string& tessdata, std::string& error)
{
    // An engine of its own, gone again at once: the check keeps no orientation engine alive.
    return StartOrientationEngine(tessdata, error) != nullptr;
}

} // namespace ocr_bridge
