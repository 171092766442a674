#pragma once
// What the port list keeps of a HID device: its ids, what its report descriptor says, its
// texts, and the name and kind bits that the HID variant which takes the device gives it.

#include "CHidReportDescriptor.h"
#include "CPortDetailsEx.h"
#include "IUsbTransport.h"

#include "platform/CString.h"

#include <memory>

struct CHidAttributes
{
    uint32_t Size = 12;
    uint16_t VendorID = 0;
    uint16_t ProductID = 0;
    // hidraw does not tell the release number; it stays 0.
    uint16_t VersionNumber = 0;
};

class CHidInfo : public CPortInfoRecord
{
public:
    CHidInfo() { Reset(); }

    // Reads ids and report descriptor from an open device; true only when both were read and
    // the descriptor could be parsed.
    bool Read(IUsbTransport& device);
    void Reset();
    void FreePreparsedData() { m_pPreparsed.reset(); }
    const CHidParsedDescriptor* Preparsed() const { return m_pPreparsed.get(); }
    // For records built from known facts (tests, other sources) rather than read from a device.
    void SetPreparsed(const CHidParsedDescriptor& parsed);

    CHidAttributes m_sAttributes;
    CHidCaps m_sCaps;
    BYTE m_bCapsValid = 0;
    BYTE m_bAttributesValid = 0;
    CString m_strSerialNumber;
    CString m_strProduct;
    CString m_strDisplayName;
    CString m_strInterfaceNumber;
    CString m_strIndexedString2;
    BYTE m_bDefaultKind = 1;
    DWORD m_dwKindBits = 0;

private:
    std::unique_ptr<CHidParsedDescriptor> m_pPreparsed;
};
