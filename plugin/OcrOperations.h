// Table operations implemented outside the boundary file.
#pragma once
#include "HostContract.h"

int apiOcr(CStringArray* images, CStringArray* outputs);
