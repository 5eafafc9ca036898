// The stored language text and a value of the engine's language list: any bytes split without
// reading or writing past them, and what the stored text's split gives is stored back to the same
// fields.
#include "FuzzInput.h"
#include "SettingsText.h"
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::string text = in.Rest();
    std::vector<char> exact(text.begin(), text.end());
    exact.push_back('\0');

    LanguageFields f = SplitLanguageSetting(exact.data());
    FUZZ_CHECK(f.hasNumber || f.number == 0);
    FUZZ_CHECK(f.hasCode || f.code == 0);
    FUZZ_CHECK(f.name.find(',') == std::string::npos);
    FUZZ_CHECK(f.name.find('\0') == std::string::npos);

    if (f.hasNumber && f.hasName && f.hasCode) {
        // As the save stores it: a text that the 260-byte load reads, the name cut when it must be.
        const std::string stored = FormatLanguageSetting(f.number, f.name.c_str(), f.code, 259).c_str();
        const std::string name = f.name.c_str();
        FUZZ_CHECK(stored.size() <= 259);
        LanguageFields again = SplitLanguageSetting(stored.c_str());
        FUZZ_CHECK(again.hasNumber && again.number == f.number);
        FUZZ_CHECK(again.hasCode && again.code == f.code);
        FUZZ_CHECK(name.compare(0, again.name.size(), again.name.c_str()) == 0);
        // A name that fits comes back whole; one that does not keeps the most that fits.
        FUZZ_CHECK(again.hasName && (again.name.size() == name.size() || stored.size() == 259));
    }

    LanguageListEntry entry = SplitLanguageListValue(exact.data());
    FUZZ_CHECK(entry.code >= 0);
    FUZZ_CHECK(entry.name.find(',') == std::string::npos);
    FUZZ_CHECK(entry.name.find('\0') == std::string::npos);
    FUZZ_CHECK(!entry.name.empty() || entry.code == 0);

    int value = 12345;
    if (!ParseDecimal(exact.data(), value)) FUZZ_CHECK(value == 12345);
    return 0;
}
