// apiOpenResult with settings in place: the configured reader gets the quoted path, or the host
// shows message 12 when the reader cannot be used.
#include "TestSupport.h"
#include "SettingsSchema.h"
#include "Guard.h"

using namespace testing_support;

namespace {

struct ReaderFixture : public ::testing::Test
{
    ReaderFixture() : engineRoot("engine"), pluginKey("settings") {}

    // apiInit with the engine stand-in and the given settings values for format 0.
    void Init(const std::string& programForTxt)
    {
        engineRoot.SetString("DUDERIZ11 1", "Exe RegPath", BinDir());
        pluginKey.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, 0);
        // A program stored for the format wins over any associated one.
        pluginKey.SetString(kPrivateKeyName, settings_schema::kProgram[0].name, programForTxt);
        ASSERT_TRUE(plugin.Loaded());
        OcrDescriptor* descriptor = nullptr;
        ASSERT_EQ(1, plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot.Key(), pluginKey.Key(), &host));
        record = dir.File("reader-calls.txt");
        SetEnvironmentVariableA("READER_RECORD", record.c_str());
    }
    int Open(const std::string& path)
    {
        return plugin.Slot<PFN_apiOpenResult>(kSlotOpenResult)(CString(path.c_str()), TRUE);
    }

    ScratchKey engineRoot;
    ScratchKey pluginKey;
    ScratchDir dir;
    PluginLibrary plugin;
    RecordingHost host;
    std::string record;
};

} // namespace

TEST_F(ReaderFixture, ReaderGetsTheQuotedPath)
{
    Init(BinDir() + "\\RecordingReader.exe");
    std::string file = dir.File("scan 1.txt");
    WriteTextFile(file, "text");
    EXPECT_EQ(1, Open(file));
    ASSERT_TRUE(WaitFor([&] { return FileExists(record) && !ReadTextFile(record).empty(); }, 20000))
        << "the reader was not started";
    std::string line = ReadTextFile(record);
    EXPECT_NE(std::string::npos, line.find(" \"" + file + "\"")) << line;
    EXPECT_TRUE(host.m_shown.empty());
}

TEST_F(ReaderFixture, MissingReaderProgramShowsMessageTwelve)
{
    Init(dir.File("no-such-reader.exe"));
    std::string file = dir.File("scan.txt");
    WriteTextFile(file, "text");
    EXPECT_EQ(1, Open(file));
    ASSERT_EQ(1u, host.m_shown.size());
    EXPECT_EQ(12, host.m_shown[0].id);
    EXPECT_EQ(0x10u, host.m_shown[0].style);
    EXPECT_EQ(TestMainWindow(), host.m_shown[0].owner);
    Sleep(300);
    EXPECT_FALSE(FileExists(record));
}

TEST_F(ReaderFixture, PathTooLongToQuoteIsNeverLaunchedCut)
{
    Init(BinDir() + "\\RecordingReader.exe");
    // 298 characters: with its quotes and NUL one byte more than the 300-byte parameter.
    std::string folder = dir.Path();
    while (folder.size() < 298 - 12) {
        folder += "\\" + std::string(std::min<size_t>(60, 298 - 12 - folder.size() - 1), 'f');
        CreateDirectoryW((L"\\\\?\\" + std::wstring(folder.begin(), folder.end())).c_str(), nullptr);
    }
    std::string file = folder + "\\" + std::string(298 - folder.size() - 1 - 4, 'n') + ".txt";
    ASSERT_EQ(298u, file.size());
    FileHandleGuard made(CreateFileW((L"\\\\?\\" + std::wstring(file.begin(), file.end())).c_str(), GENERIC_WRITE, 0,
                                     nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(made) << GetLastError();
    made.Reset();

    EXPECT_EQ(1, Open(file));
    Sleep(500);
    EXPECT_FALSE(FileExists(record)) << ReadTextFile(record);
    // Wine's ANSI file calls refuse paths longer than MAX_PATH (seen: GetFileAttributesA fails, with
    // and without the \\?\ prefix), so there the file counts as missing and nothing is shown; a
    // system that takes long ANSI paths gets the host's message 12 instead of a cut launch.
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
        ASSERT_EQ(1u, host.m_shown.size());
        EXPECT_EQ(12, host.m_shown[0].id);
    } else {
        EXPECT_TRUE(host.m_shown.empty());
    }
}
