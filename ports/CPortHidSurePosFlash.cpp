/*
 * Claims HID devices with usage page 0xFF45, usage 0xA000, names them and supplies the factory for
 * their port, which adds no framing of its own.
 */
#include "CPortHidSurePosFlash.h"

CPortHidSurePosFlash::~CPortHidSurePosFlash()
{
    // Detaches the reader before this class's DeliverInput goes out of reach.
    CPortHidBase::Close(false);
}

CPort* CPortHidSurePosFlash::Create(CPortMan* owner, bool portFlag)
{
    return new CPortHidSurePosFlash(owner, portFlag);
}

// The kind bits stay 0; only the default-kind flag changes.
PortFactory CPortHidSurePosFlash::Accept(CHidInfo& info)
{
    if (info.m_sCaps.UsagePage != 0xFF45 || info.m_sCaps.Usage != 0xA000)
        return nullptr;
    CString prefix = info.m_strProduct;
    if (info.m_strProduct.Find("Usage =") >= 0 && !info.m_strIndexedString2.IsEmpty())
        prefix = info.m_strIndexedString2;
    info.m_strDisplayName = prefix + " SurePosFlash - " + info.m_strSerialNumber;
    info.m_bDefaultKind = 0;
    return &Create;
}
