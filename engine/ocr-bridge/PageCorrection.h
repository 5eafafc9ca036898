// Turning a page upright and straightening it before recognition, and how its light falls.
#pragma once
#include "RecognitionJob.h"
#include <string>

struct Pix;

namespace ocr_bridge {

// Replaces pix by its upright, straightened form as the job asks; true when it changed. A failure
// sets error.
bool PreparePage(const RecognitionJob& job, Pix*& pix, std::string& error);

// Whether the page's light falls off across it, as in a phone's photograph: the lightest pixels
// of its blocks differ by more than kUnevenLight (of 255) between the brightest and the dimmest
// tenth of them. A scanner lights a page evenly, white or grey (1 to 3 on the test pages, photos
// 34 to 64). Tesseract's global threshold loses the dim part of such a page; Sauvola's local one
// reads it (a photographed letter: 22 % CER to 0).
const int kUnevenLight = 20;
bool UnevenLight(Pix* pix);

// Whether the orientation data (osd.traineddata) is installed.
bool OrientationAvailable(const std::string& tessdata, std::string& error);

} // namespace ocr_bridge
