// Turning a page upright and straightening it before recognition.
#pragma once
#include "RecognitionJob.h"
#include <string>

struct Pix;

namespace ocr_bridge {

// Replaces pix by its upright, straightened form as the job asks; true when it changed. A failure
// sets error.
bool PreparePage(const RecognitionJob& job, Pix*& pix, std::string& error);

// Whether the orientation data (osd.traineddata) is installed.
bool OrientationAvailable(const std::string& tessdata, std::string& error);

} // namespace ocr_bridge
