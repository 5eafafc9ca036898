// The recogniser's exit statuses; the reference adaptor hands a non-zero one back as its result.
#pragma once

namespace ocr_bridge {

enum ExitStatus
{
    kExitOk = 0,
    kExitUsage = 2,
    kExitLanguageMissing = 3,
    kExitUnreadableImage = 4,
    kExitRecognitionFailed = 5,
    kExitDeadline = 6,
    kExitWriteFailed = 7, // a write, the flush or the close failed, or the finished file did not read back
};

} // namespace ocr_bridge
