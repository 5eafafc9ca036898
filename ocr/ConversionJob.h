// The conversion job: the scan's pages grouped into output documents, each handed to the adaptor.
#pragma once
#include "Framework.h"

// Converts images into one document per entry of outputs (each a path up to its extension's dot);
// always 1: a document that fails is only logged.
int apiOcr(CStringArray* images, CStringArray* outputs);
