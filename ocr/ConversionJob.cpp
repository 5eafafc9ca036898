// The conversion job: the scan's pages grouped into output documents, each handed to the adaptor.
#include "DudeRIZApp.h"
#include "OcrOperations.h"
#include "ProgressDlg.h"
#include "AddLog.h"
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>

HANDLE g_hConvertDone = nullptr;

namespace {

const char kLogSource[] = ".\\DUDERIZ11";
const char kLogFunction[] = "apiOcr";
const int kOutputPathUnits = 260;
const int kFormatCount = 4;
// Engine format code per format index: text, PDF, RTF, Excel.
const int kEngineFormatCode[kFormatCount] = { 0, 3, 1, 2 };

int EngineFormatCode(int format) { return format >= 0 && format < kFormatCount ? kEngineFormatCode[format] : 0; }
int EngineLanguageCode(int language) { return language >= 1 && language <= 7 ? language : 0; }

struct HandleCloser
{
    explicit HandleCloser(HANDLE h) : handle(h) {}
    ~HandleCloser() { if (handle) CloseHandle(handle); }
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;
    HANDLE handle;
};

// The progress thread from its start to its end. Ending it sets the event and waits for the
// thread, pumping this thread's messages, on every way out of the job: an exception that leaves
// the job must not leave the host with a window nobody can close.
class ProgressThread
{
public:
    ProgressThread()
    {
        g_hConvertDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // Without the event the thread could never be told to end: convert without a window.
        if (g_hConvertDone) m_hThread = CreateThread(nullptr, 0, ProgressThreadProc, nullptr, 0, nullptr);
    }
    ~ProgressThread()
    {
        if (g_hConvertDone) SetEvent(g_hConvertDone);
        if (m_hThread) {
            WaitPumpingMessages(m_hThread);
            CloseHandle(m_hThread);
        }
        if (g_hConvertDone) CloseHandle(g_hConvertDone);
    }
    ProgressThread(const ProgressThread&) = delete;
    ProgressThread& operator=(const ProgressThread&) = delete;
private:
    HANDLE m_hThread = nullptr;
};

// Library allocation failures become the framework's memory exception, like the conversions'.
void AppendImage(std::wstring& list, const CString& image)
{
    CA2W wide(image, CP_THREAD_ACP);
    try {
        list += wide.c_str();
        list += L',';
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

std::unique_ptr<wchar_t[]> CopyList(const std::wstring& list)
{
    wchar_t* copy = new (std::nothrow) wchar_t[list.size() + 1];
    if (!copy) AfxThrowMemoryException();
    std::memcpy(copy, list.c_str(), sizeof(wchar_t) * (list.size() + 1));
    return std::unique_ptr<wchar_t[]>(copy);
}

bool AdaptorBound()
{
    // After a failed binding the library is gone and the entry fields may be stale.
    return theApp.m_engine.hModule && theApp.m_engine.pfnMultiImage2File;
}

} // namespace

int apiOcr(CStringArray* images, CStringArray* outputs)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    int format = theApp.m_dlgCfg.m_nFormat;
    CString extension;
    extension.LoadString(IDS_EXT_TXT + format);
    extension = extension.Mid(1);
    const int formatCode = EngineFormatCode(format);
    const int languageCode = EngineLanguageCode(theApp.m_nLanguage);

    wchar_t outputPath[kOutputPathUnits];
    std::memset(outputPath, 0, sizeof outputPath);

    ProgressThread progress;
    for (INT_PTR i = 0; i < outputs->GetCount(); ++i) {
        CString output = outputs->GetAt(i) + extension;
        bool pathFits = false;
        {
            CA2W wide(output, CP_THREAD_ACP);
            // A path that does not fit is never handed over cut short; the document fails.
            size_t units = std::wcslen(wide.c_str()) + 1;
            if (units <= static_cast<size_t>(kOutputPathUnits)) {
                std::memcpy(outputPath, wide.c_str(), sizeof(wchar_t) * units);
                pathFits = true;
            }
        }

        std::wstring list;
        const int pagesPerDoc = theApp.m_nPagesPerDoc;
        if (pagesPerDoc == 0) {
            AddLog(kLogSource, kLogFunction, 527, "Single File...");
            if (pathFits)
                for (INT_PTR j = 0; j < images->GetCount(); ++j) AppendImage(list, images->GetAt(j));
        } else {
            AddLog(kLogSource, kLogFunction, 538, "Per Page...");
            for (int k = 0; pathFits && k < pagesPerDoc; ++k) {
                INT_PTR j = i * pagesPerDoc + k;
                if (j >= images->GetCount()) break;
                AppendImage(list, images->GetAt(j));
            }
        }

        int result = 1;
        if (pathFits && AdaptorBound()) {
            std::unique_ptr<wchar_t[]> copy = CopyList(list);
            result = theApp.m_engine.pfnMultiImage2File(1, copy.get(), languageCode, formatCode, outputPath);
        }
        if (result != 0) AddLog(kLogSource, kLogFunction, 567, "%d nExportNum convert fail..", static_cast<int>(i));
    }
    return 1;
}
