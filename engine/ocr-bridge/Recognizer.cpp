#include "Recognizer.h"
#include "WorkerCount.h"
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/renderer.h>
#include <leptonica/allheaders.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <cstdio>
#include <sys/resource.h>

namespace ocr_bridge {

namespace {

using Clock = std::chrono::steady_clock;

bool StartEngine(tesseract::TessBaseAPI& api, const RecognitionJob& job);
std::unique_ptr<tesseract::TessBaseAPI> KeptEngine(const RecognitionJob& job);

// Shared by the workers of one document. A recognised page needs its engine until the page has
// gone into the PDF, in page order; a worker whose page must wait for an earlier one leaves the
// engine with the page and goes on with another engine, so no worker waits for a slow page.
class Pool
{
public:
    Pool(const RecognitionJob& job, size_t workers, std::unique_ptr<tesseract::TessBaseAPI> first)
        : m_job(job), m_results(job.images.size()),
          m_engineLimit(workers + SpareEnginesFor(workers, !job.pdfBase.empty()))
    {
        m_idle.push_back(first.get());
        m_engines.push_back(std::move(first));
    }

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
        m_engineBack.notify_all();
    }

    // The next page to recognise with an engine for it: the worker's own when it still has it, an
    // idle one, or a new one while there are fewer than the limit. False when no page is left.
    bool TakePage(size_t& page, tesseract::TessBaseAPI*& api)
    {
        bool make = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_engineBack.wait(lock, [&] {
                return api || !m_idle.empty() || m_engines.size() + m_starting < m_engineLimit || m_aborted.load() ||
                       m_next == m_job.images.size();
            });
            if (m_aborted.load() || m_next == m_job.images.size()) return false;
            page = m_next++;
            if (!api && !m_idle.empty()) {
                api = m_idle.back();
                m_idle.pop_back();
            } else if (!api) {
                ++m_starting;
                make = true;
            }
        }
        if (!make) return true;
        std::unique_ptr<tesseract::TessBaseAPI> engine = KeptEngine(m_job);
        bool started = engine != nullptr;
        if (!started) {
            engine.reset(new tesseract::TessBaseAPI);
            started = StartEngine(*engine, m_job);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_starting;
        api = engine.get();
        m_engines.push_back(std::move(engine));
        if (started) return true;
        m_idle.push_back(api);
        api = nullptr;
        if (m_status == kExitOk) {
            m_status = kExitLanguageMissing;
            m_message = "no language data for " + m_job.language;
        }
        m_aborted = true;
        m_engineBack.notify_all();
        return false;
    }

    // Gives back an engine the worker does not keep.
    void Release(tesseract::TessBaseAPI* api)
    {
        api->Clear();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_idle.push_back(api);
        }
        m_engineBack.notify_one();
    }

    // Leaves the recognised page with its engine for the PDF. The one worker that finds the next
    // page in order adds it and every page waiting behind it, and the engines become idle.
    void Park(size_t page, tesseract::TessBaseAPI* api)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_parked[page] = api;
        if (m_adding) return;
        m_adding = true;
        while (!m_aborted.load()) {
            auto next = m_parked.find(m_added);
            if (next == m_parked.end()) break;
            tesseract::TessBaseAPI* engine = next->second;
            m_parked.erase(next);
            lock.unlock();
            bool added = renderer->AddImage(engine);
            engine->Clear();
            lock.lock();
            m_idle.push_back(engine);
            m_engineBack.notify_one();
            if (!added) {
                if (m_status == kExitOk) {
                    m_status = kExitWriteFailed;
                    m_message = "cannot add page " + std::to_string(m_added + 1) + " to the PDF";
                }
                m_aborted = true;
                m_engineBack.notify_all();
            }
            ++m_added;
        }
        m_adding = false;
    }

    void Store(size_t page, PageResult result) { m_results[page] = std::move(result); }

    // The engines, each cleared, once every worker has ended.
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> TakeEngines()
    {
        for (auto& e : m_engines) e->Clear();
        return std::move(m_engines);
    }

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
    const size_t m_engineLimit;  // bounds the memory that pages waiting for their turn hold
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_engines;
    std::vector<tesseract::TessBaseAPI*> m_idle;
    std::map<size_t, tesseract::TessBaseAPI*> m_parked;
    size_t m_starting = 0;
    size_t m_next = 0;
    size_t m_added = 0;
    bool m_adding = false;
    std::atomic<bool> m_aborted{ false };
    std::mutex m_mutex;
    std::condition_variable m_engineBack;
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

bool Cancelled(void* pool, int /*words*/) { return static_cast<Pool*>(pool)->Aborted(); }

// Tesseract's own messages would reach the adaptor's console; the exit status says what failed.
void Quiet(tesseract::TessBaseAPI& api) { api.SetVariable("debug_file", "/dev/null"); }

// What a document sets on an engine with its language data loaded, whether started for it or kept
// from an earlier document.
void PrepareEngine(tesseract::TessBaseAPI& api, const RecognitionJob& job)
{
    api.SetPageSegMode(static_cast<tesseract::PageSegMode>(job.pageSegmentation));
}

bool StartEngine(tesseract::TessBaseAPI& api, const RecognitionJob& job)
{
    Quiet(api);
    if (api.Init(job.tessdata.empty() ? nullptr : job.tessdata.c_str(), job.language.c_str()) != 0) return false;
    Quiet(api);
    PrepareEngine(api, job);
    return true;
}

