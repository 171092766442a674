/*
 * Joins a protocol driver to a simulated sensor in one process, under one virtual clock. A write
 * of the driver goes through the port object to the wire, which records it and may pass it on to
 * the sensor; the sensor's output comes back when the bench polls for it and delivers it to the
 * driver. Port and wire meet through one static pointer, so a port can write only while a wire
 * exists, and two benches cannot be live side by side.
 */
#include "ComPortTestSupport.h"

CSimWire*& CSimWire::Current()
{
    static CSimWire* wire = nullptr;
    return wire;
}

void CSimWire::Write(const unsigned char* buf, unsigned len, DWORD baud)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded before the rate is looked at, so the list also holds what the sensor did not hear.
    // With matchBaud set, a write at 9600 to a sensor at 115200 ends here.
    writes.push_back(CString(reinterpret_cast<const char*>(buf), static_cast<int>(len)));
    if (m_sim && toSim && (!matchBaud || baud == m_sim->BaudRate()))
        m_sim->Receive(buf, static_cast<int>(len));
}

std::vector<std::string> CSimWire::HexWrites()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    for (const CString& w : writes)
        out.push_back(ToHex(w));
    return out;
}

bool CSimPort::Open(const CString&, const DCB* dcb, CPortDataSink*, unsigned, CPortEventSink*, unsigned long)
{
    m_bOpen = true;
    m_baud = dcb ? dcb->BaudRate : 0;
    if (CSimWire::Current())
    {
        CSimWire::Current()->openBauds.push_back(m_baud);
        CSimWire::Current()->port = this;
    }
    return true;
}

CSimPort::~CSimPort()
{
    HoldReceive(false);
    // Another port may have registered itself since; clearing the pointer then would cut that one
    // off.
    if (CSimWire::Current() && CSimWire::Current()->port == this)
        CSimWire::Current()->port = nullptr;
}

void CSimPort::HoldReceive(bool held)
{
    if (held)
    {
        const uint64_t now = m_pOwner ? m_pOwner->ReceiveClockMs() : 0;
        // The release stores 0, so a hold that begins at clock 0 stores 1 to stay distinct from
        // it.
        m_uReadThroughMs = now > 0 ? now : 1;
        m_bKeepsReadThrough = true;
        m_evRunning.Set();
        return;
    }
    m_evRunning.Reset();
    m_bKeepsReadThrough = false;
    m_uReadThroughMs = 0;
}

void CSimPort::ServeLook()
{
    // The request is consumed first, so one made while no account is kept is used up here and does
    // not linger until a later hold.
    if (m_evLook.TryConsume() && m_bKeepsReadThrough.load())
        m_uReadThroughMs = m_pOwner ? m_pOwner->ReceiveClockMs() : 1;
}

bool CSimPort::Write(const unsigned char* buf, unsigned len)
{
    if (!m_bOpen || !CSimWire::Current() || CSimWire::Current()->failWrites)
        return false;
    CSimWire::Current()->Write(buf, len, m_baud);
    return true;
}

void CSimPortSource::Discover(CPortList& list)
{
    auto e = std::make_unique<CPortDetailsEx>();
    e->strPortName = "COM7";
    e->strDescription = "Simulated sensor (sim)";
    e->strFriendlyName = e->strDescription;
    e->strDevicePath = "sim:7";
    e->pfnFactory = &CSimPort::Create;
    list.Add(std::move(e));
}

void CTestComPort::InstallRecorders()
{
    const auto rec = static_cast<Analyser>(&CTestComPort::RecordFrame);
    COM_SetReplyAnalyser(VARN_CMD_RAW, 0, rec);
    COM_SetReplyAnalyser(VARN_CMD_RAW, 1, rec);
    COM_SetReplyAnalyser(VARN_CMD_STATUS_LONG, 0, rec);
    for (BYTE nr : {0x00, 0x01, 0x02, 0x80, 0x81, 0x82, 0x83})
        COM_SetReplyAnalyser(VARN_CMD_READ_BLOCK, nr, rec);
}

