// The conversion job: the scan's pages grouped into output documents, each handed to the adaptor.
#include "ConversionJob.h"
#include "AddLog.h"
#include "DudeRIZApp.h"
#include "Guard.h"
#include "LiveLog.h"
#include "OutputFormat.h"
#include "PageGroups.h"
#include "ProgressDlg.h"
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

const char kLogSource[] = ".\\DUDERIZ11";
const char kLogFunction[] = "apiOcr";
const int kOutputPathUnits = 260;

int EngineLanguageCode(int language) { return language >= 1 && language <= 7 ? language : 0; }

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
        if (g_hConvertDone) m_thread.Reset(CreateThread(nullptr, 0, ProgressThreadProc, nullptr, 0, nullptr));
    }
    ~ProgressThread()
    {
        if (g_hConvertDone) SetEvent(g_hConvertDone);
        if (m_thread) WaitPumpingMessages(m_thread.Get());
        m_thread.Reset();
        if (g_hConvertDone) CloseHandle(g_hConvertDone);
    }
    ProgressThread(const ProgressThread&) = delete;
    ProgressThread& operator=(const ProgressThread&) = delete;
private:
    HandleGuard m_thread;
};

// The list ends each path with a comma, so a path that holds one would be read as two pages: such
// a page goes by its short form, which holds none. False when it has no comma-free form.
bool AppendImage(WideText& list, const CString& image)
{
    CA2W wide(image, CP_THREAD_ACP);
    WideText path = wide.c_str();
    if (path.find(L',') != WideText::npos) {
        DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
        if (needed == 0) return false;
        WideText shortPath;
        if (!shortPath.Resize(needed)) AfxThrowMemoryException();
        DWORD n = GetShortPathNameW(path.c_str(), shortPath.data(), needed);
        if (n == 0 || n >= needed) return false;
        shortPath.Resize(n);
        if (shortPath.find(L',') != WideText::npos) return false;
        path.Swap(shortPath);
    }
    // Running out of memory becomes the framework's memory exception, like the conversions'.
    if (path.Failed() || !AppendListEntry(list, path.c_str())) AfxThrowMemoryException();
    return true;
}

// The adaptor's own copy of the list, which it may write to.
class ListCopy
{
public:
    explicit ListCopy(const WideText& list)
        : m_copy(static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * (list.size() + 1))))
    {
        if (!m_copy) AfxThrowMemoryException();
        std::memcpy(m_copy, list.c_str(), sizeof(wchar_t) * (list.size() + 1));
    }
    ~ListCopy() { std::free(m_copy); }
    ListCopy(const ListCopy&) = delete;
    ListCopy& operator=(const ListCopy&) = delete;
    wchar_t* Get() const { return m_copy; }
private:
    wchar_t* m_copy;
};

bool AdaptorBound()
{
    // After a failed binding the library is gone and the entry fields may be stale.
    return theApp.m_engine.hModule && theApp.m_engine.pfnMultiImage2File;
}

} // namespace

int apiOcr(CStringArray* images, CStringArray* outputs)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    RenewLiveWaitBudget();
    int format = theApp.m_dlgCfg.m_nFormat;
    CString extension = FormatExtensionNoDot(format);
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
            pathFits = CopyWhole(wide.c_str(), std::wcslen(wide.c_str()), outputPath, kOutputPathUnits);
        }

        WideText list;
        const int pagesPerDoc = theApp.m_nPagesPerDoc;
        AddLog(kLogSource, kLogFunction, pagesPerDoc == 0 ? 527 : 538, pagesPerDoc == 0 ? "Single File..." : "Per Page...");
        // A document whose pages cannot all be listed is not handed over: it would be converted
        // from the wrong pages.
        bool pagesListed = pathFits;
        if (pathFits) {
            const PageRange pages = PagesOfDocument(static_cast<size_t>(i), pagesPerDoc,
                                                    static_cast<size_t>(images->GetCount()));
            for (size_t j = pages.first; pagesListed && j < pages.first + pages.count; ++j)
                pagesListed = AppendImage(list, images->GetAt(static_cast<INT_PTR>(j)));
        }

        int result = 1;
        if (pagesListed && AdaptorBound()) {
            ListCopy copy(list);
            result = theApp.m_engine.pfnMultiImage2File(1, copy.Get(), languageCode, formatCode, outputPath);
        }
        if (result != 0) AddLog(kLogSource, kLogFunction, 567, "%d nExportNum convert fail..", static_cast<int>(i));
    }
    return 1;
}
