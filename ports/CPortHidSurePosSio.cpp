/*
 * Carries a byte stream whose incoming data takes two steps: an input report only signals that
 * data is ready, then DeliverInput fetches it with GetFeature and passes it on in pieces of the
 * sink's block size. Outgoing bytes go through WriteChunked behind a five-byte header.
 */
#include "CPortHidSurePosSio.h"

#include "CUsbDeviceIds.h"

#include <algorithm>

namespace
{
constexpr unsigned kSioHeader = 5;
// Flags of the notification that say a feature report with data is ready.
constexpr unsigned char kDataReady = 0x30;
constexpr unsigned kFeatureLength = 250;

unsigned MakeSioHeader(unsigned char* header, unsigned n)
{
    header[0] = 0x00;
    // Equals the data count plus the four header bytes from this one on: 10 data bytes give 14.
    header[1] = static_cast<unsigned char>(n + 4);
    header[2] = 0x00;
    header[3] = 0x08;
    header[4] = 0x00;
    return kSioHeader;
}
} // namespace

CPortHidSurePosSio::~CPortHidSurePosSio()
{
    CPortHidBase::Close(false);
}

CPort* CPortHidSurePosSio::Create(CPortMan* owner, bool portFlag)
{
    return new CPortHidSurePosSio(owner, portFlag);
}

PortFactory CPortHidSurePosSio::Accept(CHidInfo& info)
{
    const bool listed = UsbDeviceIds::Contains(UsbDeviceIds::kSurePosSio, info.m_sAttributes.VendorID,
                                               info.m_sAttributes.ProductID);
    const uint16_t usage = info.m_sCaps.Usage;
    const bool sioUsage = info.m_sCaps.UsagePage == 0xFF45 &&
                          (usage == 0x6400 || usage == 0x6500 || usage == 0x6800 || usage == 0x6900);
    // One match is enough here: a listed id needs no particular usage, and one of the four usages
    // needs no listed id.
    if (!listed && !sioUsage)
        return nullptr;
    info.m_strDisplayName = info.m_strProduct + " SurePosSio - " + info.m_strSerialNumber;
    info.m_dwKindBits = 0x40000;
    info.m_bDefaultKind = 0;
    return &Create;
}

bool CPortHidSurePosSio::WriteByte(unsigned char b)
{
    unsigned char header[kSioHeader];
    return WriteReport(header, MakeSioHeader(header, 1), &b, 1);
}

bool CPortHidSurePosSio::Write(const unsigned char* buf, unsigned len)
{
    const unsigned length = m_sCaps.OutputReportByteLength;
    return WriteChunked(buf, len, length > kSioHeader ? length - kSioHeader : 0, MakeSioHeader);
}

void CPortHidSurePosSio::DeliverInput(unsigned char* bytes, unsigned count)
{
    if (count <= 2)
        return;
    // A 6-byte report has flags at 1 and 4. They are merged, so one feature read answers the whole
    // input report.
    unsigned char flags = bytes[1];
    // Several notifications may come in one report, three bytes each.
    if (count > 3 && count % 3 == 0)
        for (unsigned i = 4; i < count; i += 3)
            flags |= bytes[i];
    if (!(flags & kDataReady))
        return;

    unsigned char feature[kFeatureLength + 1] = {};
    const int got = GetFeature(feature, kFeatureLength);
    // This also catches the negative errno of a closed port or a refused request.
    if (got <= 3)
        return;
    // The count comes from the device: never more than the feature report brought, never below 1.
    const int n = std::min(int(feature[1]) - 2, std::min(got, int(kFeatureLength)) - 3);
    // The length in byte 1 is two above the data count: with 42 there and 250 bytes read, n is
    // min(40, 247) = 40.
    if (n <= 0)
        return;
    // The block size last given to InstallSinks, not the report length the base reads with. For n
    // = 40 and a size of 16 the sink gets 16, 16 and 8.
    const unsigned piece = SinkBlockSize();
    if (m_pDataSink.load() && piece > 0)
    {
        for (int done = 0; done < n;)
        {
            const int size = std::min(n - done, static_cast<int>(piece));
            Deliver(feature + 3 + done, static_cast<unsigned>(size));
            done += size;
        }
    }
    else
        Deliver(feature + 3, static_cast<unsigned>(n));
}
