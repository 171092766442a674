/*
 * Carries a serial byte stream in HID reports. Write cuts the bytes into output reports behind a
 * short header, and DeliverInput strips each input report down to its data; the base class does
 * the device access.
 */
#include "CPortHidCom.h"

#include <algorithm>

namespace
{
// Room set aside per report, one byte more than MakeHeader writes: a 64-byte report takes at most
// 60 data bytes.
constexpr unsigned kHeader = 4;
unsigned MakeHeader(unsigned char* header, unsigned n)
{
    header[0] = 0x00;
    header[1] = 0x30;
    header[2] = static_cast<unsigned char>(n);
    return 3;
}
} // namespace

CPortHidCom::~CPortHidCom()
{
    CPortHidBase::Close(false);
}

CPort* CPortHidCom::Create(CPortMan* owner, bool portFlag)
{
    return new CPortHidCom(owner, portFlag);
}

PortFactory CPortHidCom::Accept(CHidInfo& info)
{
    if (info.m_sCaps.UsagePage != 0xFFA0 || info.m_sCaps.Usage != 0x0001)
        return nullptr;
    info.m_strDisplayName = info.m_strProduct + " HidCom - " + info.m_strSerialNumber;
    info.m_dwKindBits = 0x20000;
    info.m_bDefaultKind = 0;
    return &Create;
}

bool CPortHidCom::WriteByte(unsigned char b)
{
    unsigned char header[4];
    return WriteReport(header, MakeHeader(header, 1), &b, 1);
}

bool CPortHidCom::Write(const unsigned char* buf, unsigned len)
{
    const unsigned length = m_sCaps.OutputReportByteLength;
    return WriteChunked(buf, len, length > kHeader ? length - kHeader : 0, MakeHeader);
}

void CPortHidCom::DeliverInput(unsigned char* bytes, unsigned count)
{
    if (count <= 3)
        return;
    // The count comes from the device: never more than the report holds, never below 1.
    const int n = std::min<int>(static_cast<signed char>(bytes[2]), static_cast<int>(count - 3));
    // The count byte is read as signed, so 0x80 and above delivers nothing. With count 10 and a
    // count byte of 20, n is 7.
    if (n > 0)
        Deliver(bytes + 3, static_cast<unsigned>(n));
}
