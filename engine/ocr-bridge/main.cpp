// ocr-bridge: recognises the page images of one document with Tesseract and writes them as plain
// text, searchable PDF, RTF or a workbook. The reference adaptor ZELOCR.dll runs it under Wine,
// once per document; see Arguments.h for the command line and ExitStatus.h for the results.
#include "Arguments.h"
#include "ExitStatus.h"
#include "FailureLog.h"
#include "FinishedFile.h"
#include "MachineWorkers.h"
#include "PartialFile.h"
#include "Recognizer.h"
#include "RtfWriter.h"
#include "Server.h"
#include "WorkbookWriter.h"
#include <tesseract/baseapi.h>
#include <leptonica/allheaders.h>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <sys/prctl.h>
#include <unistd.h>

using namespace ocr_bridge;

namespace {

const char kVersion[] = "1.1.0";
// Tesseract stops at the deadline between words; this long after it the process ends anyway.
const std::chrono::seconds kDeadlineGrace(10);
// The parent's process id across the program's own restart (LimitOpenMpThreads).
const char kParentVariable[] = "OCR_BRIDGE_PARENT";

// Where Fail also writes its reason (--log), and the output it names.
std::string g_logFile, g_logOutput;

int Fail(ExitStatus status, const std::string& message)
{
    std::fprintf(stderr, "ocr-bridge: %s\n", message.c_str());
    LogFailure(g_logFile, g_logOutput, message);
    return status;
}

// Nobody takes the result once the adaptor's process is gone, so the recogniser ends with its
// parent (SIGTERM, whose handler removes the temporary file). The kernel signals when the parent
// thread ends; under Wine that is the host's thread, which waits in the spawn until the recogniser
// ends. The setting survives exec; a parent gone before it was made shows as another parent.
void EndWithParent()
{
    pid_t parent = getppid();
    if (const char* recorded = std::getenv(kParentVariable)) {
        parent = static_cast<pid_t>(std::strtol(recorded, nullptr, 10));
        unsetenv(kParentVariable);
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(128 + SIGTERM);
}

// OpenMP reads its limits when the library loads, before main: one engine per worker gains
// nothing from further threads, so the program starts again with the limit in place.
void LimitOpenMpThreads(char** argv)
{
    const char* limit = std::getenv("OMP_THREAD_LIMIT");
    if (limit && std::strcmp(limit, "1") == 0) return;
    if (setenv("OMP_THREAD_LIMIT", "1", 1) != 0) return;
    if (setenv(kParentVariable, std::to_string(getppid()).c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    unsetenv(kParentVariable);
    // Without /proc the run goes on with OpenMP's own threads: slower, the same results.
}

// Ends the process when recognition overruns its deadline by the grace period, removing the
// partial output first.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::steady_clock::time_point deadline)
        : m_thread([this, deadline] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_until(lock, deadline + kDeadlineGrace, [this] { return m_finished; })) {
                  PartialFile::RemoveFromAnywhere();
                  std::fprintf(stderr, "ocr-bridge: the deadline passed\n");
                  _exit(kExitDeadline);
              }
          })
    {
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

private:
    std::mutex m_mutex;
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

int Run(const Arguments& a)
{
    if (a.mode == Arguments::Mode::Version) {
        std::printf("ocr-bridge %s (Tesseract %s)\n", kVersion, tesseract::TessBaseAPI::Version());
        return kExitOk;
    }
    if (a.mode == Arguments::Mode::Check) {
        std::string error;
        bool available = LanguageAvailable(a.language, a.tessdata, error);
        if (available && a.orient) available = OrientationAvailable(a.tessdata, error);
        return available ? kExitOk : Fail(kExitLanguageMissing, error);
    }

    g_logFile = a.logFile;
    g_logOutput = a.output;
    const bool pdf = a.format == OutputFormat::Pdf;
    // Tesseract's PDF renderer appends ".pdf" to the name it is given.
    PartialFile partial(a.output, pdf ? ".pdf" : "");
    std::string error;
    if (!partial.Create(error)) return Fail(kExitWriteFailed, error);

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
    if (!ListPages(document, job, error)) return Fail(kExitUnreadableImage, error);
    const MachineWorkers workers = WorkersForDocument(a.jobs, job.images, pdf);
    job.workers = workers.choice.workers;
    std::fprintf(stderr, "ocr-bridge: %s\n", workers.Describe().c_str());
    job.hasDeadline = a.deadlineSeconds > 0;
    job.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(a.deadlineSeconds);
    if (pdf) {
        job.pdfBase = partial.Path().substr(0, partial.Path().size() - 4);
        job.pdfTitle = BaseName(a.output);
    }

    RecognitionOutcome outcome;
    {
        std::unique_ptr<Watchdog> watchdog(job.hasDeadline ? new Watchdog(job.deadline) : nullptr);
        outcome = Recognise(job);
    }
    if (outcome.status != kExitOk) return Fail(outcome.status, outcome.message);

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
        written = partial.Write(content, error) && partial.Commit(static_cast<off_t>(content.size()), nullptr, error);
        break;
    }
    case OutputFormat::Workbook: {
        const size_t sheets = outcome.pages.size();
        written = WriteWorkbook(partial.Path(), outcome.pages, error) &&
                  partial.Commit(-1, [sheets](int fd, off_t size, std::string& why) {
                      return WorkbookComplete(fd, size, sheets, why);
                  }, error);
        break;
    }
    case OutputFormat::Pdf: written = partial.Commit(-1, PdfComplete, error); break;
    }
    if (!written) return Fail(kExitWriteFailed, error);
    return kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    EndWithParent();
    LimitOpenMpThreads(argv);
    setMsgSeverity(L_SEVERITY_NONE);
    if (IsServeCommand(argc, argv)) return Serve(argc, argv, Run);
    Arguments a;
    std::string error;
    if (!ParseArguments(std::vector<std::string>(argv + 1, argv + argc), a, error)) {
        LogFailure(a.logFile, a.output, error);
        std::fprintf(stderr, "ocr-bridge: %s\n%s", error.c_str(), kUsage);
        return kExitUsage;
    }
    try {
        return Run(a);
    } catch (const std::bad_alloc&) {
        PartialFile::RemoveFromAnywhere();
        return Fail(kExitRecognitionFailed, "out of memory");
    } catch (const std::exception& e) {
        PartialFile::RemoveFromAnywhere();
        return Fail(kExitRecognitionFailed, e.what());
    }
}
