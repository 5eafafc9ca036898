// The conversion tests' host: this program loads the plug-in, registers the engine stand-in from
// bin below a scratch engine root, stores settings below a scratch plug-in key, names a journal
// and a control file to the adaptor stand-in (loaded beside this program), and runs apiOcr.
#pragma once
#include "AdaptorJournal.h"
#include "TestSupport.h"
#include <string>
#include <vector>

namespace conversion_tests {

// The settings that the conversion reads, as "Private" values.
struct Settings
{
    int format = 0;       // 0 text, 1 PDF, 2 RTF, 3 Excel
    int pagesPerDoc = 0;  // 0: one document of all pages
    int language = 0;     // the engine code stored in "Primary Language"
};

class ConversionTest : public testing::Test
{
protected:
    ConversionTest();

    void StoreSettings(const Settings& s);
    // apiInit with the scratch keys; the engine key names bin unless told otherwise.
    int Init();
    int Ocr(const std::vector<std::string>& images, const std::vector<std::string>& outputs);
    std::vector<testing_support::AdaptorCall> Documents() const { return adaptor.Calls("multi"); }

    testing_support::ScratchDir dir;
    testing_support::ScratchKey engineRoot{ "engines" };
    testing_support::ScratchKey pluginKey{ "plugin" };
    testing_support::AdaptorSetup adaptor{ dir.Path() };
    testing_support::RecordingHost host;
    testing_support::PluginLibrary plugin;
};

// Paths p0.png, p1.png, ... in folder.
std::vector<std::string> PageImages(const std::string& folder, int count);
// The list the adaptor must receive: each path followed by a comma, in UTF-8.
std::string ExpectedList(const std::vector<std::string>& paths);

} // namespace conversion_tests
