// The document driver: the pages of one document recognised by a pool of workers (EnginePool),
// each with its own Tesseract instance (Engines), page by page (PageRecognition: the page's image
// from PageImage, turned and straightened by PageCorrection, tables read by TableRows). The results
// do not depend on the number of workers: every page is recognised from a cleared state, and pages
// reach the PDF renderer and the result list in page order.
#pragma once
#include "Engines.h"
#include "PageCorrection.h"
#include "PageImage.h"
#include "RecognitionJob.h"

namespace ocr_bridge {

RecognitionOutcome Recognise(const RecognitionJob& job);

} // namespace ocr_bridge
