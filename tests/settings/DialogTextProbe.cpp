// DialogTextProbe.exe MODULE: opens the configuration dialog's template 7000 from MODULE as the
// framework does (DialogBoxParam on the module's resources, so the template's font at the
// process's dpi), and prints, for every control with a text, its client rectangle and the extent
// of its text in the control's own font. The test that runs it decides what fits; it sets the dpi
// before the start, since Wine reads it once per process.
#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include <string>

namespace {

const int kConfigDialog = 7000;

// The text as drawn: "&&" shows one ampersand, a lone "&" underlines the next letter.
std::string Drawn(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM)
{
    char cls[32] = "", text[256] = "";
    GetClassNameA(control, cls, sizeof cls);
    GetWindowTextA(control, text, sizeof text);
    if (!text[0]) return TRUE;
    const std::string drawn = Drawn(text);
    HDC dc = GetDC(control);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    SIZE extent = {};
    GetTextExtentPoint32A(dc, drawn.c_str(), static_cast<int>(drawn.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    RECT client = {};
    GetClientRect(control, &client);
    std::printf("control %d %s style 0x%08lX client %ldx%ld text %ldx%ld font %s \"%s\"\n", GetDlgCtrlID(control), cls,
                static_cast<unsigned long>(GetWindowLongA(control, GWL_STYLE)), client.right, client.bottom,
                extent.cx, extent.cy, font ? "own" : "none", text);
    return TRUE;
}

INT_PTR CALLBACK Measure(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG) return FALSE;
    HDC screen = GetDC(nullptr);
    RECT box = { 0, 0, 4, 8 };
    MapDialogRect(dialog, &box);
    std::printf("dpi %d checkbox %d base %dx%d\n", GetDeviceCaps(screen, LOGPIXELSY), GetSystemMetrics(SM_CXMENUCHECK),
                static_cast<int>(box.right), static_cast<int>(box.bottom));
    ReleaseDC(nullptr, screen);
    EnumChildWindows(dialog, PrintControl, 0);
    std::fflush(stdout);
    EndDialog(dialog, IDOK);
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: DialogTextProbe.exe MODULE\n");
        return 2;
    }
    // The template holds an up-down control, whose class comes from the common controls.
    INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_UPDOWN_CLASS };
    InitCommonControlsEx(&classes);
    HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        std::fprintf(stderr, "DialogTextProbe: cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    INT_PTR r = DialogBoxParamA(module, MAKEINTRESOURCEA(kConfigDialog), nullptr, Measure, 0);
    FreeLibrary(module);
    if (r != IDOK) {
        std::fprintf(stderr, "DialogTextProbe: the dialog did not open (%ld, error %lu)\n", static_cast<long>(r),
                     GetLastError());
        return 1;
    }
    return 0;
}
