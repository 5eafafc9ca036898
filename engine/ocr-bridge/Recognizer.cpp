#include "Recognizer.h"
#include "Arguments.h"
#include "WorkerCount.h"
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/renderer.h>
#include <leptonica/allheaders.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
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

// Tesseract starts without a language of a list whose data is missing and reads in the others:
// the page would come back in another language than the one asked for.
bool AllLanguagesLoaded(tesseract::TessBaseAPI& api, const std::string& languages)
{
    std::vector<std::string> loaded;
    api.GetLoadedLanguagesAsVector(&loaded);
    for (const std::string& name : LanguageNames(languages))
        if (std::find(loaded.begin(), loaded.end(), name) == loaded.end()) return false;
    return true;
}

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
    if (!AllLanguagesLoaded(api, job.language)) return false;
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

// PNG copies of corrected pages for the PDF renderer, which reads them when the page goes into
// the PDF (in page order, maybe long after); removed when their document is done.
std::mutex g_copiesMutex;
std::map<const RecognitionJob*, std::vector<std::string>> g_copies;

bool WritePageCopy(const RecognitionJob* job, Pix* pix, std::string& path)
{
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/ocr-bridge-page-XXXXXX.png";
    int fd = mkstemps(&pattern[0], 4);
    if (fd < 0) return false;
    close(fd);
    {
        std::lock_guard<std::mutex> lock(g_copiesMutex);
        g_copies[job].push_back(pattern);
    }
    if (pixWrite(pattern.c_str(), pix, IFF_PNG) != 0) return false;
    path = pattern;
    return true;
}

void RemovePageCopies(const RecognitionJob* job)
{
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> lock(g_copiesMutex);
        auto it = g_copies.find(job);
        if (it == g_copies.end()) return;
        paths.swap(it->second);
        g_copies.erase(it);
    }
    for (const std::string& p : paths) std::remove(p.c_str());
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


Pix* LoadPage(const std::string& path, int frame)
{
    return frame < 0 ? pixRead(path.c_str()) : pixReadTiff(path.c_str(), frame);
}

// Tesseract's own least margin before it trusts a detected orientation (min_orientation_margin).
const float kMinOrientationConfidence = 7.0f;

// Below this skew the page stays as it is (see PreparePage).
const float kMinDeskewDegrees = 1.0f;

// The orientation engine of this thread: the "osd" data only, started on first use.
tesseract::TessBaseAPI* OrientationEngine(const RecognitionJob& job, std::string& error)
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> engine;
    thread_local std::string data;
    if (!engine || data != job.tessdata) {
        engine.reset(new tesseract::TessBaseAPI);
        Quiet(*engine);
        if (engine->Init(job.tessdata.empty() ? nullptr : job.tessdata.c_str(), "osd",
                         tesseract::OEM_TESSERACT_ONLY) != 0) {
            engine.reset();
            error = "no orientation data (osd.traineddata)";
            return nullptr;
        }
        Quiet(*engine);
        engine->SetPageSegMode(tesseract::PSM_OSD_ONLY);
        data = job.tessdata;
    }
    return engine.get();
}

// Replaces pix by its upright, straightened form; true when it changed. A failure sets error.
bool PreparePage(const RecognitionJob& job, Pix*& pix, std::string& error)
{
    bool changed = false;
    if (job.orient) {
        tesseract::TessBaseAPI* osd = OrientationEngine(job, error);
        if (!osd) return false;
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
            }
        }
    }
    if (job.deskew) {
        l_float32 angle = 0, confidence = 0;
        Pix* straight = pixFindSkewAndDeskew(pix, 0, &angle, &confidence);
        // Leptonica hands back the page itself (a clone) when it finds no skew worth correcting.
        // Tesseract's layout copes with a skew of up to about 1.5 degrees (a page of two columns
        // was read without a fault at 1.5 and across the columns at 3), while turning a blurred
        // photographed page by half a degree was seen to cost it a tenth of its words.
        if (straight == pix || std::fabs(angle) < kMinDeskewDegrees) {
            pixDestroy(&straight);
        } else if (straight) {
            pixDestroy(&pix);
            pix = straight;
            changed = true;
        }
    }
    return changed;
}

// The page's own deadline in ms, 0 for none.
long long PageBudgetMs(const RecognitionJob& job, Pix* pix)
{
    if (!job.pageDeadlinePerMegapixel && !job.pageDeadlineMinimum) return 0;
    const double megapixels = static_cast<double>(pixGetWidth(pix)) * pixGetHeight(pix) / 1e6;
    long long ms = std::llround(job.pageDeadlinePerMegapixel * megapixels);
    return std::max<long long>({ ms, job.pageDeadlineMinimum, 1 });
}

