// What the reference adaptor's entries return.
#pragma once

namespace reference_engine {

// ZELInitializeEngine returns 0 when the engine is ready and kInitFailed otherwise, with the
// reason in the first 32-bit word of the information block and a short ASCII text after it.
const int kInitOk = 0;
const int kInitFailed = 5;
enum InitFailure
{
    kFailNotUnderWine = 1,
    kFailConfiguration = 2,   // no engine path, or the configuration file is missing or invalid
    kFailRecogniser = 3,      // the recogniser is missing or does not run
    kFailLanguageData = 4,    // the default language's data is not installed
    kFailInternal = 9,
};

// ZELMultiImage2File returns 0 only when the output file exists afterwards. Otherwise the
// recogniser's exit status (2 to 7, see engine/protocol/ExitStatus.h), Wine's status for a
// recogniser that could not start (0xC0000034) or was killed (255), or one of these:
const int kDocNotStarted = 100;   // no successful ZELInitializeEngine
const int kDocBadArgument = 101;  // no image list or output path
const int kDocUnknownFormat = 102;
const int kDocNoPages = 103;
const int kDocPathNotMapped = 104; // a path Wine cannot map to a Linux one (missing folder)
const int kDocNoOutput = 105;      // the recogniser succeeded but the file is not there
const int kDocInternal = 106;
const int kDocUnknownLanguage = 107; // a language code from 1 to 7 that the configuration lacks
const int kDocUnknownLayout = 108;   // DUDERIZ_ENGINE_LAYOUT names no layout

} // namespace reference_engine
