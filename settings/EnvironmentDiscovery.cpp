// Environment discovery at initialise: the settings, the program associated with each format's
// extension, the descriptor the host reads, and the engine's language key.
#include "DlgCfg.h"
#include "DudeRIZApp.h"
#include "Limits.h"
#include "OpenCommand.h"
#include "OutputFormat.h"
#include <cstdio>
#include <cstring>

namespace {

const REGSAM kClassesReadAccess = 0x20019;
const char kOpenCommand[] = "\\Shell\\Open\\Command";
const char kDefaultReader[] = "Default Reader";

// The program that HKEY_CLASSES_ROOT associates with extension, when it is on disk. A class name,
// command or expanded command too long for the buffers counts as no association, never as a cut one.
bool FindAssociatedProgram(const char* extension, char (&program)[kSettingsTextBytes])
{
    char text[kSettingsTextBytes] = "";
    CRegExt extensionKey;
    if (extensionKey.Open(HKEY_CLASSES_ROOT, extension, kClassesReadAccess) != 0) return false;
    if (!extensionKey.GetString(text, "", sizeof text)) return false;
    size_t classLength = std::strlen(text);
    if (classLength + sizeof kOpenCommand > sizeof text) return false;
    std::memcpy(text + classLength, kOpenCommand, sizeof kOpenCommand);

    CRegExt commandKey;
    if (commandKey.Open(HKEY_CLASSES_ROOT, text, kClassesReadAccess) != 0) return false;
    if (!commandKey.GetString(text, "", sizeof text)) return false;

    char expanded[kSettingsTextBytes] = "";
    DWORD needed = ExpandEnvironmentStringsA(text, expanded, sizeof expanded);
    if (needed == 0 || needed > sizeof expanded) return false;
    ProgramOfCommand(expanded, program, sizeof program);
    return GetFileAttributesA(program) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

BOOL CDlgCfg::InitSettings(OcrDescriptor** descriptorOut, CRegExt engineRoot, CRegExt pluginKey)
{
    if (!LoadSettings(pluginKey)) return 0;
    *descriptorOut = &m_descriptor;

    char modulePath[kPathBufferBytes] = "";
    DWORD n = GetModuleFileNameA(theApp.m_hInstance, modulePath, sizeof modulePath);
    // A name that filled the buffer may be cut: no folder rather than a wrong one.
    const char* slash = n > 0 && n < sizeof modulePath ? std::strrchr(modulePath, '\\') : nullptr;
    m_strModuleDir = slash ? CString(modulePath, static_cast<int>(slash - modulePath)) : CString();

    for (int i = 0; i < kFormatCount; ++i) {
        CString extension = FormatExtension(i);
        char program[kSettingsTextBytes] = "";
        if (FindAssociatedProgram(extension, program)) {
            // A program the user chose stays in place.
            if (m_arrSendTo.GetAt(i).IsEmpty()) m_arrSendTo.SetAt(i, program);
            m_arrAssociated.Add(program);
        } else if (extension == ".pdf" && OSVersion().CheckWin8Version()) {
            m_arrAssociated.Add(kDefaultReader);
        } else {
            m_arrAssociated.Add("");
        }
    }

    OcrDescriptor& d = m_descriptor;
    d.resolutions.RemoveAll();
    d.resolutions.Add(300);
    d.resolutions.Add(400);
    d.resolutions.Add(600);
    d.flags |= 7;
    d.option2 = 1;
    d.option3 = 1;
    d.option4 = 0;
    d.option5 = 1;
    d.option6 = 1;
    d.pagesPerDocument = m_nPageMode != 0 ? m_nPagesToFile : 0;
    d.pdfA = m_bPdfA;
    m_nFormatSel = m_nFormat;

    UpdateSummary();

    char languageKey[48];
    std::snprintf(languageKey, sizeof languageKey, "DUDERIZ11 %d\\Language", theApp.m_nEngineIndex);
    // A missing key leaves an empty language list; initialise still succeeds.
    m_regLanguage.OpenReadOnly(languageKey, engineRoot);
    return 1;
}