// Lines of a page in the layout's reading order, where a block that the automatic layout finds to
// be a table is read again by rows in the table mode: that layout reads a table column by column
// and drops lone numbers, the table mode would read a page of two columns across both.
bool ReadTablesByRows(tesseract::TessBaseAPI& api, const RecognitionJob& job, tesseract::ETEXT_DESC& monitor,
                      PageResult& result)
{
    struct Part
    {
        bool table = false;
        int left = 0, top = 0, right = 0, bottom = 0;
        std::vector<TextLine> lines;
    };
    std::vector<Part> parts;
    bool anyTable = false;
    {
        std::unique_ptr<char[]> text(api.GetUTF8Text());
        if (text) result.text = text.get();
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        bool more = it != nullptr;
        while (more) {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
                parts.emplace_back();
                if (it->BlockType() == tesseract::PT_TABLE) {
                    Part& p = parts.back();
                    p.table = anyTable = true;
                    it->BoundingBox(tesseract::RIL_BLOCK, &p.left, &p.top, &p.right, &p.bottom);
                    more = it->Next(tesseract::RIL_BLOCK);
                    continue;
                }
            }
            if (parts.empty()) parts.emplace_back();
            if (!it->Empty(tesseract::RIL_WORD)) {
                std::vector<TextLine>& lines = parts.back().lines;
                if (lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) lines.emplace_back();
                Word w;
                std::unique_ptr<char[]> wordText(it->GetUTF8Text(tesseract::RIL_WORD));
                if (wordText) w.text = wordText.get();
                it->BoundingBox(tesseract::RIL_WORD, &w.left, &w.top, &w.right, &w.bottom);
                lines.back().words.push_back(std::move(w));
            }
            more = it->Next(tesseract::RIL_WORD);
        }
    }
    bool ok = true;
    if (anyTable) {
        Pix* image = api.GetInputImage();
        const int width = image ? pixGetWidth(image) : 0, height = image ? pixGetHeight(image) : 0;
        // The layout's box is tight on the ink; the table mode wants some white around it.
        const int margin = 12;
        api.SetPageSegMode(static_cast<tesseract::PageSegMode>(job.tablePageSegmentation));
        for (Part& p : parts) {
            if (!p.table) continue;
            const int left = std::max(0, p.left - margin), top = std::max(0, p.top - margin);
            const int right = std::min(width, p.right + margin), bottom = std::min(height, p.bottom + margin);
            if (right <= left || bottom <= top) continue;
            api.SetRectangle(left, top, right - left, bottom - top);
            if (api.Recognize(&monitor) != 0 || monitor.deadline_exceeded()) {
                ok = false;
                break;
            }
            p.lines = Extract(api).lines;
        }
        api.SetPageSegMode(static_cast<tesseract::PageSegMode>(job.pageSegmentation));
    }
    for (Part& p : parts)
        for (TextLine& l : p.lines) result.lines.push_back(std::move(l));
    return ok;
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
    std::string error;
    const bool corrected = PreparePage(job, image.pix, error);
    if (!error.empty()) {
        pool.Fail(kExitRecognitionFailed, PageName(job, page) + ": " + error);
        return false;
    }
    if (corrected || frame >= 0) {
        // The PDF takes the page from the image file when it has a name; a corrected page or one
        // frame of many must come from the pixels instead, and a grey or colour one from a PNG
        // copy of them: from the pixels alone it would go in as JPEG.
        pixSetInputFormat(image.pix, IFF_UNKNOWN);
        std::string copy;
        if (pool.renderer && pixGetDepth(image.pix) >= 8 && !pixGetColormap(image.pix) &&
            WritePageCopy(&job, image.pix, copy))
            api.SetInputName(copy.c_str());
        else
            api.SetInputName(nullptr);
    } else {
        if (pool.renderer && PngDataFitsPdf(image.pix, path)) pixSetInputFormat(image.pix, IFF_UNKNOWN);
        api.SetInputName(path.c_str());
    }
    api.ClearAdaptiveClassifier();
    api.SetImage(image.pix);

    tesseract::ETEXT_DESC monitor;
    monitor.cancel = Cancelled;
    monitor.cancel_this = &pool;
    const long long budget = PageBudgetMs(job, image.pix);
    bool pageBound = budget > 0;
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
    }
    int r = api.Recognize(&monitor);
    if (pool.Aborted()) return false;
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

bool OrientationAvailable(const std::string& tessdata, std::string& error)
{
    RecognitionJob job;
    job.tessdata = tessdata;
    return OrientationEngine(job, error) != nullptr;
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
    RemovePageCopies(&job);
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
