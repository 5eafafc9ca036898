// The host stand-in: loads the plug-in, supplies its context and calls the table.
#pragma once
#include "HostKit.h"
#include <cstdio>
#include <string>
#include <vector>

// The host's context: caption, icon and a message service that shows real message boxes
// and prints what it was asked, so a person or a test can see it.
class PagentaContext : public hostkit::HostContextBase
{
public:
    PagentaContext();
protected:
    void MessageText(int id, char* buffer, int bufferSize) override;
    void Present(const hostkit::HostMessageCall& call) override;
};

// "HKCU\Software\X" and the like; create opens the key for writing and makes it when missing.
bool OpenKeyArgument(const std::string& text, bool create, CRegExt& key);

using hostkit::ProgramFolder;

// What a command receives: its own arguments (after the command name) and the session.
struct HostSession
{
    hostkit::PluginModule plugin;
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

// Exit statuses of every command; kExitStatusTable lists them for --help.
const int kExitDone = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;
const int kExitOutputFolder = 3;
extern const char kExitStatusTable[];
// What to do when apiInit finds no engine below the root.
extern const char kNoEngineHint[];

// The keys that ocr and config use unless told otherwise.
extern const char kDefaultEngineRoot[];
extern const char kDefaultPluginKey[];
std::string FullPath(const std::string& path);
// Registers the engine key "DUDERIZ11 1" below engineRoot (made when missing) naming folder.
bool RegisterEngineKey(const char* command, const std::string& engineRoot, const std::string& folder);

// A text with its line breaks shown as \n, in double quotes.
std::string Shown(const char* text);
void PrintDescriptor(const OcrDescriptor& d);
// The values below "Private" as stored; a missing one means the plug-in took its default.
void PrintStoredSettings(CRegExt& pluginKey, const std::string& keyText);
// A test build of the plug-in lists the settings object's members; the shipped one cannot.
void PrintSettingsObject(const HostSession& s);
