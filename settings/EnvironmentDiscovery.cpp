// Environment discovery at initialise.
#include "DlgCfg.h"
#include "DudeRIZApp.h"

BOOL CDlgCfg::InitSettings(OcrDescriptor** descriptorOut, CRegExt engineRoot, CRegExt pluginKey)
{
    if (!LoadSettings(pluginKey)) return 0;
    *descriptorOut = &m_descriptor;
    return 1;
}
