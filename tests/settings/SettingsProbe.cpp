// Test-only exports of DUDERIZ_SettingsProbe.dll, a test build of the plug-in from the same sources:
// they list and set the settings object's members and run its save and summary, which the shipped
// plug-in reaches only from the configuration dialog. The shipped DUDERIZ.dll has none of them.
#include "DudeRIZApp.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A line "name=value"; a line break in a value is written as \n so that every member is one line.
void AddLine(std::string& out, const std::string& name, const char* value)
{
    out += name;
    out += '=';
    for (const char* p = value; *p; ++p) {
        if (*p == '\n') out += "\\n";
        else out += *p;
    }
    out += '\n';
}

void AddLine(std::string& out, const std::string& name, int value) { AddLine(out, name, std::to_string(value).c_str()); }

void AddArray(std::string& out, const char* name, const CStringArray& array)
{
    AddLine(out, std::string(name) + ".count", static_cast<int>(array.GetSize()));
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        AddLine(out, std::string(name) + "[" + std::to_string(i) + "]", array.GetAt(i));
}

// "m_arrSendTo[2]" -> 2 when name starts with array and "[N]" follows; -1 otherwise.
int ArrayIndex(const char* name, const char* array)
{
    size_t n = std::strlen(array);
    if (std::strncmp(name, array, n) != 0 || name[n] != '[') return -1;
    char* end = nullptr;
    long i = std::strtol(name + n + 1, &end, 10);
    return end && end[0] == ']' && end[1] == '\0' && i >= 0 ? static_cast<int>(i) : -1;
}

} // namespace

// Every member as "name=value" lines into buffer (bounded by size, always terminated when size > 0);
// returns the length of the whole listing.
extern "C" int SettingsProbeDescribe(char* buffer, int size)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CDlgCfg& c = theApp.m_dlgCfg;
    std::string out;
    AddLine(out, "m_nFormat", c.m_nFormat);
    AddArray(out, "m_arrSendTo", c.m_arrSendTo);
    AddLine(out, "m_strSendTo", c.m_strSendTo);
    AddLine(out, "m_strLanguage", c.m_strLanguage);
    AddLine(out, "m_nPagesToFile", c.m_nPagesToFile);
    AddLine(out, "m_nPageMode", c.m_nPageMode);
    AddLine(out, "m_bPdfA", c.m_bPdfA);
    AddLine(out, "m_regPrivate", c.m_regPrivate.IsOpen() ? "open" : "closed");
    AddLine(out, "m_nLanguageNo", c.m_nLanguageNo);
    AddLine(out, "m_strModuleDir", c.m_strModuleDir);
    AddArray(out, "m_arrAssociated", c.m_arrAssociated);
    AddLine(out, "m_regLanguage", c.m_regLanguage.IsOpen() ? "open" : "closed");
    // The language key's first value shows which engine key's list is open.
    char first[300] = "";
    AddLine(out, "m_regLanguage.1", c.m_regLanguage.GetString(first, "1", sizeof first) ? first : "(none)");
    AddLine(out, "m_nFormatSel", c.m_nFormatSel);
    AddLine(out, "theApp.m_nPagesPerDoc", theApp.m_nPagesPerDoc);
    AddLine(out, "theApp.m_nLanguage", theApp.m_nLanguage);
    AddLine(out, "theApp.m_nEngineIndex", theApp.m_nEngineIndex);
    if (buffer && size > 0) {
        size_t n = out.size() < static_cast<size_t>(size) ? out.size() : static_cast<size_t>(size) - 1;
        std::memcpy(buffer, out.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(out.size());
}

// Sets one member from text ("m_nFormat", "m_arrSendTo[1]", "theApp.m_nLanguage"...); 1 when known.
extern "C" int SettingsProbeSet(const char* name, const char* value)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CDlgCfg& c = theApp.m_dlgCfg;
    int number = std::atoi(value);
    int index = ArrayIndex(name, "m_arrSendTo");
    if (index >= 0) {
        if (index >= c.m_arrSendTo.GetSize()) return 0;
        c.m_arrSendTo.SetAt(index, value);
        return 1;
    }
    struct IntMember { const char* name; int* member; };
    const IntMember ints[] = {
        { "m_nFormat", &c.m_nFormat }, { "m_nPagesToFile", &c.m_nPagesToFile }, { "m_nPageMode", &c.m_nPageMode },
        { "m_bPdfA", &c.m_bPdfA }, { "m_nLanguageNo", &c.m_nLanguageNo }, { "theApp.m_nLanguage", &theApp.m_nLanguage },
        { "theApp.m_nPagesPerDoc", &theApp.m_nPagesPerDoc },
    };
    for (const IntMember& m : ints) {
        if (std::strcmp(name, m.name) == 0) {
            *m.member = number;
            return 1;
        }
    }
    if (std::strcmp(name, "m_strSendTo") == 0) c.m_strSendTo = value;
    else if (std::strcmp(name, "m_strLanguage") == 0) c.m_strLanguage = value;
    else return 0;
    return 1;
}

extern "C" void SettingsProbeSave()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    theApp.m_dlgCfg.SaveSettings();
}

extern "C" void SettingsProbeUpdateSummary()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    theApp.m_dlgCfg.UpdateSummary();
}
