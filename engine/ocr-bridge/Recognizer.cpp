#include "Recognizer.h"
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/renderer.h>
#include <leptonica/allheaders.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace ocr_bridge {

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the workers of one document.
class Pool
{
public:
    explicit Pool(const RecognitionJob& job) : m_job(job), m_results(job.images.size()) {}

    const RecognitionJob& Job() const { return m_job; }
    bool Aborted() const { return m_aborted.load(); }

    // The first failure decides the outcome; every worker stops at its next check.
    void Fail(ExitStatus status, const std::string& message)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_status == kExitOk) {
                m_status = status;
                m_message = message;
            }
            m_aborted = true;
        }
        m_turn.notify_all();
    }

    // The next page to recognise, or false when none is left.
    bool TakePage(size_t& page)
    {
        page = m_next.fetch_add(1);
        return page < m_job.images.size() && !Aborted();
    }

    // Waits until every earlier page has gone to the renderer; false when the job was aborted.
    bool WaitForTurn(size_t page)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_turn.wait(lock, [&] { return m_rendered == page || m_aborted.load(); });
        return !m_aborted.load();
    }

    void TurnDone()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_rendered;
        }
        m_turn.notify_all();
    }

    void Store(size_t page, PageResult result) { m_results[page] = std::move(result); }

    RecognitionOutcome Outcome()
    {
        RecognitionOutcome o;
        o.status = m_status;
        o.message = m_message;
        if (m_status == kExitOk) o.pages = std::move(m_results);
        return o;
    }

    tesseract::TessResultRenderer* renderer = nullptr;

private:
    const RecognitionJob& m_job;
    std::vector<PageResult> m_results;
    std::atomic<size_t> m_next{ 0 };
    std::atomic<bool> m_aborted{ false };
    std::mutex m_mutex;
    std::condition_variable m_turn;
    size_t m_rendered = 0;
    ExitStatus m_status = kExitOk;
    std::string m_message;
};

struct PixOwner
{
    explicit PixOwner(Pix* p) : pix(p) {}
    ~PixOwner() { if (pix) pixDestroy(&pix); }
    PixOwner(const PixOwner&) = delete;
    PixOwner& operator=(const PixOwner&) = delete;
    Pix* pix;
};

bool Cancelled(void* pool, int /*words*/) { return static_cast<Pool*>(pool)->Aborted(); }

// Tesseract's own messages would reach the adaptor's console; the exit status says what failed.
void Quiet(tesseract::TessBaseAPI& api) { api.SetVariable("debug_file", "/dev/null"); }

bool StartEngine(tesseract::TessBaseAPI& api, const RecognitionJob& job)
{
    Quiet(api);
    if (api.Init(job.tessdata.empty() ? nullptr : job.tessdata.c_str(), job.language.c_str()) != 0) return false;
    Quiet(api);
    api.SetPageSegMode(static_cast<tesseract::PageSegMode>(job.pageSegmentation));
    return true;
}

PageResult Extract(tesseract::TessBaseAPI& api)
{
    PageResult r;
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    if (text) r.text = text.get();
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return r;
    const tesseract::PageIteratorLevel word = tesseract::RIL_WORD;
    do {
        if (it->Empty(word)) continue;
        if (r.lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) r.lines.emplace_back();
        Word w;
        std::unique_ptr<char[]> wordText(it->GetUTF8Text(word));
        if (wordText) w.text = wordText.get();
        it->BoundingBox(word, &w.left, &w.top, &w.right, &w.bottom);
        r.lines.back().words.push_back(std::move(w));
    } while (it->Next(word));
    return r;
}

