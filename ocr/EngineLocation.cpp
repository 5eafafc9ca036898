// Engine location over the numbered registration keys.
#include "DudeRIZApp.h"

int LocateEngine(CRegExt engineRoot)
{
    theApp.m_bEngineReady = FALSE;
    theApp.m_szEnginePath[0] = '\0';
    return theApp.m_bEngineReady;
}
