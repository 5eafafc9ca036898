/*
 * Drives the plug-in as a host would, writing settings to a scratch registry key and then calling
 * its init and OCR slots. Tests store settings first, then run Init, then Ocr. Both calls hand
 * back the plug-in's own result for the test to judge.
 */
#include "ConversionFixture.h"
#include "SettingsSchema.h"

using namespace testing_support;

namespace conversion_tests {

ConversionTest::ConversionTest()
{
    adaptor.ApplyHere();
    engineRoot.SetString("DUDERIZ11 1", "Exe RegPath", BinDir());
}

void ConversionTest::StoreSettings(const Settings& s)
{
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kFormat.name, static_cast<DWORD>(s.format));
    // Zero pages per document stores flag 0 with a count of 1; 2 stores flag 1 with a count of 2.
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPageSingleFile.name, s.pagesPerDoc ? 1 : 0);
    pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPagesToFile.name, static_cast<DWORD>(s.pagesPerDoc ? s.pagesPerDoc : 1));
    pluginKey.SetString(kPrivateKeyName, settings_schema::kPrimaryLanguage.name, "1,English," + std::to_string(s.language));
}

int ConversionTest::Init()
{
    OcrDescriptor* descriptor = nullptr;
    return plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot.Key(), pluginKey.Key(), &host);
}

int ConversionTest::Ocr(const std::vector<std::string>& images, const std::vector<std::string>& outputs)
{
    CStringArray i, o;
    for (const std::string& s : images) i.Add(s.c_str());
    for (const std::string& s : outputs) o.Add(s.c_str());
    return plugin.Slot<PFN_apiOcr>(kSlotOcr)(&i, &o);
}

std::vector<std::string> PageImages(const std::string& folder, int count)
{
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) paths.push_back(folder + "\\p" + std::to_string(k) + ".png");
    return paths;
}

std::string ExpectedList(const std::vector<std::string>& paths)
{
    // The last path gets its comma too, so two paths give two commas and no paths give an empty
    // string.
    std::string list;
    for (const std::string& p : paths) list += Utf8FromAnsi(p) + ",";
    return list;
}

} // namespace conversion_tests
