// The host stand-in: loads the plug-in, supplies its context and calls the table.
#pragma once
#include "HostContract.h"
#include <cstdio>
#include <string>
#include <vector>

// The host's context: caption, icon and a message service that shows real message boxes
// and prints what it was asked, so a person or a test can see it.
class PagentaContext : public HostContext, public HostMessageService
{
public:
    PagentaContext();
    const CString& GetCaption() const override { return m_caption; }
    HICON GetIcon() const override { return m_icon; }
    HostMessageService* GetMessageService() const override { return const_cast<PagentaContext*>(this); }
    void GetMessageText(int id, char* buffer, int bufferSize) override;
    void ShowMessage(HWND owner, int id, const char* text, int reserved, const char* caption, UINT style,
                     HICON icon) override;

    CString m_caption;
    HICON m_icon;
};

// The plug-in library and its table.
class PluginModule
{
public:
    ~PluginModule();
    // Loads the library at path (empty: DUDERIZ.dll beside this program); false with a message.
    bool Load(const std::string& path);
    template <class F> F Slot(int index) const { return reinterpret_cast<F>(m_table[index]); }
    OcrTableSlot* Table() const { return m_table; }
    HMODULE Handle() const { return m_module; }
private:
    HMODULE m_module = nullptr;
    OcrTableSlot* m_table = nullptr;
};

// "HKCU\Software\X" and the like; create opens the key for writing and makes it when missing.
bool OpenKeyArgument(const std::string& text, bool create, CRegExt& key);

std::string ProgramFolder();

// What a command receives: its own arguments (after the command name) and the session.
struct HostSession
{
    PluginModule plugin;
    PagentaContext context;
    std::string pluginPath;
};

struct HostCommand
{
    typedef int (*Run)(HostSession& session, const std::vector<std::string>& args);
    HostCommand(const char* name, const char* usage, const char* help, Run run);
    const char* name;
    const char* usage;
    const char* help;
    Run run;
    HostCommand* next;
    static HostCommand* first;
};

// Looks up "--name value" in args; false when absent.
bool OptionValue(const std::vector<std::string>& args, const char* name, std::string& value);
bool HasFlag(const std::vector<std::string>& args, const char* name);