// The engines the warm recogniser keeps between documents: those of the last language list and
// data folder, with their language data loaded. Another list frees them.
struct KeptEngines
{
    bool keeping = false;
    std::string key;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines;
    std::mutex mutex;
};
KeptEngines g_kept;

std::string EngineKey(const RecognitionJob& job) { return job.language + '\n' + job.tessdata; }

std::unique_ptr<tesseract::TessBaseAPI> KeptEngine(const RecognitionJob& job)
{
    std::unique_ptr<tesseract::TessBaseAPI> engine;
    {
        std::lock_guard<std::mutex> lock(g_kept.mutex);
        if (!g_kept.keeping || g_kept.key != EngineKey(job) || g_kept.engines.empty()) return nullptr;
        engine = std::move(g_kept.engines.back());
        g_kept.engines.pop_back();
    }
    PrepareEngine(*engine, job);
    return engine;
}

void KeepEngines(const RecognitionJob& job, std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines)
{
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> others;
    std::lock_guard<std::mutex> lock(g_kept.mutex);
    if (!g_kept.keeping) return;
    if (g_kept.key != EngineKey(job)) {
        others.swap(g_kept.engines);
        g_kept.key = EngineKey(job);
    }
    for (auto& e : engines) g_kept.engines.push_back(std::move(e));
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

// True when the engine stayed with the page for the PDF.
bool RecognisePage(Pool& pool, tesseract::TessBaseAPI& api, size_t page)
{
    const RecognitionJob& job = pool.Job();
    const std::string& path = job.images[page];
    PixOwner image(pixRead(path.c_str()));
    if (!image.pix) {
        pool.Fail(kExitUnreadableImage, "cannot read the image " + path);
        return false;
    }
    if (pool.renderer && PngDataFitsPdf(image.pix, path)) pixSetInputFormat(image.pix, IFF_UNKNOWN);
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
            return false;
        }
        monitor.set_deadline_msecs(static_cast<int32_t>(std::min<long long>(left, INT32_MAX)));
    }
    int r = api.Recognize(&monitor);
    if (pool.Aborted()) return false;
    if (monitor.deadline_exceeded()) {
        pool.Fail(kExitDeadline, "the deadline passed during page " + std::to_string(page + 1));
        return false;
    }
    if (r != 0) {
        pool.Fail(kExitRecognitionFailed, "recognition failed on page " + std::to_string(page + 1));
        return false;
    }
    pool.Store(page, Extract(api));
    // The renderer reads the page image and the results from this engine instance.
    if (!pool.renderer) return false;
    pool.Park(page, &api);
    return true;
}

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

} // namespace

void KeepEnginesBetweenDocuments()
{
    std::lock_guard<std::mutex> lock(g_kept.mutex);
    g_kept.keeping = true;
}

bool LanguageAvailable(const std::string& language, const std::string& tessdata, std::string& error)
{
    RecognitionJob job;
    job.language = language;
    job.tessdata = tessdata;
    std::unique_ptr<tesseract::TessBaseAPI> api = KeptEngine(job);
    if (!api) {
        api.reset(new tesseract::TessBaseAPI);
        if (!StartEngine(*api, job)) {
            error = "no language data for " + language;
            return false;
        }
    }
    // The warm recogniser's check starts the first engine of the documents to come.
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> one;
    one.push_back(std::move(api));
    KeepEngines(job, std::move(one));
    return true;
}

RecognitionOutcome Recognise(const RecognitionJob& job)
{
    const size_t workers = std::max<size_t>(1, std::min<size_t>(job.workers, job.images.size()));
    // The first engine starts here: a missing language fails before any worker runs, and the PDF
    // renderer needs the data folder it found.
    std::unique_ptr<tesseract::TessBaseAPI> first = KeptEngine(job);
    const bool kept = first != nullptr;
    if (!kept) first.reset(new tesseract::TessBaseAPI);
    tesseract::TessBaseAPI& firstEngine = *first;
    const bool started = kept || StartEngine(firstEngine, job);
    Pool pool(job, workers, std::move(first));
    if (!started) {
        pool.Fail(kExitLanguageMissing, "no language data for " + job.language);
        return pool.Outcome();
    }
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
            threads.emplace_back([&pool] { Work(pool); });
        } catch (const std::system_error&) {
            // Fewer workers than asked for still give the same pages.
            break;
        }
    }
    if (threads.empty()) Work(pool);
    for (std::thread& t : threads) t.join();

    if (renderer && !pool.Aborted()) {
        if (!renderer->EndDocument() || !renderer->happy())
            pool.Fail(kExitWriteFailed, "cannot finish the PDF");
    }
    // Closes the PDF file before the caller renames it.
    renderer.reset();
    RecognitionOutcome outcome = pool.Outcome();
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines = pool.TakeEngines();
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "ocr-bridge: recognised %zu pages with %zu workers and %zu engines in %.3f s, peak memory %ld MiB\n",
                 job.images.size(), std::max<size_t>(1, threads.size()), engines.size(),
                 std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss / 1024);
    // An engine that failed to start has no language data to keep.
    if (outcome.status != kExitLanguageMissing) KeepEngines(job, std::move(engines));
    return outcome;
}

} // namespace ocr_bridge
