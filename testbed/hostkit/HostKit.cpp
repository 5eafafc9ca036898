/*
 * Implements the pieces a host needs around the plug-in: finding its own folder, answering and
 * recording message calls, and loading the library with its table. Message calls are recorded
 * first and then passed to the overridable MessageText and Present. PluginModule::Load must
 * succeed before the table is used, and Unload makes it invalid.
 */
#include "HostKit.h"
#include <cstdio>
#include <cstring>

namespace hostkit {

std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A return value equal to the buffer size means the path was cut off; an empty folder is
    // returned rather than a wrong one.
    if (n == 0 || n >= sizeof path) return std::string();
    char* slash = std::strrchr(path, '\\');
    if (slash) *slash = '\0';
    return path;
}

void HostContextBase::GetMessageText(int id, char* buffer, int bufferSize)
{
    m_textRequests.push_back(id);
    if (buffer && bufferSize > 0) MessageText(id, buffer, bufferSize);
}

void HostContextBase::MessageText(int id, char* buffer, int bufferSize)
{
    std::snprintf(buffer, static_cast<size_t>(bufferSize), "host message %d", id);
}

void HostContextBase::ShowMessage(HWND owner, int id, const char* text, int reserved, const char* caption, UINT style,
                                  HICON icon)
{
    m_shown.push_back({ id, text ? text : "", owner, reserved, caption ? caption : "", style, icon });
    Present(m_shown.back());
}

bool PluginModule::Load(const std::string& path, std::string& error)
{
    // Dropping the previous library first lets one object load several plug-ins in turn.
    Unload();
    std::string file = path.empty() ? ProgramFolder() + "\\DUDERIZ.dll" : path;
    m_module = LoadLibraryA(file.c_str());
    if (!m_module) {
        error = "cannot load the plug-in " + file + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    auto entry = reinterpret_cast<PFN_OcrInterfaceEntry>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "OcrInterfaceEntry")));
    if (!entry) {
        error = file + " does not export OcrInterfaceEntry";
        // The library stays loaded here while the table is null, so Loaded() is false; the next
        // Load or the destructor frees it.
        return false;
    }
    m_table = entry();
    if (!m_table) error = file + ": OcrInterfaceEntry returned no table";
    return m_table != nullptr;
}

void PluginModule::Unload()
{
    if (m_module) FreeLibrary(m_module);
    m_module = nullptr;
    // The table came from the library just freed, so it must not outlast it. Calling Unload again
    // does nothing.
    m_table = nullptr;
}

} // namespace hostkit
