/*
 * Wraps one registry handle and remembers the access it was opened with, so that a copy can be
 * reopened with the same rights. The calls that open or create a key drop the held one first, so a
 * failure leaves the object empty. Reading or writing a value on an empty object returns 0.
 */
#include "TavoCommonLib.h"
#include <cstring>
#include <cstdlib>

namespace {

HKEY Reopen(HKEY key, REGSAM access)
{
    if (!key) return nullptr;
    HKEY copy = nullptr;
    // With a null subkey name this yields a second handle to the same key, which the copy can
    // close on its own.
    if (RegOpenKeyExA(key, nullptr, 0, access, &copy) != ERROR_SUCCESS) return nullptr;
    return copy;
}

} // namespace

CRegExt::CRegExt() : m_hKey(nullptr), m_access(0) {}

CRegExt::CRegExt(const CRegExt& other) : m_hKey(Reopen(other.m_hKey, other.m_access)), m_access(other.m_access) {}

CRegExt& CRegExt::operator=(const CRegExt& other)
{
    if (this != &other) {
        HKEY copy = Reopen(other.m_hKey, other.m_access);
        Close();
        m_hKey = copy;
        m_access = other.m_access;
    }
    return *this;
}

CRegExt::~CRegExt() { Close(); }

long CRegExt::Open(HKEY root, const char* subKey, REGSAM access)
{
    Close();
    HKEY key = nullptr;
    long err = RegOpenKeyExA(root, subKey, 0, access, &key);
    if (err == ERROR_SUCCESS) {
        m_hKey = key;
        m_access = access;
    }
    return err;
}

int CRegExt::OpenReadOnly(const char* subKey, CRegExt parent)
{
    // parent is a copy with its own handle, so an object may be passed as its own parent and still
    // be closed here.
    Close();
    if (!parent.m_hKey) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent.m_hKey, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    m_hKey = key;
    m_access = KEY_READ;
    return 1;
}

int CRegExt::CreateKey(const char* subKey, CRegExt parent, REGSAM access)
{
    Close();
    if (!parent.m_hKey) return 0;
    HKEY key = nullptr;
    if (RegCreateKeyExA(parent.m_hKey, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 0;
    m_hKey = key;
    m_access = access;
    return 1;
}

int CRegExt::Close()
{
    if (!m_hKey) return 0;
    LONG err = RegCloseKey(m_hKey);
    // Cleared even when closing failed, so the destructor does not close the handle again.
    m_hKey = nullptr;
    return err == ERROR_SUCCESS;
}

int CRegExt::GetString(char* buffer, const char* valueName, DWORD bufferSize)
{
    if (!m_hKey || !buffer || bufferSize == 0) return 0;
    DWORD type = 0, size = 0;
    // Without a buffer this call reports only the type and the size to allocate.
    if (RegQueryValueExA(m_hKey, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return 0;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return 0;
    // Room for a terminator that the stored data may lack.
    if (size == 0xFFFFFFFFu) return 0;
    char* data = static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
    if (!data) return 0;
    DWORD got = size;
    int ok = 0;
    // A value that grew since the size was asked fails here and gives 0.
    if (RegQueryValueExA(m_hKey, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &got) == ERROR_SUCCESS &&
        got <= size) {
        // The text ends at the first NUL or at the end of the data: "abc" stored without a NUL has
        // length 3 and needs a buffer of 4.
        size_t length = strnlen(data, got);
        if (length + 1 <= bufferSize) {
            std::memcpy(buffer, data, length);
            buffer[length] = '\0';
            ok = 1;
        }
    }
    std::free(data);
    return ok;
}

int CRegExt::GetDWord(unsigned long& value, const char* valueName)
{
    DWORD type = 0, data = 0, size = sizeof data;
    // A value longer than 4 bytes makes the query fail; the size test rejects a shorter one.
    if (m_hKey && RegQueryValueExA(m_hKey, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof data) {
        value = data;
        return 1;
    }
    value = 0;
    return 0;
}

int CRegExt::GetDWord(unsigned long& value, unsigned long defaultValue, const char* valueName)
{
    if (GetDWord(value, valueName)) return 1;
    // The failed read has set value to 0, so the default must be written after it.
    value = defaultValue;
    return 0;
}

int CRegExt::SetString(const char* value, const char* valueName)
{
    if (!m_hKey || !value) return 0;
    return RegSetValueExA(m_hKey, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
}

int CRegExt::SetDWord(unsigned long value, const char* valueName)
{
    if (!m_hKey) return 0;
    DWORD data = value;
    return RegSetValueExA(m_hKey, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS;
}
