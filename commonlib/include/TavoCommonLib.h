// The maker's common library: a registry key object and a system version query.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#ifdef TAVO_BUILDING
#define TAVO_API __declspec(dllexport)
#else
#define TAVO_API __declspec(dllimport)
#endif

// One open registry key, or none. Copies reopen the same key and own their own handle.
class TAVO_API CRegExt
{
public:
    CRegExt();
    CRegExt(const CRegExt& other);
    CRegExt& operator=(const CRegExt& other);
    virtual ~CRegExt();

    // Opens root\subKey; returns the Win32 error (0 on success). The object lets go of any key first.
    virtual long Open(HKEY root, const char* subKey, REGSAM access);
    // Opens subKey (which may hold backslashes) below parent's key for reading; 1/0.
    int OpenReadOnly(const char* subKey, CRegExt parent);
    // Opens subKey below parent's key, creating it when missing; 1/0.
    int CreateKey(const char* subKey, CRegExt parent, REGSAM access);
    int Close();

    HKEY GetHandle() const { return m_hKey; }
    bool IsOpen() const { return m_hKey != nullptr; }

    // Reads a string value (REG_SZ or REG_EXPAND_SZ, unexpanded) into buffer. 1 when the text
    // and its NUL fit in bufferSize bytes; else 0 and the buffer is left as it was.
    int GetString(char* buffer, const char* valueName, DWORD bufferSize);
    // 1 for a 4-byte REG_DWORD; else 0 and value is set to 0.
    int GetDWord(unsigned long& value, const char* valueName);
    // value holds the stored number, or defaultValue when there is none; 1/0 as above.
    int GetDWord(unsigned long& value, unsigned long defaultValue, const char* valueName);
    int SetString(const char* value, const char* valueName);
    int SetDWord(unsigned long value, const char* valueName);

private:
    HKEY m_hKey;
    REGSAM m_access;
};

class TAVO_API OSVersion
{
public:
    OSVersion();
    virtual ~OSVersion();
    // Nonzero on Windows 8 (6.2) and later, as the system reports its real version.
    int CheckWin8Version();
    DWORD Major() const { return m_major; }
    DWORD Minor() const { return m_minor; }
private:
    void Query();
    DWORD m_major;
    DWORD m_minor;
    bool m_queried;
};
