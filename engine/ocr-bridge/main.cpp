// ocr-bridge: recognises the page images of one document with Tesseract and writes them as plain
// text, searchable PDF, RTF or a workbook. The reference adaptor ZELOCR.dll runs it under Wine, as
// a warm server (Server.h) or once per document; see Arguments.h for the command line and
// ExitStatus.h for the results. Either way a request runs through DocumentRun.
#include "DocumentRun.h"
#include "RunCleanup.h"
#include "Server.h"
#include <leptonica/allheaders.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/prctl.h>
#include <unistd.h>

using namespace ocr_bridge;

namespace {

// The parent's process id across the program's own restart (LimitOpenMpThreads).
const char kParentVariable[] = "OCR_BRIDGE_PARENT";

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

} // namespace

int main(int argc, char** argv)
{
    EndWithParent();
    LimitOpenMpThreads(argv);
    setMsgSeverity(L_SEVERITY_NONE);
    run_cleanup::InstallSignalHandlers();
    if (IsServeCommand(argc, argv)) return Serve(argc, argv);
    // A one-shot run is one request, run as the warm server runs each of its requests.
    return RunRequest(std::vector<std::string>(argv + 1, argv + argc), nullptr);
}
