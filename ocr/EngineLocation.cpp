// Engine location over the numbered registration keys.
#include "EngineLocation.h"
#include "DudeRIZApp.h"
#include "Limits.h"
#include <cstdio>
#include <cstring>

namespace {

const int kRegPathBytes = 500;
const char kEngineFileName[] = "\\QUEN_OCR32_DLL.dll";

// folder + "\QUEN_OCR32_DLL.dll" into path; false, with path emptied, when the whole does not fit,
// so that no cut path can name another file.
bool BuildEnginePath(const char* folder, char (&path)[kPathBufferBytes])
{
    size_t length = std::strlen(folder);
    if (length + sizeof kEngineFileName > sizeof path) {
        path[0] = '\0';
        return false;
    }
    std::memcpy(path, folder, length);
    std::memcpy(path + length, kEngineFileName, sizeof kEngineFileName);
    return true;
}

} // namespace

int LocateEngine(CRegExt engineRoot)
{
    theApp.m_bEngineReady = FALSE;
    theApp.m_szEnginePath[0] = '\0';
    for (int n = 1;; ++n) {
        char keyName[32];
        std::snprintf(keyName, sizeof keyName, "DUDERIZ11 %d", n);
        CRegExt key;
        if (!key.OpenReadOnly(keyName, engineRoot)) break;
        char folder[kRegPathBytes] = "";
        if (!key.GetString(folder, "Exe RegPath", sizeof folder)) {
            key.Close();
            break;
        }
        // A path too long for the buffer counts as a key whose engine file does not exist.
        if (BuildEnginePath(folder, theApp.m_szEnginePath) &&
            GetFileAttributesA(theApp.m_szEnginePath) != INVALID_FILE_ATTRIBUTES && theApp.LoadAdaptor()) {
            theApp.m_bEngineReady = TRUE;
            theApp.m_nEngineIndex = n;
        }
        key.Close();
    }
    return theApp.m_bEngineReady;
}
