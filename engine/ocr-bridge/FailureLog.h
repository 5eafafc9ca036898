// The engine's log: a failure's reason appended as one line, with the time and the output it was
// for, to the file the adaptor names (beside the engine configuration), so that it is seen
// without the host's standard error.
#pragma once
#include <string>

namespace ocr_bridge {

// Appends "YYYY-MM-DD HH:MM:SS ocr-bridge: OUTPUT: MESSAGE"; nothing when file is empty. A log
// that cannot be written changes nothing else.
void LogFailure(const std::string& file, const std::string& output, const std::string& message);

} // namespace ocr_bridge
