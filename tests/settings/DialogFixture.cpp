#include "DialogFixture.h"
#include <map>

using namespace testing_support;
using namespace settings_tests;

namespace dialog_tests {

namespace {

const char kMakerKey[] = "Software\\Corvane Corp";
const char kCommonFiles[] = "Software\\Corvane Corp\\Common Files";
const char kLibraryValue[] = "BrennixPDFA Library";

HKEY CreateCommonFiles()
{
    HKEY h = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCommonFiles, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &h, nullptr));
    return h;
}

} // namespace

PdfaLibraryKey::PdfaLibraryKey() : m_backup("pdfa"), m_saved(false)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    HKEY copy = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, m_backup.Path().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy,
                        nullptr) == ERROR_SUCCESS &&
        RegCopyTreeA(key, nullptr, copy) == ERROR_SUCCESS)
        m_saved = true;
    else
        ADD_FAILURE() << "cannot save HKEY_LOCAL_MACHINE\\" << kMakerKey;
    if (copy) RegCloseKey(copy);
    RegCloseKey(key);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kMakerKey);
}

PdfaLibraryKey::~PdfaLibraryKey()
{
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kMakerKey);
    if (!m_saved) return;
    HKEY from = nullptr, to = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, m_backup.Path().c_str(), 0, KEY_READ, &from) == ERROR_SUCCESS &&
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr) ==
            ERROR_SUCCESS)
        RegCopyTreeA(from, nullptr, to);
    if (from) RegCloseKey(from);
    if (to) RegCloseKey(to);
}

void PdfaLibraryKey::Name(const std::string& path) const
{
    HKEY h = CreateCommonFiles();
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(h, kLibraryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                            static_cast<DWORD>(path.size() + 1)));
    RegCloseKey(h);
}

void PdfaLibraryKey::KeyOnly() const { RegCloseKey(CreateCommonFiles()); }

void PdfaLibraryKey::NameAsDWord() const
{
    HKEY h = CreateCommonFiles();
    DWORD one = 1;
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(h, kLibraryValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                                            sizeof one));
    RegCloseKey(h);
}

std::string StoredValues(const ScratchKey& settings)
{
    std::map<std::string, std::string> values;
    HKEY h = nullptr;
    std::string path = settings.Path() + "\\Private";
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "(no Private key)";
    for (DWORD i = 0;; ++i) {
        char name[256] = "";
        BYTE data[2048] = {};
        DWORD nameSize = sizeof name, size = sizeof data - 1, type = 0;
        if (RegEnumValueA(h, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        std::string text;
        if (type == REG_DWORD && size == sizeof(DWORD)) text = "dword:" + std::to_string(*reinterpret_cast<DWORD*>(data));
        else if (type == REG_SZ) text = "sz:" + std::string(reinterpret_cast<char*>(data));
        else text = "type" + std::to_string(type);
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
