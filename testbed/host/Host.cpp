/*
 * Links the commands into one list as their static objects are constructed, and gives them shared
 * helpers for reading options and opening registry keys. It also answers the plug-in's message
 * requests: the text comes from the program's string resources, and the finished call is printed
 * before its box is shown.
 */
#include "Host.h"
#include "Guard.h"
#include "HostResources.h"
#include <cstring>

// A constant initial value is in place before any constructor runs, so commands defined in other
// source files can append to the list during start-up.
HostCommand* HostCommand::first = nullptr;

HostCommand::HostCommand(const char* n, const char* u, const char* h, Run r)
    : name(n), usage(u), help(h), run(r), next(nullptr)
{
    // Keep registration order for the help text.
    HostCommand** tail = &first;
    while (*tail) tail = &(*tail)->next;
    *tail = this;
}

PagentaContext::PagentaContext() : HostContextBase("Pagenta", nullptr)
{
    m_icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_PAGENTA));
    // Without the program's own icon resource the system's standard icon is used.
    if (!m_icon) m_icon = LoadIconA(nullptr, IDI_APPLICATION);
}

void PagentaContext::MessageText(int id, char* buffer, int bufferSize)
{
    // LoadStringA returns 0 for an unknown number; number 7 then reads "Host message 7".
    if (!LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), buffer, bufferSize))
        snprintf(buffer, bufferSize, "Host message %d", id);
}

void PagentaContext::Present(const hostkit::HostMessageCall& call)
{
    std::printf("host message %d: style=0x%X owner=%s icon=%s caption=\"%s\" text=\"%s\"\n", call.id, call.style,
                call.owner ? "main window" : "none", call.icon == m_icon ? "host" : "other", call.caption.c_str(),
                call.text.c_str());
    // The box blocks until it is closed, so the line has to be out before it opens.
    std::fflush(stdout);
    MSGBOXPARAMSA params = {};
    params.cbSize = sizeof params;
    params.hwndOwner = call.owner;
    params.lpszText = call.text.c_str();
    params.lpszCaption = call.caption.c_str();
    params.dwStyle = call.style;
    MessageBoxIndirectA(&params);
}

bool OpenKeyArgument(const std::string& text, bool create, CRegExt& key)
{
    struct Root { const char* name; HKEY key; };
    static const Root roots[] = {
        { "HKCU", HKEY_CURRENT_USER }, { "HKEY_CURRENT_USER", HKEY_CURRENT_USER },
        { "HKLM", HKEY_LOCAL_MACHINE }, { "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE },
        { "HKCR", HKEY_CLASSES_ROOT }, { "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT },
    };
    // "HKCU\Software\X" splits into "HKCU" and "Software\X"; without a backslash the whole text is
    // the root name and the subkey is empty.
    size_t slash = text.find('\\');
    std::string rootName = text.substr(0, slash);
    std::string sub = slash == std::string::npos ? "" : text.substr(slash + 1);
    for (const Root& r : roots) {
        if (_stricmp(rootName.c_str(), r.name) != 0) continue;
        if (!create) return key.Open(r.key, sub.c_str(), KEY_READ) == 0;
        RegKeyGuard made;
        // This call makes missing parent keys as well. Its handle belongs to the guard, and key
        // then opens a handle of its own.
        if (RegCreateKeyExA(r.key, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, made.Receive(), nullptr) != ERROR_SUCCESS)
            return false;
        return key.Open(r.key, sub.c_str(), KEY_ALL_ACCESS) == 0;
    }
    return false;
}

// The first match wins, and value is left as it was when the name is absent or stands last, so
// callers can put a default in it beforehand.
bool OptionValue(const std::vector<std::string>& args, const char* name, std::string& value)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) { value = args[i + 1]; return true; }
    return false;
}

bool HasFlag(const std::vector<std::string>& args, const char* name)
{
    for (const std::string& a : args)
        if (a == name) return true;
    return false;
}
