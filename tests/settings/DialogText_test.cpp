// The configuration dialog's texts at the dpi settings people use: every control's text, measured
// in the control's own font, fits its client rectangle, so no label is cut or wrapped out of sight.
// Wine 8 takes the dpi from HKCU\Control Panel\Desktop, value LogPixels (REG_DWORD), once per
// process; HKCU\Software\Wine\Fonts\LogPixels changes nothing. So each setting gets a probe process
// of its own, and this program runs alone (RUN_SERIAL): a process started meanwhile would get the
// setting too.
#include "DialogTemplate.h"
#include "TestSupport.h"
#include "resource.h"
#include <sstream>

using namespace testing_support;
using namespace dialog_tests;

namespace {

const char kDesktopKey[] = "Control Panel\\Desktop";
const char kLogPixels[] = "LogPixels";

// The prefix's dpi setting, as it was before the test, put back at the end.
class LogPixelsSetting
{
public:
    LogPixelsSetting()
    {
        DWORD size = sizeof m_value;
        m_had = RegGetValueA(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, RRF_RT_REG_DWORD, nullptr, &m_value, &size) ==
                ERROR_SUCCESS;
    }
    ~LogPixelsSetting()
    {
        if (m_had) Set(m_value);
        else RegDeleteKeyValueA(HKEY_CURRENT_USER, kDesktopKey, kLogPixels);
    }
    LogPixelsSetting(const LogPixelsSetting&) = delete;
    LogPixelsSetting& operator=(const LogPixelsSetting&) = delete;
    static bool Set(DWORD dpi)
    {
        return RegSetKeyValueA(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, REG_DWORD, &dpi, sizeof dpi) == ERROR_SUCCESS;
    }
private:
    bool m_had = false;
    DWORD m_value = 0;
};

struct Measured
{
    int id = 0;
    std::string windowClass;
    DWORD style = 0;
    long clientWidth = 0, clientHeight = 0, textWidth = 0, textHeight = 0;
    std::string text;
};

struct ProbeRun
{
    int dpi = 0;
    int checkBox = 0; // the check box's width in pixels (SM_CXMENUCHECK)
    std::vector<Measured> controls;
    std::string output;
};

// DialogTextProbe.exe's lines: "dpi D checkbox W base X Y", then one "control ..." per text.
ProbeRun RunProbe(const std::string& module)
{
    ProbeRun run;
    ProcessResult r = RunProcess(Quote(BinDir() + "\\DialogTextProbe.exe") + " " + Quote(module));
    run.output = r.output;
    EXPECT_EQ(0u, r.exitCode) << r.output;
    for (const std::string& line : OutputLines(r.output)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "dpi") {
            in >> run.dpi >> word >> run.checkBox;
        } else if (word == "control") {
            Measured m;
            std::string styleText, size;
            char x;
            in >> m.id >> m.windowClass >> word >> styleText >> word >> m.clientWidth >> x >> m.clientHeight >> word >>
                m.textWidth >> x >> m.textHeight >> word >> word;
            m.style = std::stoul(styleText, nullptr, 16);
            std::getline(in, m.text);
            size_t open = m.text.find('"'), close = m.text.rfind('"');
            m.text = open != std::string::npos && close > open ? m.text.substr(open + 1, close - open - 1) : m.text;
            run.controls.push_back(m);
        }
    }
    return run;
}

// The room a control's text has: a check box or radio button draws its box and a gap before the
// text (the gap taken as half a box, about what Windows and Wine leave); a push button its edges.
long TextRoom(const Measured& m, int checkBox)
{
    if (_stricmp(m.windowClass.c_str(), "Button") != 0) return m.clientWidth;
    DWORD kind = m.style & BS_TYPEMASK;
    if (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX || kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON)
        return m.clientWidth - checkBox - checkBox / 2;
    return m.clientWidth - 2 * GetSystemMetrics(SM_CXEDGE);
}

::testing::AssertionResult Whole(const Measured& m, int checkBox)
{
    long room = TextRoom(m, checkBox);
    if (m.textWidth <= room && m.textHeight <= m.clientHeight) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << m.windowClass << " " << m.id << " \"" << m.text << "\": its text takes "
                                         << m.textWidth << " x " << m.textHeight << " px, the control has " << room
                                         << " x " << m.clientHeight << " px for it (client " << m.clientWidth << " x "
                                         << m.clientHeight << ")";
}

// dpi: 100 %, 125 %, 150 % and 200 % of the classic 96.
const int kDpiSettings[] = { 96, 120, 144, 192 };
// The template in the resource module, and the plug-in's own copy for a missing module.
const char* const kModules[] = { "DudeRiz11Res.dll", "DUDERIZ.dll" };

TEST(ConfigDialogText, EveryTextIsWholeAtFourDpiSettings)
{
    LogPixelsSetting setting;
    for (const char* module : kModules) {
        const std::string path = BinDir() + "\\" + module;
        DialogTemplate t = ReadDialogTemplate(path, IDD_CONFIG);
        ASSERT_TRUE(t.found) << "no template 7000 in " << module;
        std::vector<std::string> texts;
        for (const TemplateItem& item : t.items)
            if (!item.title.empty()) texts.push_back(item.title);
        for (int dpi : kDpiSettings) {
            SCOPED_TRACE(std::string(module) + " at " + std::to_string(dpi) + " dpi");
            ASSERT_TRUE(LogPixelsSetting::Set(static_cast<DWORD>(dpi)));
            ProbeRun run = RunProbe(path);
            ASSERT_EQ(dpi, run.dpi) << "the probe did not run at the dpi set:\n" << run.output;
            ASSERT_GT(run.checkBox, 0) << run.output;
            std::vector<std::string> measured;
            for (const Measured& m : run.controls) {
                EXPECT_TRUE(Whole(m, run.checkBox));
                measured.push_back(m.text);
            }
            EXPECT_EQ(texts, measured) << "every text of the template is measured, in template order";
        }
    }
}

} // namespace
