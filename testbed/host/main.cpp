// Pagenta.exe: the host stand-in. A framework application with a main window that loads the
// plug-in and drives its table from the command line.
#include "BoxReport.h"
#include "Host.h"
#include <cstdlib>
#include <cstring>

namespace {

// Supplies the main window that the framework and the plug-in find through m_pMainWnd. main calls
// InitInstance and ExitInstance itself, and the window is a member, so it lives as long as the
// application object.
class CPagentaApp : public CWinApp
{
public:
    CPagentaApp() : CWinApp("Pagenta") {}
    BOOL InitInstance() override
    {
        m_pMainWnd = &m_mainWnd;
        return m_mainWnd.CreateEx(0, "Pagenta", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480, 320,
                                  nullptr, nullptr);
    }
    int ExitInstance() override
    {
        // The window is destroyed before m_pMainWnd is cleared, and main does this only after the
        // command has returned.
        m_mainWnd.DestroyWindow();
        m_pMainWnd = nullptr;
        return 0;
    }
    CWnd m_mainWnd;
};

CPagentaApp theHost;

void PrintHelp()
{
    std::printf("Pagenta: stands in for the scanning host; loads the OCR plug-in and calls its table.\n\n"
                "Usage: Pagenta.exe [--plugin PATH] [--show] COMMAND [ARGS]\n\n"
                "  --plugin PATH  the plug-in to load (default: DUDERIZ.dll beside Pagenta.exe)\n"
                "  --show         show the host's main window while the command runs\n\n"
                "Commands:\n");
    // The list is the same one main searches, so a command linked into it appears in the help
    // without a change here.
    for (HostCommand* c = HostCommand::first; c; c = c->next)
        std::printf("  %s %s\n      %s\n", c->name, c->usage, c->help);
    std::printf("\nA message box of this process (the plug-in's, the framework's, the host's) is printed on\n"
                "standard error with its caption and text and closed as its default button would close it;\n"
                "one captioned \"Error\" or with a stop or warning icon makes the run fail. Only the\n"
                "configuration dialog of config stays open, for a person on a real display.\n\n"
                "Exit status:\n%s", kExitStatusTable);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || HasFlag(args, "--help") || HasFlag(args, "-h")) {
        PrintHelp();
        // The help text is the same in both cases, but a run without arguments counts as a usage
        // error.
        return args.empty() ? kExitUsage : kExitDone;
    }

    HostSession session;
    bool show = false;
    size_t i = 0;
    // Host options are accepted only before the command. The first argument that does not start
    // with "--" is the command's name, and everything after it goes to the command unread, so in
    // "--show NAME --x" the command gets "--x".
    for (; i < args.size() && args[i].compare(0, 2, "--") == 0; ++i) {
        // A --plugin with nothing after it fails this test and ends in the usage error below.
        if (args[i] == "--plugin" && i + 1 < args.size()) session.pluginPath = args[++i];
        else if (args[i] == "--show") show = true;
        else { std::fprintf(stderr, "unknown option %s (see --help)\n", args[i].c_str()); return kExitUsage; }
    }
    if (i == args.size()) { PrintHelp(); return kExitUsage; }
    const std::string name = args[i];
    std::vector<std::string> rest(args.begin() + i + 1, args.end());

    // The command is looked up before the framework starts, so a mistyped name costs neither a
    // window nor a plug-in load.
    HostCommand* command = HostCommand::first;
    while (command && name != command->name) command = command->next;
    if (!command) { std::fprintf(stderr, "unknown command %s (see --help)\n", name.c_str()); return kExitUsage; }

    AfxWinInit(GetModuleHandleA(nullptr));
    // Box reporting starts before the window is created and the plug-in loaded, so that message
    // boxes raised during those steps are handled as well.
    boxreport::Start();
    if (!theHost.InitInstance()) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            std::fprintf(stderr, "cannot create the main window: no display (DISPLAY is not set); run the host on a "
                                 "desktop, or under xvfb-run -a\n");
        else
            std::fprintf(stderr, "cannot create the main window on display %s\n", display);
        return kExitFailed;
    }
    if (show) theHost.m_mainWnd.ShowWindow(SW_SHOWNORMAL);
    // Failure is the starting value, so a plug-in that does not load needs no status of its own.
    int rc = kExitFailed;
    std::string error;
    if (session.plugin.Load(session.pluginPath, error)) rc = command->run(session, rest);
    else std::fprintf(stderr, "%s\n", error.c_str());
    std::fflush(stdout);
    theHost.ExitInstance();
    // A reported box only turns success into failure; a status the command itself chose, such as 2
    // or 3, is passed on unchanged.
    if (rc == kExitDone && boxreport::Failures() > 0) {
        std::fprintf(stderr, "Pagenta: exit status %d: a message box reported a failure\n", kExitFailed);
        rc = kExitFailed;
    }
    return rc;
}
