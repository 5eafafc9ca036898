// The "please wait" window as a person sees it while the adaptor works: found by its title from a
// watcher thread, its text read every few milliseconds. The stand-in sleeps per document.
#include "ConversionFixture.h"
#include "ProgressWatcher.h"
#include "resource.h"

using namespace testing_support;
using namespace conversion_tests;

namespace {

// The texts must run "please wait", then one to five dots and round again; base is string 15.
testing::AssertionResult FollowsTheDotCycle(const std::vector<std::string>& texts, const std::string& base,
                                            size_t firstDots)
{
    if (texts.empty()) return testing::AssertionFailure() << "no text seen";
    if (texts[0] != base) return testing::AssertionFailure() << "first text \"" << texts[0] << "\"";
    for (size_t k = 1; k < texts.size(); ++k) {
        std::string expected = base + std::string((firstDots - 1 + k - 1) % 5 + 1, '.');
        if (texts[k] != expected)
            return testing::AssertionFailure() << "text " << k << " is \"" << texts[k] << "\", expected \"" << expected << "\"";
    }
    return testing::AssertionSuccess();
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string s;
    for (const std::string& t : texts) s += "[" + t + "]";
    return s;
}

class ProgressWindow : public ConversionTest
{
protected:
    void SetUp() override
    {
        StoreSettings({ 0, 0, 0 });
        ASSERT_EQ(1, Init());
    }
    // One document while the stand-in sleeps sleepMs; the windows the watcher saw.
    std::vector<ProgressSight> Convert(int sleepMs, std::function<void(HWND)> action = nullptr, size_t actAt = 0)
    {
        adaptor.SetControl("doc_sleep_ms=" + std::to_string(sleepMs) + "\nwrite_output=0\n");
        ProgressWatcher watcher(std::move(action), actAt);
        EXPECT_EQ(1, Ocr(PageImages(dir.Path(), 1), { dir.File("doc.") }));
        // apiOcr waits for the thread, which destroys its window first.
        EXPECT_EQ(nullptr, FindProgressWindow());
        return watcher.Stop();
    }
};

} // namespace

TEST_F(ProgressWindow, ShowsPleaseWaitThenOneToFiveDotsAndRoundAgain)
{
    // Ticks at 500 ms to 3500 ms: the sixth dot text is one dot again.
    std::vector<ProgressSight> sights = Convert(3750);
    ASSERT_EQ(1u, sights.size());
    const std::vector<std::string>& texts = sights[0].texts;
    EXPECT_TRUE(FollowsTheDotCycle(texts, "please wait", 1)) << Joined(texts);
    EXPECT_GE(texts.size(), 7u) << Joined(texts);
    EXPECT_TRUE(sights[0].gone);
}

TEST_F(ProgressWindow, IsATitledWindowOfItsOwnThreadWithoutButtonsOrCloseBox)
{
    // Shorter than one tick: the text never gets its dots.
    std::vector<ProgressSight> sights = Convert(150);
    ASSERT_EQ(1u, sights.size());
    const ProgressSight& s = sights[0];
    EXPECT_EQ((std::vector<std::string>{ "please wait" }), s.texts);
    EXPECT_TRUE(s.gone);
    EXPECT_TRUE(s.hasTextControl);
    EXPECT_EQ((std::vector<std::string>{ "Static" }), s.childClasses);
    EXPECT_EQ(WS_CAPTION, s.style & WS_CAPTION);
    EXPECT_EQ(0, s.style & WS_SYSMENU) << "a system menu brings a close box";
    EXPECT_EQ(0, s.style & WS_CHILD);
    EXPECT_EQ(nullptr, s.owner);
    EXPECT_NE(GetCurrentThreadId(), s.threadId);
    // Centred on the work area.
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR((work.left + work.right) / 2, (s.rect.left + s.rect.right) / 2, 1);
    EXPECT_NEAR((work.top + work.bottom) / 2, (s.rect.top + s.rect.bottom) / 2, 1);
}

TEST_F(ProgressWindow, ContinuesTheDotsInTheNextConversion)
{
    std::vector<ProgressSight> first = Convert(1250);
    std::vector<ProgressSight> second = Convert(1250);
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(1u, second.size());
    ASSERT_GE(first[0].texts.size(), 2u) << Joined(first[0].texts);
    EXPECT_TRUE(FollowsTheDotCycle(first[0].texts, "please wait", 1)) << Joined(first[0].texts);
    // The tick counter lives as long as the module: the next window starts where this one stopped.
    size_t next = TrailingDots(first[0].texts.back()) % 5 + 1;
    ASSERT_GE(second[0].texts.size(), 2u) << Joined(second[0].texts);
    EXPECT_TRUE(FollowsTheDotCycle(second[0].texts, "please wait", next)) << Joined(second[0].texts);
}

TEST_F(ProgressWindow, StaysOpenThroughEnterEscapeOkCancelAndClose)
{
    auto press = [](HWND h) {
        for (WPARAM key : { VK_RETURN, VK_ESCAPE }) {
            PostMessageA(h, WM_KEYDOWN, key, 1);
            PostMessageA(h, WM_CHAR, key, 1);
            PostMessageA(h, WM_KEYUP, key, 0xC0000001);
        }
        PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        PostMessageA(h, WM_CLOSE, 0, 0);
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    // Act at the first dot; a timer tick comes only after the posted messages were handled.
    std::vector<ProgressSight> sights = Convert(2600, press, 2);
    ASSERT_EQ(1u, sights.size());
    const ProgressSight& s = sights[0];
    ASSERT_EQ(2u, s.textsAtAction) << Joined(s.texts);
    EXPECT_GT(s.texts.size(), s.textsAtAction) << "no tick seen in a visible window after the keys: " << Joined(s.texts);
    EXPECT_TRUE(FollowsTheDotCycle(s.texts, "please wait", 1)) << Joined(s.texts);
}

TEST(ProgressWindowResources, TakesItsTextsFromThePluginsResourceModule)
{
    // The plug-in beside a resource module whose string 15 is "alt wait".
    ScratchDir pluginDir("plugin");
    CopyFromBin("DUDERIZ.dll", pluginDir.Path());
    CopyFromBin("DudeRiz11ResAlt.dll", pluginDir.Path(), "DudeRiz11Res.dll");
    ScratchDir dir;
    ScratchKey engineRoot("engines"), pluginKey("plugin");
    engineRoot.SetString("DUDERIZ11 1", "Exe RegPath", BinDir());
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    adaptor.SetControl("doc_sleep_ms=800\nwrite_output=0\n");
    RecordingHost host;
    {
        PluginLibrary plugin(pluginDir.File("DUDERIZ.dll"));
        ASSERT_TRUE(plugin.Loaded());
        OcrDescriptor* descriptor = nullptr;
        ASSERT_EQ(1, plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot.Key(), pluginKey.Key(), &host));
        CStringArray images, outputs;
        images.Add(dir.File("p.png").c_str());
        outputs.Add(dir.File("doc.").c_str());
        ProgressWatcher watcher;
        EXPECT_EQ(1, plugin.Slot<PFN_apiOcr>(kSlotOcr)(&images, &outputs));
        std::vector<ProgressSight> sights = watcher.Stop();
        ASSERT_EQ(1u, sights.size());
        // Opening text and ticks alike: the thread runs in the plug-in's module state.
        EXPECT_EQ((std::vector<std::string>{ "alt wait", "alt wait." }), sights[0].texts);
    }
}
