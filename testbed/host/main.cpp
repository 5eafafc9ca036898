// Pagenta.exe: the host stand-in. A framework application with a main window that loads the
// plug-in and drives its table from the command line.
#include "Host.h"
#include <cstring>

namespace {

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
    for (HostCommand* c = HostCommand::first; c; c = c->next)
        std::printf("  %s %s\n      %s\n", c->name, c->usage, c->help);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || HasFlag(args, "--help") || HasFlag(args, "-h")) {
        PrintHelp();
        return args.empty() ? 2 : 0;
    }

    HostSession session;
    bool show = false;
    size_t i = 0;
    for (; i < args.size() && args[i].compare(0, 2, "--") == 0; ++i) {
        if (args[i] == "--plugin" && i + 1 < args.size()) session.pluginPath = args[++i];
        else if (args[i] == "--show") show = true;
        else { std::fprintf(stderr, "unknown option %s (see --help)\n", args[i].c_str()); return 2; }
    }
    if (i == args.size()) { PrintHelp(); return 2; }
    const std::string name = args[i];
    std::vector<std::string> rest(args.begin() + i + 1, args.end());

    HostCommand* command = HostCommand::first;
    while (command && name != command->name) command = command->next;
    if (!command) { std::fprintf(stderr, "unknown command %s (see --help)\n", name.c_str()); return 2; }

    AfxWinInit(GetModuleHandleA(nullptr));
    if (!theHost.InitInstance()) { std::fprintf(stderr, "cannot create the main window\n"); return 1; }
    if (show) theHost.m_mainWnd.ShowWindow(SW_SHOWNORMAL);
    int rc = 1;
    std::string error;
    if (session.plugin.Load(session.pluginPath, error)) rc = command->run(session, rest);
    else std::fprintf(stderr, "%s\n", error.c_str());
    std::fflush(stdout);
    theHost.ExitInstance();
    return rc;
}
