// Helpers of the settings tests: a registered engine, a guard over HKEY_CLASSES_ROOT's format
// extensions, the test build's member listing, and apiInit with scratch keys.
#pragma once
#include "TestSupport.h"
#include "Guard.h"
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace settings_tests {

const char kProbePlugin[] = "DUDERIZ_SettingsProbe.dll";
const char* const kExtensions[] = { ".txt", ".pdf", ".rtf", ".xls" };
// The summary of each format without a program: its display name cut before the "(".
const char* const kFormatSummaries[] = { "File Format:Plain Text \n", "File Format:Portable Document Format \n",
                                         "File Format:Rich Text Format \n", "File Format:MS Excel Document\n" };
const char* const kExtensionTexts[] = { "txt", "pdf", "rtf", "xls" };

inline std::string ProbePath() { return testing_support::BinDir() + "\\" + kProbePlugin; }

// An engine root whose key "DUDERIZ11 1" names the folder holding the engine stand-in (bin).
class EngineRoot
{
public:
    EngineRoot() : m_key("engine") { m_key.SetString("DUDERIZ11 1", "Exe RegPath", testing_support::BinDir()); }
    const testing_support::ScratchKey& Scratch() const { return m_key; }
    CRegExt Key() const { return m_key.Key(); }
private:
    testing_support::ScratchKey m_key;
};

// Takes HKEY_CLASSES_ROOT's keys of the given extensions away (a copy waits below a scratch key),
// so that a test starts without associations for them, and puts them back at the end; the file
// classes made through it are deleted. Tests using it run under LOCK hkcr.
class ClassesGuard
{
public:
    explicit ClassesGuard(std::vector<std::string> extensions = { kExtensions, kExtensions + 4 })
        : m_backup("hkcr"), m_extensions(std::move(extensions))
    {
        for (const std::string& ext : m_extensions) {
            RegKeyGuard key, copy;
            if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ext.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) continue;
            std::string to = m_backup.Path() + "\\" + ext;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, to.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, copy.Receive(), nullptr) ==
                    ERROR_SUCCESS &&
                RegCopyTreeA(key.Get(), nullptr, copy.Get()) == ERROR_SUCCESS)
                m_saved.push_back(ext);
            else
                ADD_FAILURE() << "cannot save HKEY_CLASSES_ROOT\\" << ext;
            key.Reset();
            RegDeleteTreeA(HKEY_CLASSES_ROOT, ext.c_str());
        }
    }
    ~ClassesGuard()
    {
        for (const std::string& c : m_classes) RegDeleteTreeA(HKEY_CLASSES_ROOT, c.c_str());
        for (const std::string& ext : m_extensions) RegDeleteTreeA(HKEY_CLASSES_ROOT, ext.c_str());
        for (const std::string& ext : m_saved) {
            RegKeyGuard from, to;
            std::string path = m_backup.Path() + "\\" + ext;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, from.Receive()) == ERROR_SUCCESS &&
                RegCreateKeyExA(HKEY_CLASSES_ROOT, ext.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, to.Receive(), nullptr) ==
                    ERROR_SUCCESS)
                RegCopyTreeA(from.Get(), nullptr, to.Get());
        }
    }
    ClassesGuard(const ClassesGuard&) = delete;
    ClassesGuard& operator=(const ClassesGuard&) = delete;

    // A file class name of this test (the suffix tells classes of one test apart), deleted at the end.
    std::string NewClass(const std::string& suffix)
    {
        std::string name = "DudeRizTest" + std::to_string(GetCurrentProcessId()) + "." + suffix;
        m_classes.push_back(name);
        return name;
    }
    // HKEY_CLASSES_ROOT\extension with the class name as its unnamed value.
    void SetExtension(const std::string& extension, const std::string& className) const
    {
        Write(extension, className, REG_SZ);
    }
    // HKEY_CLASSES_ROOT\className\Shell\Open\Command with the command as its unnamed value.
    void SetCommand(const std::string& className, const std::string& command, DWORD type = REG_SZ) const
    {
        Write(className + "\\Shell\\Open\\Command", command, type);
    }
    // A class named after the suffix whose open command is command, associated with extension.
    void Associate(const std::string& extension, const std::string& command)
    {
        std::string cls = NewClass(extension.substr(1));
        SetExtension(extension, cls);
        SetCommand(cls, command);
    }
    static void Write(const std::string& key, const std::string& value, DWORD type)
    {
        RegKeyGuard h;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, h.Receive(), nullptr)) << key;
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(h.Get(), nullptr, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                                static_cast<DWORD>(value.size() + 1))) << key;
    }
