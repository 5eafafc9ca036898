#include "PageRecognition.h"
#include "EnginePool.h"
#include "Engines.h"
#include "LayoutChoice.h"
#include "PageCorrection.h"
#include "PageImage.h"
#include "TableRows.h"
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <leptonica/allheaders.h>
#include <new>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>

namespace ocr_bridge {

namespace {

using Clock = std::chrono::steady_clock;

bool Cancelled(void* pool, int /*words*/) { return static_cast<Pool*>(pool)->Aborted(); }

// The page's own deadline in ms, 0 for none.
long long PageBudgetMs(const RecognitionJob& job, Pix* pix)
{
    if (!job.pageDeadlinePerMegapixel && !job.pageDeadlineMinimum) return 0;
    const double megapixels = static_cast<double>(pixGetWidth(pix)) * pixGetHeight(pix) / 1e6;
    long long ms = std::llround(job.pageDeadlinePerMegapixel * megapixels);
    return std::max<long long>({ ms, job.pageDeadlineMinimum, 1 });
}

// True when the engine stayed with the page for the PDF.
bool RecognisePage(Pool& pool, tesseract::TessBaseAPI& api, size_t page)
{
    const RecognitionJob& job = pool.Job();
    const std::string& path = job.images[page];
    const int frame = page < job.frames.size() ? job.frames[page] : -1;
    PixOwner image(LoadPage(path, frame));
    if (!image.pix) {
        pool.Fail(kExitUnreadableImage, "cannot read the image " + PageName(job, page));
        return false;
    }
    // Tesseract sizes the PDF page by the resolution the engine holds when the page goes in.
    const int pdfResolution = PdfResolution(image.pix);
    std::string error;
    const bool corrected = PreparePage(job, image.pix, error);
    if (!error.empty()) {
        pool.Fail(kExitRecognitionFailed, PageName(job, page) + ": " + error);
        return false;
    }
    std::string copy;
    if (pool.renderer) api.SetInputName(PdfImageName(job, page, image.pix, corrected, copy));
    else api.SetInputName(corrected || frame >= 0 ? nullptr : path.c_str());
    api.ClearAdaptiveClassifier();
    // Tesseract's thresholding methods: 0 its global one, 2 Sauvola's local one. The engine is
    // kept from page to page, so every page says which.
    api.SetVariable("thresholding_method", UnevenLight(image.pix) ? "2" : "0");
    api.SetImage(image.pix);

    tesseract::ETEXT_DESC monitor;
    monitor.cancel = Cancelled;
    monitor.cancel_this = &pool;
    const long long budget = PageBudgetMs(job, image.pix);
    bool pageBound = budget > 0;
    Clock::time_point end = Clock::time_point::max();
    if (job.hasDeadline || budget > 0) {
        long long left = budget > 0 ? budget : LLONG_MAX;
        if (job.hasDeadline) {
            auto overall = std::chrono::duration_cast<std::chrono::milliseconds>(job.deadline - Clock::now()).count();
            if (overall <= 0) {
                pool.Fail(kExitDeadline, "the deadline passed before " + PageName(job, page));
                return false;
            }
            if (overall < left) {
                left = overall;
                pageBound = false;
            }
        }
        monitor.set_deadline_msecs(static_cast<int32_t>(std::min<long long>(left, INT32_MAX)));
        end = Clock::now() + std::chrono::milliseconds(std::min<long long>(left, INT32_MAX));
    }
    // The renderer and the table reading read the engine's last reading: it must be the kept one.
    LayoutOutcome reading =
        ReadPage(api, image.pix, job, monitor, pool.renderer != nullptr || job.tablePageSegmentation != 0, end);
    int r = reading.status;
    if (pool.Aborted()) return false;
    if (!reading.doubt.modes.empty())
        std::fprintf(stderr, "ocr-bridge: %s\n", DescribeLayout(reading, PageName(job, page)).c_str());
    if (!monitor.deadline_exceeded() && r == 0 && job.tablePageSegmentation && !pool.renderer) {
        PageResult rows;
        r = ReadTablesByRows(api, job, monitor, rows) ? 0 : -1;
        if (pool.Aborted()) return false;
        if (r == 0 && !monitor.deadline_exceeded()) {
            pool.Store(page, std::move(rows));
            return false;
        }
    }
    if (monitor.deadline_exceeded()) {
        if (pageBound)
            pool.Fail(kExitDeadline, PageName(job, page) + " ran out of time: its deadline of " +
                                         std::to_string(budget) + " ms for " + PixelCount(image.pix) + " passed");
        else
            pool.Fail(kExitDeadline, "the deadline passed during " + PageName(job, page));
        return false;
    }
    if (r != 0) {
        pool.Fail(kExitRecognitionFailed, "recognition failed on " + PageName(job, page));
        return false;
    }
    pool.Store(page, reading.storedResult ? std::move(reading.result) : Extract(api));
    // The renderer reads the page image and the results from this engine instance.
    if (!pool.renderer) return false;
    // Only now: recognition keeps Tesseract's own reading of a missing resolution.
    api.SetSourceResolution(pdfResolution);
    pool.Park(page, &api);
    return true;
}

} // namespace

void Work(Pool& pool)
{
    tesseract::TessBaseAPI* api = nullptr;
    size_t page = 0;
    while (pool.TakePage(page, api)) {
        if (RecognisePage(pool, *api, page)) api = nullptr;
        else api->Clear();
    }
    if (api) pool.Release(api);
}

void WorkSafely(Pool& pool)
{
    try {
        Work(pool);
    } catch (const std::bad_alloc&) {
        pool.FailWithEngines(kExitRecognitionFailed, "out of memory");
    } catch (const std::exception& e) {
        pool.FailWithEngines(kExitRecognitionFailed, e.what());
    }
}

} // namespace ocr_bridge
