// apiOpenResult: when it opens nothing, when it asks the host for message 12.
#include "TestSupport.h"

using namespace testing_support;

namespace {

struct OpenResultFixture : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(plugin.Loaded());
        OcrDescriptor* descriptor = nullptr;
        // No engine: apiInit fails, but the host context is stored and the reader stays empty.
        plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, CRegExt(), CRegExt(), &host);
        file = dir.File("scan.pdf");
        WriteTextFile(file, "%PDF-1.4");
    }
    int Open(const std::string& path, BOOL open)
    {
        return plugin.Slot<PFN_apiOpenResult>(kSlotOpenResult)(CString(path.c_str()), open);
    }

    ScratchDir dir;
    PluginLibrary plugin;
    RecordingHost host;
    std::string file;
};

} // namespace

TEST_F(OpenResultFixture, NothingHappensForOpenZeroOrAMissingFile)
{
    EXPECT_EQ(1, Open(file, FALSE));
    EXPECT_EQ(1, Open(dir.File("missing.pdf"), TRUE));
    EXPECT_TRUE(host.m_textRequests.empty());
    EXPECT_TRUE(host.m_shown.empty());
}

TEST_F(OpenResultFixture, NoReaderShowsHostMessageTwelve)
{
    EXPECT_EQ(1, Open(file, TRUE));
    ASSERT_EQ(std::vector<int>{ 12 }, host.m_textRequests);
    ASSERT_EQ(1u, host.m_shown.size());
    const HostMessageCall& m = host.m_shown[0];
    EXPECT_EQ(12, m.id);
    EXPECT_EQ("host message 12", m.text);
    EXPECT_EQ(0, m.reserved);
    EXPECT_EQ("Recording Host", m.caption);
    EXPECT_EQ(0x10u, m.style);
    EXPECT_EQ(host.m_icon, m.icon);
    // The host's state is current here, so the owner is the host's main window.
    ASSERT_NE(nullptr, TestMainWindow());
    EXPECT_EQ(TestMainWindow(), m.owner);
}
