/*
 * Feeds the serial back end the settings of the owning manager, taken afresh at each call, or null
 * when there is no owner.
 */
#include "CPortCom.h"

#include "CPortMan.h"

CPort* CPortCom::Create(CPortMan* owner, bool portFlag)
{
    return new CPortCom(owner, portFlag);
}

bool CPortCom::ApplySettings()
{
    if (!m_pOwner)
        return ApplySettingsFrom(nullptr);
    const DCB settings = m_pOwner->GetSettings();
    return ApplySettingsFrom(&settings);
}

unsigned CPortCom::GetRateHint(const CString&)
{
    return 0;
}

bool CPortCom::IsComPortClass()
{
    return true;
}
