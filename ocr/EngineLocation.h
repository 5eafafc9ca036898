// Finding the engine through the numbered registration keys below the host's engine root.
#pragma once
#include "TavoCommonLib.h"

// Binds the adaptor for every "DUDERIZ11 N" key whose engine file exists; sets and returns
// theApp.m_bEngineReady.
int LocateEngine(CRegExt engineRoot);
