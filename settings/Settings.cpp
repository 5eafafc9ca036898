// Settings load, save and summary.
#include "DlgCfg.h"
#include "DudeRIZApp.h"

BOOL CDlgCfg::LoadSettings(CRegExt pluginKey)
{
    return m_regPrivate.CreateKey("Private", pluginKey, 0x2001F);
}

void CDlgCfg::SaveSettings() {}

void CDlgCfg::UpdateSummary() {}
