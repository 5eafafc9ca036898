// Test programs are hosts: a framework application with a main window, then GoogleTest.
#include "TestSupport.h"

namespace {

class CTestHostApp : public CWinApp
{
public:
    CTestHostApp() : CWinApp("DudeRizTests") {}
    CWnd m_mainWnd;
};

CTestHostApp theTestHost;

} // namespace

namespace testing_support {
HWND TestMainWindow() { return theTestHost.m_mainWnd.m_hWnd; }
} // namespace testing_support

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    AfxWinInit(GetModuleHandleA(nullptr));
    theTestHost.m_pMainWnd = &theTestHost.m_mainWnd;
    theTestHost.m_mainWnd.CreateEx(0, "Test host", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr);
    int rc = RUN_ALL_TESTS();
    theTestHost.m_mainWnd.DestroyWindow();
    return rc;
}
