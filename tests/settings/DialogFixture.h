// The configuration dialog's tests: apiInit with scratch keys, the PDF/A library key, the
// languages of the engine key, and one opening of the dialog driven by a watcher.
#pragma once
#include "ConfigDialogWatcher.h"
#include "SettingsFixtures.h"
#include <memory>

namespace dialog_tests {

// Every value below "Private", as "name=type:text" lines in name order.
std::string StoredValues(const testing_support::ScratchKey& settings);

class DialogTest : public settings_tests::InitFixture
{
protected:
    DialogTest();
    // The test build of the plug-in from bin, or a copy in a folder of the test's own (with the
    // resource module unless told otherwise).
    void LoadPlugin(const std::string& folder = "", bool withResourceModule = true);
    // Loads the plug-in when not yet loaded and runs apiInit; false when it fails.
    bool Initialise();
    // One opening: script runs on the watcher's thread while apiConfig runs here.
    void Open(const DialogSession::Script& script);
    settings_tests::Members Memory() const { return settings_tests::Probe(*plugin).Read(); }
    // The engine key's language values "1", "2", ... (an empty text is stored as an empty value).
    void StoreLanguages(const std::vector<std::string>& values) const;
    // A copy of the result reader as folder\name.
    std::string Program(const std::string& folder, const std::string& name) const;

    testing_support::PdfaLibraryKey pdfa;
    std::unique_ptr<testing_support::PluginLibrary> plugin;
    std::string pdfaLibraryFile; // an existing file for the PDF/A library value
};

} // namespace dialog_tests
