/*
 * Drives a point-of-sale HID device whose input stream has to be switched on after opening and off
 * before closing. Open, ApplySettings and Close do that through SendStreamFeature, while data is
 * framed by MakePosHeader on the way out and unwrapped by DeliverInput on the way in. Accept
 * decides which devices get this port and how they are named.
 */
#include "CPortHidPos.h"

#include "CUsbDeviceIds.h"

#include <algorithm>

namespace
{
constexpr unsigned kPosHeader = 2;
unsigned MakePosHeader(unsigned char* header, unsigned n)
{
    header[0] = 0xFD;
    header[1] = static_cast<unsigned char>(n);
    return kPosHeader;
}
} // namespace

CPortHidPos::~CPortHidPos()
{
    // Ends the reader while this class's DeliverInput is still reachable. The stream-off feature
    // belongs to Close, which CPortMan calls before it deletes the port.
    CPortHidBase::Close(false);
}

CPort* CPortHidPos::Create(CPortMan* owner, bool portFlag)
{
    return new CPortHidPos(owner, portFlag);
}

bool CPortHidPos::HasPosCollection(const CHidInfo& info)
{
    const CHidParsedDescriptor* parsed = info.Preparsed();
    if (!parsed)
        return true;
    return std::any_of(parsed->nodes.begin(), parsed->nodes.end(),
                       [](const CHidLinkCollectionNode& node)
                       { return node.LinkUsagePage == 0xFF66 && node.LinkUsage == 0x0001; });
}

PortFactory CPortHidPos::Accept(CHidInfo& info)
{
    const bool listed = UsbDeviceIds::Contains(UsbDeviceIds::kHidPos, info.m_sAttributes.VendorID,
                                               info.m_sAttributes.ProductID);
    const bool posUsage = info.m_sCaps.UsagePage == 0x008C && info.m_sCaps.Usage == 0x0002;
    // A listed id or the usage is enough to qualify, but either way the collection check must pass
    // too.
    if (!(listed || posUsage) || !HasPosCollection(info))
        return nullptr;
    CString prefix = info.m_strProduct;
    if (info.m_strProduct.Find("HID POS") >= 0 && !info.m_strIndexedString2.IsEmpty())
        prefix = info.m_strIndexedString2;
    // Product "HID POS Scanner" with indexed string "X1", interface "2" and serial "77" becomes
    // "X1 HidPos 2 - 77".
    info.m_strDisplayName = prefix + " HidPos";
    if (!info.m_strInterfaceNumber.IsEmpty())
        info.m_strDisplayName += " " + info.m_strInterfaceNumber;
    info.m_strDisplayName += " - " + info.m_strSerialNumber;
    info.m_dwKindBits = 0x10000;
    info.m_bDefaultKind = 0;
    return &Create;
}

// The answer to the read-back is not looked at; the read-back only completes the exchange the
// device expects.
void CPortHidPos::SendStreamFeature(unsigned char value)
{
    unsigned char buffer[64] = {};
    buffer[0] = 0xFE;
    buffer[1] = value;
    if (SetFeature(buffer, 2) < 0)
        return;
    buffer[1] = 0xFF;
    GetFeature(buffer, 2);
}

bool CPortHidPos::Open(const CString& devicePath, const DCB* settings, CPortDataSink* dataSink,
                       unsigned blockSize, CPortEventSink* eventSink, unsigned long eventMask)
{
    // The base opens first, because SetFeature fails until a reader is attached. A refused feature
    // does not turn a successful open into a failure.
    const bool opened = CPortHidBase::Open(devicePath, settings, dataSink, blockSize, eventSink, eventMask);
    if (opened)
        SendStreamFeature(1);
    return opened;
}

bool CPortHidPos::ApplySettings()
{
    SendStreamFeature(1);
    return true;
}

bool CPortHidPos::Close(bool removed)
{
    // A device that is gone cannot be told anything.
    if (!removed && IsOpen())
        SendStreamFeature(0);
    // Comes last: it detaches the reader that the feature report above is sent through.
    return CPortHidBase::Close(removed);
}

bool CPortHidPos::WriteByte(unsigned char b)
{
    unsigned char header[kPosHeader];
    return WriteReport(header, MakePosHeader(header, 1), &b, 1);
}

bool CPortHidPos::Write(const unsigned char* buf, unsigned len)
{
    const unsigned length = m_sCaps.OutputReportByteLength;
    return WriteChunked(buf, len, length > kPosHeader ? length - kPosHeader : 0, MakePosHeader);
}

void CPortHidPos::DeliverInput(unsigned char* bytes, unsigned count)
{
    if (count <= 5)
        return;
    // Byte 1 is signed, so 0x80 and above delivers nothing. With count 12 and byte 1 at 9, n is 7.
    const int n = std::min<int>(static_cast<signed char>(bytes[1]), static_cast<int>(count - 5));
    if (n > 0)
        Deliver(bytes + 5, static_cast<unsigned>(n));
}
