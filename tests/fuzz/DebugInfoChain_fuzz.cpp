// The folder chain of "DebugInfo.ini" for any documents folder, company name and path buffer size:
// every folder a step towards the file, which fits its buffer; nothing at all when it does not.
// And a company name that stays inside holds no forward slash and no piece of dots only.
#include "DiagnosticsPath.h"
#include "FuzzInput.h"
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const size_t pathBytes = in.Number<uint16_t>() % 600;
    const std::string documents = in.Text();
    const std::string company = in.Rest();

    List<Text> folderTexts;
    folderTexts.push_back("stale");
    Text iniText = "stale";
    const bool made = DebugInfoIniChain(documents.c_str(), company.c_str(), pathBytes, folderTexts, iniText);
    std::vector<std::string> folders;
    for (const Text& folder : folderTexts) folders.push_back(folder.c_str());
    const std::string iniPath = iniText.c_str();
    if (made) {
        FUZZ_CHECK(iniPath.size() < pathBytes);
        FUZZ_CHECK(!folders.empty());
        FUZZ_CHECK(folders.back().size() >= 11 && folders.back().compare(folders.back().size() - 11, 11, "\\Debug_Logs") == 0);
        FUZZ_CHECK(iniPath == folders.back() + "\\DebugInfo.ini");
        std::string previous = std::string(documents.c_str());
        for (const std::string& folder : folders) {
            FUZZ_CHECK(folder.size() > previous.size() + 1);
            FUZZ_CHECK(folder.compare(0, previous.size() + 1, previous + "\\") == 0);
            const std::string piece = folder.substr(previous.size() + 1);
            FUZZ_CHECK(piece.find_first_of(" \\") == std::string::npos);
            previous = folder;
        }
    } else {
        FUZZ_CHECK(folders.empty() && iniPath.empty());
    }

    if (CompanyNameStaysInside(company.c_str())) {
        const std::string name = company.c_str();
        FUZZ_CHECK(name.find('/') == std::string::npos);
        size_t start = 0;
        while (start < name.size()) {
            size_t end = name.find_first_of(" \\", start);
            if (end == std::string::npos) end = name.size();
            if (end > start) FUZZ_CHECK(name.find_first_not_of('.', start) < end);
            start = end + 1;
        }
    }
    return 0;
}
