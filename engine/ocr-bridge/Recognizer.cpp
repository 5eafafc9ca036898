#include "Recognizer.h"
#include "EnginePool.h"
#include "Engines.h"
#include "PageImage.h"
#include "PageRecognition.h"
#include <tesseract/baseapi.h>
#include <tesseract/renderer.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>
#include <sys/resource.h>

namespace ocr_bridge {

using Clock = std::chrono::steady_clock;

RecognitionOutcome Recognise(const RecognitionJob& document)
{
    RecognitionJob job;
    std::string pageError;
    if (document.frames.size() == document.images.size()) {
        job = document;
    } else if (!ListPages(document, job, pageError)) {
        RecognitionOutcome failed;
        failed.status = kExitUnreadableImage;
        failed.message = pageError;
        return failed;
    }
    const size_t workers = std::max<size_t>(1, std::min<size_t>(job.workers, job.images.size()));
    // The first engine starts here: a missing language fails before any worker runs, and the PDF
    // renderer needs the data folder it found.
    std::unique_ptr<tesseract::TessBaseAPI> first = KeptEngine(job);
    const bool kept = first != nullptr;
    if (!kept) first.reset(new tesseract::TessBaseAPI);
    tesseract::TessBaseAPI& firstEngine = *first;
    if (!kept && !StartEngine(firstEngine, job)) {
        RecognitionOutcome failed;
        failed.status = kExitLanguageMissing;
        failed.message = "no language data for " + job.language;
        return failed;
    }
    Pool pool(job, workers, std::move(first));
    std::unique_ptr<tesseract::TessResultRenderer> renderer;
    if (!job.pdfBase.empty()) {
        renderer.reset(new tesseract::TessPDFRenderer(job.pdfBase.c_str(), firstEngine.GetDatapath(), false));
        if (!renderer->happy() || !renderer->BeginDocument(job.pdfTitle.c_str())) {
            pool.Fail(kExitWriteFailed, "cannot start the PDF");
            return pool.Outcome();
        }
        pool.renderer = renderer.get();
    }

    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    // One worker works on the calling thread: the warm recogniser's one-page documents then run on
    // the thread that already used the engine (measured: a thread of its own for each document made
    // its page 0.1 to 0.3 s slower).
    for (size_t i = 0; workers > 1 && i < workers; ++i) {
        try {
            threads.emplace_back([&pool] { WorkSafely(pool); });
        } catch (const std::system_error&) {
            // Fewer workers than asked for still give the same pages.
            break;
        }
    }
    if (threads.empty()) WorkSafely(pool);
    for (std::thread& t : threads) t.join();

    if (renderer && !pool.Aborted()) {
        if (!renderer->EndDocument() || !renderer->happy())
            pool.Fail(kExitWriteFailed, "cannot finish the PDF");
    }
    // Closes the PDF file before the caller renames it.
    renderer.reset();
    RemovePageCopies(&job);
    RecognitionOutcome outcome = pool.Outcome();
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines = pool.TakeEngines();
    // A failed document says why instead (its caller).
    if (outcome.status == kExitOk) {
        rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        std::fprintf(stderr, "ocr-bridge: recognised %zu pages with %zu workers and %zu engines in %.3f s, peak memory %ld MiB\n",
                     job.images.size(), std::max<size_t>(1, threads.size()), engines.size(),
                     std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss / 1024);
    }
    // The pool holds only engines that started.
    KeepEngines(job, std::move(engines));
    return outcome;
}

} // namespace ocr_bridge
