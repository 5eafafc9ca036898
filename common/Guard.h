// One owner for every Win32 or C resource that must be given back: a guard that cannot be copied,
// closes what it holds on every way out of its scope, and can be reset, released or moved.
#pragma once
#include <windows.h>
#include <cstdio>

template <class Policy>
class Guard
{
public:
    typedef typename Policy::Type Type;

    Guard() : m_value(Policy::Invalid()) {}
    explicit Guard(Type value) : m_value(value) {}
    ~Guard() { Reset(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard(Guard&& other) noexcept : m_value(other.Release()) {}
    Guard& operator=(Guard&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    bool Valid() const { return m_value != Policy::Invalid(); }
    explicit operator bool() const { return Valid(); }
    Type Get() const { return m_value; }
    // Closes what is held and holds value instead.
    void Reset(Type value = Policy::Invalid())
    {
        if (Valid()) Policy::Close(m_value);
        m_value = value;
    }
    // Hands what is held to the caller, who closes it.
    Type Release()
    {
        Type value = m_value;
        m_value = Policy::Invalid();
        return value;
    }
    // For the functions that return their result through a pointer; whatever was held is closed first.
    Type* Receive()
    {
        Reset();
        return &m_value;
    }

private:
    Type m_value;
};

// Kernel objects whose "none" is null: events, threads, processes, file mappings, pipes.
struct HandlePolicy
{
    typedef HANDLE Type;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { CloseHandle(h); }
};

// File handles from CreateFile, whose "none" is INVALID_HANDLE_VALUE.
struct FileHandlePolicy
{
    typedef HANDLE Type;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};

struct RegKeyPolicy
{
    typedef HKEY Type;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { RegCloseKey(h); }
};

// Never held by a global: no library is freed from a global destructor.
struct ModulePolicy
{
    typedef HMODULE Type;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { FreeLibrary(h); }
};

struct MappedViewPolicy
{
    typedef void* Type;
    static Type Invalid() { return nullptr; }
    static void Close(Type view) { UnmapViewOfFile(view); }
};

struct FindHandlePolicy
{
    typedef HANDLE Type;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { FindClose(h); }
};

struct StdFilePolicy
{
    typedef FILE* Type;
    static Type Invalid() { return nullptr; }
    static void Close(Type f) { std::fclose(f); }
};

typedef Guard<HandlePolicy> HandleGuard;
typedef Guard<FileHandlePolicy> FileHandleGuard;
typedef Guard<RegKeyPolicy> RegKeyGuard;
typedef Guard<ModulePolicy> ModuleGuard;
typedef Guard<MappedViewPolicy> MappedViewGuard;
typedef Guard<FindHandlePolicy> FindHandleGuard;
typedef Guard<StdFilePolicy> StdFileGuard;
