// What a Windows program under Wine needs to run a Linux program: Wine's own exports, found at
// run time (on Windows they do not exist and the adaptor reports that it is not under Wine).
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace reference_engine {

// ntdll's exit status for a program that could not be started (STATUS_OBJECT_NAME_NOT_FOUND).
const DWORD kSpawnProgramMissing = 0xC0000034;
// What ntdll reports for a program that a signal ended.
const DWORD kSpawnKilled = 255;

class WineBridge
{
public:
    // Finds the entries; Available() is false when any is missing.
    WineBridge();
    bool Available() const { return m_spawn && m_toUnix && m_version; }
    const char* Version() const;

    // The Linux path of a Windows path (its folder must exist); false when Wine cannot map it,
    // e.g. a non-ASCII name while Wine runs without a UTF-8 locale.
    bool ToUnix(const std::wstring& windowsPath, std::string& unixPath) const;

    // Runs argv[0] with the arguments, no shell between, and waits for its end: its exit status,
    // kSpawnProgramMissing or kSpawnKilled.
    DWORD Run(const std::vector<std::string>& argv) const;

private:
    // On i386 __wine_unix_spawnvp is stdcall; cdecl would leave its two arguments on the stack.
    typedef LONG(WINAPI* Spawn)(char* const* argv, int wait);
    typedef char*(CDECL* ToUnixName)(const WCHAR* dosName);
    typedef const char*(CDECL* GetVersion)();
    Spawn m_spawn;
    ToUnixName m_toUnix;
    GetVersion m_version;
};

} // namespace reference_engine
