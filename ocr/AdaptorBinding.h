// Loading the adaptor library beside the host, binding its entries and starting the engine.
#pragma once
#include "OcrEngineTable.h"

// Loads "ZELOCR.dll" from the host's folder into engine (once), binds its entries and starts the
// engine at enginePath (ANSI, at most 259 bytes); 1 when the engine is ready, else 0 after an
// "Error" message box.
int BindAdaptor(OcrEngineTable& engine, const char* enginePath);