void CTestComPort::RecordFrame()
{
    if (m_strReceiveCOM.GetLength() < 2)
        return;
    const int length = COM_KnownReplyLength(static_cast<BYTE>(m_strReceiveCOM.GetAt(1)));
    // Nothing is removed before the whole frame is there, so a reply delivered in pieces stays in
    // the chain for the next call.
    if (length == 0 || m_strReceiveCOM.GetLength() < length)
        return;
    recorded.push_back(m_strReceiveCOM.Left(length));
    m_strReceiveCOM.Delete(0, length);
    // As the raw-value analyser does: a single shot ends in the idle flow.
    if (length == VARN_LEN_RAW && m_iZMCOMConfgFlow == ZM_SINGLE_SHOT)
    {
        m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
        m_pfnAnalyse = nullptr;
    }
}

CComPortBench::CComPortBench(const SensorSimIdentity& id, bool recorders)
    : queue(clock),
      frame(queue), portServices{list, clock, nullptr, {}, {}, CPortDataQueue::kDefaultBudgetBytes, &clock},
      sim(clock, id), wire(&sim), port(&host, CComPortServices{queue, &portServices})
{
    list.AddSource(std::make_unique<CSimPortSource>());
    if (recorders)
        port.InstallRecorders();
    port.COM_CreatePortManager(frame.GetSafeHwnd());
    port.VarnSend_SetAddress(id.busAddress, VARN_PROGRAM_ADDRESS);
    port.m_pPortMan->m_sDcb.BaudRate = id.baudRate;
    opened = port.m_pPortMan->Open("COM7");
}

CString CComPortBench::SensorOutput(uint64_t ms)
{
    CString out;
    for (uint64_t t = 0; t < ms; ++t)
    {
        clock.Advance(1);
        sim.Poll();
    }
    out += sim.TakeOutputBytes();
    return out;
}

void CComPortBench::DeliverCut(const CString& bytes, const std::vector<int>& sizes)
{
    int pos = 0;
    for (int size : sizes)
    {
        Deliver(bytes.Mid(pos, size));
        pos += size;
    }
    if (pos < bytes.GetLength())
        Deliver(bytes.Mid(pos));
}

void CComPortBench::DeliverBytewise(const CString& bytes)
{
    for (int i = 0; i < bytes.GetLength(); ++i)
        Deliver(bytes.Mid(i, 1));
}

bool CComPortBench::Run(const std::function<bool()>& done, uint64_t ms, bool bytewise)
{
    for (uint64_t t = 0; t < ms; ++t)
    {
        // Asked before time moves, so a condition already met costs no step, and with ms at 0 the
        // result is simply done().
        if (done())
            return true;
        queue.AdvanceTime(clock, 1);
        sim.Poll();
        for (const CString& write : sim.TakeOutput())
        {
            if (bytewise)
                DeliverBytewise(write);
            else
                Deliver(write);
        }
    }
    return done();
}

std::string CComPortBench::WrittenCommands()
{
    std::string out;
    // Byte 0 is the STX and byte 1 the command; a write too short to have one gives '?', which
    // keeps one character per write.
    for (const CString& w : wire.writes)
        out += w.GetLength() > 1 ? w.GetAt(1) : '?';
    return out;
}

CString SensorReply(BYTE cmd, std::vector<BYTE> data, BYTE sensorAddress)
{
    std::vector<BYTE> f = {VARN_STX, cmd, VARN_PROGRAM_ADDRESS, sensorAddress,
                           static_cast<BYTE>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    f.resize(f.size() + 2);
    // The checksum fills the two bytes just added. With 2 data bytes the frame has 9: the sum
    // starts at index 1, is stored at 7 and 8, and the count passed is 5.
    CVarnholt_Send::VarnSend_CalcChecksum(f.data() + 1, f.data() + f.size() - 2,
                                          static_cast<int>(f.size()) - 4);
    CString out;
    CVarnholt_Send::VarnSend_StuffFrame(out, f.data());
    return out;
}
