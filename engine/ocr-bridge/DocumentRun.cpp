#include "DocumentRun.h"
#include "Arguments.h"
#include "Engines.h"
#include "ExitStatus.h"
#include "FailureLog.h"
#include "FinishedFile.h"
#include "MachineWorkers.h"
#include "PartialFile.h"
#include "Recognizer.h"
#include "RtfWriter.h"
#include "RunCleanup.h"
#include "WorkbookWriter.h"
#include "WorkerCount.h"
#include <tesseract/baseapi.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace ocr_bridge {

namespace {

using Clock = std::chrono::steady_clock;

const char kVersion[] = "1.1.0";
// Tesseract stops at the deadline between words; a step that does not look at the clock (layout
// analysis, orientation, a page on a stalled file system) may hold the run beyond it, and this long
// after the deadline the document fails anyway.
const std::chrono::seconds kDeadlineGrace(2);
// How long the warm server waits, after it has answered such a document, for the run to come
// back before it ends: the next request cannot start before.
const std::chrono::seconds kHeldRunLimit(60);

int Fail(const Arguments& a, ExitStatus status, const std::string& message)
{
    std::fprintf(stderr, "ocr-bridge: %s\n", message.c_str());
    LogFailure(a.logFile, a.output, message);
    return status;
}

// Answers a document whose run overruns its deadline by the grace, whatever the run is doing; the
// result of a run it has answered for never goes into place.
class Watchdog
{
public:
    Watchdog(Clock::time_point deadline, const Reply& reply, const Arguments& a)
        : m_reply(reply), m_args(a), m_deadline(deadline)
    {
        m_thread = std::thread([this] { Watch(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The pages are counted: a later deadline.
    void Extend(Clock::time_point deadline)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_deadline = std::max(m_deadline, deadline);
        }
        m_done.notify_all();
    }

    // Called by the run before its result goes into place, and as it ends: false once the watchdog
    // has answered for it.
    bool Claim()
    {
        int running = kRunning;
        return m_state.compare_exchange_strong(running, kClaimed) || running == kClaimed;
    }

private:
    enum { kRunning, kClaimed, kAnswered };

    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            const Clock::time_point until = m_deadline + kDeadlineGrace;
            m_done.wait_until(lock, until, [this, until] { return m_finished || m_deadline + kDeadlineGrace != until; });
            if (m_finished) return;
            if (Clock::now() >= m_deadline + kDeadlineGrace) break;
        }
        int running = kRunning;
        if (!m_state.compare_exchange_strong(running, kAnswered)) return;
        Fail(m_args, kExitDeadline, "the deadline passed");
        run_cleanup::RemoveAll();
        if (!m_reply) _exit(kExitDeadline);
        m_reply(kExitDeadline);
        if (m_done.wait_for(lock, kHeldRunLimit, [this] { return m_finished; })) return;
        run_cleanup::RemoveAll();
        std::fprintf(stderr, "ocr-bridge: a document's run did not come back after its deadline\n");
        _exit(kExitOk);
    }

