/*
 * Fills and clears the record of one HID device: Read takes ids and descriptor from an open
 * transport, and SetPreparsed stores a parsed tree together with its caps and marks the caps
 * valid.
 */
#include "CHidInfo.h"

bool CHidInfo::Read(IUsbTransport& device)
{
    // The old parse and its flag go first, so a failed reread cannot pass for a good one; m_sCaps
    // itself keeps its old values until SetPreparsed overwrites them.
    FreePreparsedData();
    m_bCapsValid = 0;
    std::vector<uint8_t> descriptor;
    if (device.GetReportDescriptor(descriptor))
    {
        CHidParsedDescriptor parsed;
        if (HidDescriptor::Parse(descriptor, parsed))
            SetPreparsed(parsed);
    }
    // The ids are read even when the descriptor failed, so a false result can still leave valid
    // attributes.
    uint16_t vendor = 0, product = 0;
    m_bAttributesValid = device.GetIds(vendor, product) ? 1 : 0;
    if (m_bAttributesValid)
    {
        m_sAttributes.VendorID = vendor;
        m_sAttributes.ProductID = product;
    }
    return m_pPreparsed && m_bCapsValid && m_bAttributesValid;
}

void CHidInfo::SetPreparsed(const CHidParsedDescriptor& parsed)
{
    m_pPreparsed = std::make_unique<CHidParsedDescriptor>(parsed);
    m_sCaps = parsed.caps;
    m_bCapsValid = 1;
}

void CHidInfo::Reset()
{
    m_sAttributes = CHidAttributes{};
    m_sCaps = CHidCaps{};
    m_strSerialNumber.Empty();
    m_strProduct.Empty();
    m_strDisplayName.Empty();
    m_strInterfaceNumber.Empty();
    m_strIndexedString2.Empty();
    FreePreparsedData();
    m_bDefaultKind = 1;
    m_bCapsValid = 0;
    m_bAttributesValid = 0;
    m_dwKindBits = 0;
}
