// Any command line through the recogniser's argument parser: what it accepts is runnable (a
// language list that names no path, an output, images, options in range) and reads the same when
// written out again; what it refuses has a reason.
#include "Arguments.h"
#include "FuzzInput.h"

using namespace ocr_bridge;

namespace {

std::vector<std::string> Written(const Arguments& a)
{
    if (a.mode == Arguments::Mode::Version) return { "--version" };
    std::vector<std::string> args;
    if (!a.tessdata.empty()) args.insert(args.end(), { "--tessdata", a.tessdata });
    if (a.mode == Arguments::Mode::Check) {
        args.insert(args.end(), { "--check", a.language });
        return args;
    }
    args.insert(args.end(), { "--jobs", std::to_string(a.jobs), "--deadline", std::to_string(a.deadlineSeconds),
                              "--psm", std::to_string(a.pageSegmentation), "--layout", LayoutName(a.layout), "--",
                              a.language, FormatName(a.format),
                              a.output });
    args.insert(args.end(), a.images.begin(), a.images.end());
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    std::vector<std::string> args;
    const std::string rest = in.Rest();
    // NUL bytes part the arguments, as they do in argv.
    for (size_t pos = 0; pos <= rest.size() && args.size() < 64;) {
        size_t nul = rest.find('\0', pos);
        if (nul == std::string::npos) nul = rest.size();
        args.push_back(rest.substr(pos, nul - pos));
        pos = nul + 1;
    }
    if (rest.empty()) args.clear();

    Arguments a;
    std::string error;
    if (!ParseArguments(args, a, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    if (a.mode == Arguments::Mode::Version) return 0;
    FUZZ_CHECK(IsLanguageList(a.language));
    FUZZ_CHECK(a.language.find('/') == std::string::npos && a.language.find('.') == std::string::npos);
    for (const std::string& name : LanguageNames(a.language)) FUZZ_CHECK(!name.empty());
    if (a.mode == Arguments::Mode::Recognise) {
        FUZZ_CHECK(!a.output.empty() && !a.images.empty());
        for (const std::string& image : a.images) FUZZ_CHECK(!image.empty());
        FUZZ_CHECK(a.jobs <= 1024 && a.deadlineSeconds <= 7 * 24 * 3600);
        FUZZ_CHECK(a.pageSegmentation == 1 || (a.pageSegmentation >= 3 && a.pageSegmentation <= 13));
    }

    Arguments again;
    FUZZ_CHECK(ParseArguments(Written(a), again, error));
    FUZZ_CHECK(again.mode == a.mode && again.language == a.language && again.tessdata == a.tessdata);
    if (a.mode == Arguments::Mode::Recognise) {
        FUZZ_CHECK(again.format == a.format && again.output == a.output && again.images == a.images);
        FUZZ_CHECK(again.jobs == a.jobs && again.deadlineSeconds == a.deadlineSeconds &&
                   again.pageSegmentation == a.pageSegmentation && again.layout == a.layout);
        const int first = FirstPageSegmentation(a.layout, a.pageSegmentation);
        FUZZ_CHECK(first == 1 || (first >= 3 && first <= 13));
    }
    return 0;
}