    const Reply& m_reply;
    const Arguments& m_args;
    std::atomic<int> m_state{ kRunning };
    std::mutex m_mutex;
    Clock::time_point m_deadline;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

std::string JoinPages(const std::vector<PageResult>& pages)
{
    std::string text;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) text += '\f';
        text += pages[i].text;
    }
    return text;
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --deadline, plus --deadline-per-page for each page; at most a week.
std::chrono::seconds DocumentDeadline(const Arguments& a, size_t pages)
{
    const unsigned long long week = 7ull * 24 * 3600;
    const unsigned long long perPage = std::min<unsigned long long>(pages, week) * a.deadlinePerPage;
    return std::chrono::seconds(std::min(week, a.deadlineSeconds + perPage));
}

int Check(const Arguments& a)
{
    std::string error;
    bool available = LanguageAvailable(a.language, a.tessdata, error);
    if (available && a.orient) available = OrientationAvailable(a.tessdata, error);
    return available ? kExitOk : Fail(a, kExitLanguageMissing, error);
}

int RecogniseDocument(const Arguments& a, const Reply& reply)
{
    const Clock::time_point start = Clock::now();
    // Until the pages are counted, every file counts as one page.
    std::unique_ptr<Watchdog> watchdog(a.deadlineSeconds || a.deadlinePerPage
                                           ? new Watchdog(start + DocumentDeadline(a, a.images.size()), reply, a)
                                           : nullptr);
    auto mayRename = [&watchdog] { return !watchdog || watchdog->Claim(); };

    const bool pdf = a.format == OutputFormat::Pdf;
    // Tesseract's PDF renderer appends ".pdf" to the name it is given.
    PartialFile partial(a.output, pdf ? ".pdf" : "");
    std::string error;
    if (!partial.Create(error)) return Fail(a, kExitWriteFailed, error);

    RecognitionJob document;
    document.images = a.images;
    document.language = a.language;
    document.tessdata = a.tessdata;
    document.pageSegmentation = FirstPageSegmentation(a.layout, a.pageSegmentation);
    document.chooseLayout = a.layout == Layout::Best;
    document.tablePageSegmentation = a.format == OutputFormat::Workbook ? a.tablePageSegmentation : 0;
    document.orient = a.orient;
    document.deskew = a.deskew;
    document.pageDeadlinePerMegapixel = a.pageDeadlinePerMegapixel;
    document.pageDeadlineMinimum = a.pageDeadlineMinimum;
    // The workers follow the pages recognised: every frame of a multi-page TIFF is one.
    RecognitionJob job;
    if (!ListPages(document, job, error)) return Fail(a, kExitUnreadableImage, error);
    const MachineWorkers workers = WorkersForDocument(a.jobs, job.images, job.frames, pdf, KeptEngineBytes());
    job.workers = workers.choice.workers;
    std::fprintf(stderr, "ocr-bridge: %s\n", workers.Describe().c_str());
    // Kept engines this document cannot use go before it starts its own.
    ReleaseKeptEngines(job, job.workers + SpareEnginesFor(job.workers, pdf));
    job.hasDeadline = watchdog != nullptr;
    job.deadline = start + DocumentDeadline(a, job.images.size());
    if (watchdog) watchdog->Extend(job.deadline);
    if (pdf) {
        job.pdfBase = partial.Path().substr(0, partial.Path().size() - 4);
        job.pdfTitle = BaseName(a.output);
    }

    RecognitionOutcome outcome = Recognise(job);
    if (outcome.status != kExitOk) return Fail(a, outcome.status, outcome.message);

    // Text and RTF go through the file's own descriptor, whose every write is checked; the PDF
    // renderer and the workbook library write under the temporary name themselves, and their file
    // is read back.
    bool written = true;
    switch (a.format) {
    case OutputFormat::Text:
    case OutputFormat::Rtf: {
        std::string content;
        if (a.format == OutputFormat::Text) {
            content = JoinPages(outcome.pages);
        } else {
            std::vector<std::string> texts;
            for (const PageResult& p : outcome.pages) texts.push_back(p.text);
            content = RtfDocument(texts);
        }
        written = partial.Write(content, error) &&
                  partial.Commit(static_cast<off_t>(content.size()), nullptr, error, mayRename);
        break;
    }
    case OutputFormat::Workbook: {
        const size_t sheets = outcome.pages.size();
        written = WriteWorkbook(partial.Path(), outcome.pages, error) &&
                  partial.Commit(-1, [sheets](int fd, off_t size, std::string& why) {
                      return WorkbookComplete(fd, size, sheets, why);
                  }, error, mayRename);
        break;
    }
    case OutputFormat::Pdf: written = partial.Commit(-1, PdfComplete, error, mayRename); break;
    }
    if (!written) return Fail(a, watchdog && !watchdog->Claim() ? kExitDeadline : kExitWriteFailed, error);
    return kExitOk;
}

// The request's status, and whether the watchdog has answered it already.
int Run(const std::vector<std::string>& args, const Reply& reply, bool& answered)
{
    Arguments a;
    std::string error;
    if (!ParseArguments(args, a, error)) {
        LogFailure(a.logFile, a.output, error);
        std::fprintf(stderr, "ocr-bridge: %s\n%s", error.c_str(), reply ? "" : kUsage);
        return kExitUsage;
    }
    try {
        switch (a.mode) {
        case Arguments::Mode::Version:
            std::printf("ocr-bridge %s (Tesseract %s)\n", kVersion, tesseract::TessBaseAPI::Version());
            return kExitOk;
        case Arguments::Mode::Check: return Check(a);
        case Arguments::Mode::Recognise: break;
        }
        Reply early;
        if (reply) {
            early = [&reply, &answered](int s) {
                answered = true;
                reply(s);
            };
        }
        return RecogniseDocument(a, early);
    } catch (const std::bad_alloc&) {
        return Fail(a, kExitRecognitionFailed, "out of memory");
    } catch (const std::exception& e) {
        return Fail(a, kExitRecognitionFailed, e.what());
    }
}

} // namespace

int RunRequest(const std::vector<std::string>& args, const Reply& reply)
{
    bool answered = false;
    const int status = Run(args, reply, answered);
    if (reply && !answered) reply(status);
    return status;
}

} // namespace ocr_bridge