private:
    testing_support::ScratchKey m_backup;
    std::vector<std::string> m_extensions;
    std::vector<std::string> m_saved;
    std::vector<std::string> m_classes;
};

typedef std::map<std::string, std::string> Members;

// The "name=value" lines of the test build's listing.
inline Members ParseMembers(const std::string& listing, const std::string& linePrefix = "")
{
    Members members;
    size_t pos = 0;
    while (pos < listing.size()) {
        size_t end = listing.find('\n', pos);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        if (line.compare(0, linePrefix.size(), linePrefix) != 0) continue;
        line.erase(0, linePrefix.size());
        size_t eq = line.find('=');
        if (eq != std::string::npos) members[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return members;
}

// The test build's members and its save, through its test-only exports.
class Probe
{
public:
    explicit Probe(const testing_support::PluginLibrary& plugin)
        : m_describe(Get<Describe>(plugin, "SettingsProbeDescribe")), m_set(Get<Set>(plugin, "SettingsProbeSet")),
          m_save(Get<Action>(plugin, "SettingsProbeSave")), m_summary(Get<Action>(plugin, "SettingsProbeUpdateSummary"))
    {
    }
    bool Ready() const { return m_describe && m_set && m_save && m_summary; }
    Members Read() const
    {
        int n = m_describe(nullptr, 0);
        std::string text(static_cast<size_t>(n) + 1, '\0');
        m_describe(&text[0], n + 1);
        text.resize(static_cast<size_t>(n));
        return ParseMembers(text);
    }
    void Assign(const char* name, const std::string& value) const
    {
        EXPECT_EQ(1, m_set(name, value.c_str())) << "the test build knows no member " << name;
    }
    void Save() const { m_save(); }
    void UpdateSummary() const { m_summary(); }
private:
    typedef int (*Describe)(char*, int);
    typedef int (*Set)(const char*, const char*);
    typedef void (*Action)();
    template <class F> static F Get(const testing_support::PluginLibrary& plugin, const char* name)
    {
        return plugin.Handle() ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(plugin.Handle(), name)))
                               : nullptr;
    }
    Describe m_describe;
    Set m_set;
    Action m_save;
    Action m_summary;
};

// The scratch keys and host of one initialise; the settings key is the parent of "Private".
struct InitFixture : public ::testing::Test
{
    int Init(const testing_support::PluginLibrary& plugin, CRegExt pluginKey)
    {
        descriptor = nullptr;
        return plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engine.Key(), pluginKey, &host);
    }
    int Init(const testing_support::PluginLibrary& plugin) { return Init(plugin, settings.Key()); }
    std::string Extension(const testing_support::PluginLibrary& plugin) const
    {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(1, plugin.Slot<PFN_apiGetExtension>(kSlotGetExtension)(buffer));
        size_t length = strnlen(buffer, sizeof buffer);
        if (length + 1 < sizeof buffer) {
            EXPECT_EQ('#', buffer[length + 1]) << "apiGetExtension wrote past the extension";
        }
        return std::string(buffer, length);
    }
    std::string Summary() const { return descriptor ? std::string(descriptor->name.GetString()) : "(no descriptor)"; }

    ClassesGuard classes;
    EngineRoot engine;
    testing_support::ScratchKey settings{ "settings" };
    testing_support::RecordingHost host;
    testing_support::ScratchDir dir;
    OcrDescriptor* descriptor = nullptr;
};

// A copy of the result reader, with the runtime it needs, in folder (made when missing), as fileName.
inline std::string PlaceReader(const std::string& folder, const std::string& fileName = "Reader.exe")
{
    CreateDirectoryA(folder.c_str(), nullptr);
    testing_support::CopyFromBin("RecordingReader.exe", folder, fileName);
    for (const char* dll : { "libgcc_s_dw2-1.dll", "libwinpthread-1.dll" }) testing_support::CopyFromBin(dll, folder);
    return folder + "\\" + fileName;
}

// Values of every resolution of a descriptor.
inline std::vector<DWORD> Resolutions(const OcrDescriptor& d)
{
    std::vector<DWORD> r;
    for (INT_PTR i = 0; i < d.resolutions.GetSize(); ++i) r.push_back(d.resolutions.GetAt(i));
    return r;
}

} // namespace settings_tests
