// The scan: page images in, one output base per document, converted by the plug-in (apiInit, then
// apiOcr) with the settings stored below the plug-in key.
#include "Host.h"
#include "PdfA.h"

namespace {

struct OcrArguments
{
    std::string engineRoot = kDefaultEngineRoot;
    std::string pluginKey = kDefaultPluginKey;
    bool registerEngine = false;
    std::string engineFolder = ProgramFolder();
    std::vector<std::string> images;
    std::vector<std::string> outputs;
};

bool ParseArguments(const std::vector<std::string>& args, OcrArguments& a)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool valued = arg == "--engine-root" || arg == "--plugin-key" || arg == "--engine-folder" || arg == "--out";
        if (valued && i + 1 == args.size()) {
            std::fprintf(stderr, "ocr: %s needs a value\n", arg.c_str());
            return false;
        }
        if (arg == "--engine-root") a.engineRoot = args[++i];
        else if (arg == "--plugin-key") a.pluginKey = args[++i];
        else if (arg == "--engine-folder") a.engineFolder = args[++i];
        else if (arg == "--register-engine") a.registerEngine = true;
        else if (arg == "--out") {
            // The host hands the path up to and including the dot before the extension.
            std::string base = FullPath(args[++i]);
            if (base.empty() || base.back() != '.') base += '.';
            a.outputs.push_back(base);
        } else if (arg.compare(0, 2, "--") == 0) {
            std::fprintf(stderr, "ocr: unknown option %s\n", arg.c_str());
            return false;
        } else {
            a.images.push_back(FullPath(arg));
        }
    }
    return true;
}

// Lists each document's output file; false when one of them is missing (a folder of that name
// is no output).
bool ListOutputs(HostSession& s, const std::vector<std::string>& outputs)
{
    char extension[64] = "";
    s.plugin.Slot<PFN_apiGetExtension>(kSlotGetExtension)(extension);
    extension[sizeof extension - 1] = '\0';
    bool all = true;
    for (size_t i = 0; i < outputs.size(); ++i) {
        std::string file = outputs[i] + extension;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            std::printf("output %s (%lu bytes)\n", file.c_str(), data.nFileSizeLow);
        } else {
            std::printf("output %s missing\n", file.c_str());
            std::fprintf(stderr, "ocr: document %u has no output file %s\n", static_cast<unsigned>(i + 1), file.c_str());
            all = false;
        }
    }
    return all;
}

int RunOcr(HostSession& s, const std::vector<std::string>& args)
{
    OcrArguments a;
    if (!ParseArguments(args, a)) return 2;
    if (a.registerEngine && !RegisterEngineKey("ocr", a.engineRoot, a.engineFolder)) return 1;

    CRegExt engineRoot, pluginKey;
    if (!OpenKeyArgument(a.engineRoot, false, engineRoot))
        std::printf("engine root %s does not exist\n", a.engineRoot.c_str());
    if (!OpenKeyArgument(a.pluginKey, true, pluginKey)) {
        std::fprintf(stderr, "ocr: cannot open %s\n", a.pluginKey.c_str());
        return 2;
    }

    OcrDescriptor* descriptor = nullptr;
    int ready = s.plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot, pluginKey, &s.context);
    std::printf("apiInit -> %d\n", ready);
    if (!ready) {
        std::fprintf(stderr, "ocr: no engine ready below %s (see --register-engine)\n", a.engineRoot.c_str());
        return 1;
    }
    if (descriptor) {
        std::string summary = descriptor->name.GetString();
        while (!summary.empty() && (summary.back() == '\n' || summary.back() == '\r')) summary.pop_back();
        std::printf("settings: \"%s\", pages per document %d\n", summary.c_str(), descriptor->pagesPerDocument);
    }

    CStringArray images, outputs;
    for (const std::string& i : a.images) images.Add(i.c_str());
    for (const std::string& o : a.outputs) outputs.Add(o.c_str());
    std::printf("scan: %d page(s), %d document(s)\n", static_cast<int>(images.GetCount()),
                static_cast<int>(outputs.GetCount()));
    std::fflush(stdout);
    try {
        int r = s.plugin.Slot<PFN_apiOcr>(kSlotOcr)(&images, &outputs);
        std::printf("apiOcr -> %d\n", r);
    } catch (CException* e) {
        char text[256] = "";
        e->GetErrorMessage(text, sizeof text);
        e->Delete();
        std::printf("apiOcr failed: %s\n", text);
        return 1;
    }
    const bool pdfA = ConvertDocumentsToPdfA(s, descriptor, a.outputs);
    return ListOutputs(s, a.outputs) && pdfA ? 0 : 1;
}

HostCommand ocr("ocr",
                "IMAGE... --out BASE [--out BASE...] [--engine-root KEY] [--plugin-key KEY] "
                "[--register-engine [--engine-folder DIR]]",
                "converts a scan with the stored settings: initialises the plug-in (apiInit), hands it the page "
                "images and one output base per document (apiOcr; the plug-in appends the format's extension) "
                "and lists the output files. --register-engine first registers the engine key \"DUDERIZ11 1\" "
                "naming DIR (default: this program's folder). Keys default to HKCU\\Software\\Pagenta\\Engines "
                "and HKCU\\Software\\Pagenta\\Plugins\\DUDERIZ11. Exits 1 when apiInit returns 0 or a document has no "
                "output file",
                RunOcr);

} // namespace
