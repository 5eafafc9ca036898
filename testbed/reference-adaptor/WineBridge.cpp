#include "WineBridge.h"

namespace reference_engine {

namespace {

template <class F> F Entry(const char* module, const char* name)
{
    HMODULE h = GetModuleHandleA(module);
    return h ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name))) : nullptr;
}

} // namespace

WineBridge::WineBridge()
    : m_spawn(Entry<Spawn>("ntdll.dll", "__wine_unix_spawnvp")),
      m_toUnix(Entry<ToUnixName>("kernel32.dll", "wine_get_unix_file_name")),
      m_version(Entry<GetVersion>("ntdll.dll", "wine_get_version"))
{
    // Wine 8 exports the undecorated name; a build that keeps the stdcall decoration has this one.
    if (!m_spawn) m_spawn = Entry<Spawn>("ntdll.dll", "___wine_unix_spawnvp@8");
}

const char* WineBridge::Version() const { return m_version ? m_version() : ""; }

bool WineBridge::ToUnix(const std::wstring& windowsPath, std::string& unixPath) const
{
    if (!m_toUnix || windowsPath.empty()) return false;
    char* name = m_toUnix(windowsPath.c_str());
    if (!name) return false;
    unixPath = name;
    HeapFree(GetProcessHeap(), 0, name);
    return !unixPath.empty();
}

DWORD WineBridge::Run(const std::vector<std::string>& argv) const
{
    if (!m_spawn || argv.empty()) return kSpawnProgramMissing;
    std::vector<char*> pointers;
    for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    return static_cast<DWORD>(m_spawn(pointers.data(), 1));
}

} // namespace reference_engine
