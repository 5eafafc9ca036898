/*
 * Sets up and runs one opening of the dialog for a test. Initialise loads the plug-in if needed
 * and calls apiInit; Open then calls apiConfig on the test's thread while a DialogSession drives
 * the window from its own. StoredValues takes a text snapshot of the settings, so that two moments
 * can be compared with one string comparison.
 */
#include "DialogFixture.h"
#include <map>

using namespace testing_support;
using namespace settings_tests;

namespace dialog_tests {

std::string StoredValues(const ScratchKey& settings)
{
    std::map<std::string, std::string> values;
    HKEY h = nullptr;
    std::string path = settings.Path() + "\\Private";
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "(no Private key)";
    for (DWORD i = 0;; ++i) {
        char name[256] = "";
        BYTE data[2048] = {};
        // One byte of the zeroed buffer is held back, so a string stored without its terminator
        // still ends inside it. The sizes are set anew on each round because the call overwrites
        // them.
        DWORD nameSize = sizeof name, size = sizeof data - 1, type = 0;
        if (RegEnumValueA(h, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        std::string text;
        if (type == REG_DWORD && size == sizeof(DWORD)) text = "dword:" + std::to_string(*reinterpret_cast<DWORD*>(data));
        else if (type == REG_SZ) text = "sz:" + std::string(reinterpret_cast<char*>(data));
        else text = "type" + std::to_string(type);
        // The map sorts by name, so the text does not depend on the order in which the registry
        // lists the values.
        values[name] = text;
    }
    RegCloseKey(h);
    std::string out;
    for (const auto& v : values) out += v.first + "=" + v.second + "\n";
    return out;
}

DialogTest::DialogTest()
{
    pdfaLibraryFile = dir.File("BrennixPDFA.dll");
    WriteTextFile(pdfaLibraryFile, "library");
}

void DialogTest::LoadPlugin(const std::string& folder, bool withResourceModule)
{
    if (folder.empty()) {
        plugin.reset(new PluginLibrary(ProbePath()));
        return;
    }
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFromBin(kProbePlugin, folder);
    if (withResourceModule) CopyFromBin("DudeRiz11Res.dll", folder);
    plugin.reset(new PluginLibrary(folder + "\\" + kProbePlugin));
}

bool DialogTest::Initialise()
{
    if (!plugin) LoadPlugin();
    if (!plugin->Loaded()) return false;
    return Init(*plugin) == 1;
}

void DialogTest::Open(const DialogSession::Script& script)
{
    // The watcher has to be running before apiConfig is called, because that call returns after
    // the dialog has closed. Finish then joins it, so the script may fill the test's local
    // variables by reference.
    DialogSession session(WindowOwner{}, script);
    EXPECT_EQ(1, plugin->Slot<PFN_apiInt>(kSlotConfig)());
    EXPECT_TRUE(session.Finish()) << "the dialog was not driven";
}

void DialogTest::StoreLanguages(const std::vector<std::string>& values) const
{
    for (size_t i = 0; i < values.size(); ++i)
        engine.Scratch().SetString("DUDERIZ11 1\\Language", std::to_string(i + 1).c_str(), values[i]);
}

std::string DialogTest::Program(const std::string& folder, const std::string& name) const
{
    return PlaceReader(folder, name);
}

} // namespace dialog_tests
