// The framework layer: everything a module built on it includes.
#pragma once
#include "FwkDefs.h"
#include "FwkObject.h"
#include "FwkException.h"
#include "FwkString.h"
#include "FwkCollections.h"
#include "FwkApp.h"
#include "FwkWnd.h"
#include "FwkFileDialog.h"
#include "FwkConvert.h"