void RecognisePage(Pool& pool, tesseract::TessBaseAPI& api, size_t page)
{
    const RecognitionJob& job = pool.Job();
    const std::string& path = job.images[page];
    PixOwner image(pixRead(path.c_str()));
    if (!image.pix) {
        pool.Fail(kExitUnreadableImage, "cannot read the image " + path);
        return;
    }
    api.ClearAdaptiveClassifier();
    api.SetInputName(path.c_str());
    api.SetImage(image.pix);

    tesseract::ETEXT_DESC monitor;
    monitor.cancel = Cancelled;
    monitor.cancel_this = &pool;
    if (job.hasDeadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(job.deadline - Clock::now()).count();
        if (left <= 0) {
            pool.Fail(kExitDeadline, "the deadline passed before page " + std::to_string(page + 1));
            return;
        }
        monitor.set_deadline_msecs(static_cast<int32_t>(std::min<long long>(left, INT32_MAX)));
    }
    int r = api.Recognize(&monitor);
    if (pool.Aborted()) return;
    if (monitor.deadline_exceeded()) {
        pool.Fail(kExitDeadline, "the deadline passed during page " + std::to_string(page + 1));
        return;
    }
    if (r != 0) {
        pool.Fail(kExitRecognitionFailed, "recognition failed on page " + std::to_string(page + 1));
        return;
    }
    pool.Store(page, Extract(api));

    if (pool.renderer) {
        // The renderer reads the page image and the results from this engine instance, so the
        // next page waits until this one has been added.
        if (!pool.WaitForTurn(page)) return;
        bool added = pool.renderer->AddImage(&api);
        pool.TurnDone();
        if (!added) pool.Fail(kExitWriteFailed, "cannot add page " + std::to_string(page + 1) + " to the PDF");
    }
    api.Clear();
}

void Work(Pool& pool, tesseract::TessBaseAPI& api)
{
    size_t page = 0;
    while (pool.TakePage(page)) {
        RecognisePage(pool, api, page);
    }
}

} // namespace

bool LanguageAvailable(const std::string& language, const std::string& tessdata, std::string& error)
{
    tesseract::TessBaseAPI api;
    RecognitionJob job;
    job.language = language;
    job.tessdata = tessdata;
    if (StartEngine(api, job)) return true;
    error = "no language data for " + language;
    return false;
}

RecognitionOutcome Recognise(const RecognitionJob& job)
{
    Pool pool(job);
    const size_t workers = std::max<size_t>(1, std::min<size_t>(job.workers, job.images.size()));
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines;
    for (size_t i = 0; i < workers; ++i) engines.emplace_back(new tesseract::TessBaseAPI);

    // The first engine starts here: a missing language fails before any worker runs, and the PDF
    // renderer needs the data folder it found.
    if (!StartEngine(*engines[0], job)) {
        pool.Fail(kExitLanguageMissing, "no language data for " + job.language);
        return pool.Outcome();
    }
    std::unique_ptr<tesseract::TessResultRenderer> renderer;
    if (!job.pdfBase.empty()) {
        renderer.reset(new tesseract::TessPDFRenderer(job.pdfBase.c_str(), engines[0]->GetDatapath(), false));
        if (!renderer->happy() || !renderer->BeginDocument(job.pdfTitle.c_str())) {
            pool.Fail(kExitWriteFailed, "cannot start the PDF");
            return pool.Outcome();
        }
        pool.renderer = renderer.get();
    }

    std::vector<std::thread> threads;
    for (size_t i = 0; i < workers; ++i) {
        try {
            threads.emplace_back([&pool, &job, &engines, i] {
                if (i > 0 && !StartEngine(*engines[i], job)) {
                    pool.Fail(kExitLanguageMissing, "no language data for " + job.language);
                    return;
                }
                Work(pool, *engines[i]);
            });
        } catch (const std::system_error&) {
            // Fewer workers than asked for still give the same pages.
            break;
        }
    }
    if (threads.empty()) Work(pool, *engines[0]);
    for (std::thread& t : threads) t.join();

    if (renderer && !pool.Aborted()) {
        if (!renderer->EndDocument() || !renderer->happy())
            pool.Fail(kExitWriteFailed, "cannot finish the PDF");
    }
    // Closes the PDF file before the caller renames it.
    renderer.reset();
    return pool.Outcome();
}

} // namespace ocr_bridge
