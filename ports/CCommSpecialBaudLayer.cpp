/*
 * Copies any settings given, replaces their baud rate by the fix for the owner's display name,
 * then applies them.
 */
#include "CCommSpecialBaudLayer.h"

#include "CFakeBaud2.h"
#include "CPortMan.h"

bool CCommSpecialBaudLayer::ApplySettingsFrom(const DCB* settings)
{
    if (settings)
        m_sSettings = *settings;
    const CString name = m_pOwner ? m_pOwner->GetDisplayName() : CString();
    m_sSettings.BaudRate = CFakeBaud2::FixBaud(name, m_sSettings.BaudRate);
    return CComm2::ApplySettings();
}
