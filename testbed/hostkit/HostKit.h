// What every host of the plug-in needs, written once for the host stand-in, the tests and the
// benchmarks: the host's context object, the plug-in loader and the program's own folder.
#pragma once
#include "HostContract.h"
#include <string>
#include <vector>

namespace hostkit {

// Folder of the running program (no trailing backslash); every binary of the build lies there.
std::string ProgramFolder();

// One call of the host's message service.
struct HostMessageCall
{
    int id;
    std::string text;
    HWND owner;
    int reserved;
    std::string caption;
    UINT style;
    HICON icon;
};

// The host's context with its message service, which records every call it gets. By itself it
// answers a text request with "host message N" and shows nothing; a host overrides MessageText and
// Present to answer from its own strings and show real message boxes.
class HostContextBase : public HostContext, public HostMessageService
{
public:
    HostContextBase(const char* caption, HICON icon) : m_caption(caption), m_icon(icon) {}
    const CString& GetCaption() const override { return m_caption; }
    HICON GetIcon() const override { return m_icon; }
    HostMessageService* GetMessageService() const override { return const_cast<HostContextBase*>(this); }
    void GetMessageText(int id, char* buffer, int bufferSize) final;
    void ShowMessage(HWND owner, int id, const char* text, int reserved, const char* caption, UINT style,
                     HICON icon) final;

    CString m_caption;
    HICON m_icon;
    std::vector<int> m_textRequests;
    std::vector<HostMessageCall> m_shown;

protected:
    // buffer holds bufferSize bytes (> 0).
    virtual void MessageText(int id, char* buffer, int bufferSize);
    virtual void Present(const HostMessageCall& call) {}
};

// The plug-in library and the table its export hands out; unloaded with the object.
class PluginModule
{
public:
    PluginModule() = default;
    ~PluginModule() { Unload(); }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads path (empty: DUDERIZ.dll beside this program) and asks its export for the table;
    // false, with what went wrong in error, when either fails.
    bool Load(const std::string& path, std::string& error);
    // Frees the library now (its ExitInstance runs).
    void Unload();

    bool Loaded() const { return m_table != nullptr; }
    HMODULE Handle() const { return m_module; }
    OcrTableSlot* Table() const { return m_table; }
    template <class F> F Slot(int index) const { return reinterpret_cast<F>(m_table[index]); }

private:
    HMODULE m_module = nullptr;
    OcrTableSlot* m_table = nullptr;
};

} // namespace hostkit
