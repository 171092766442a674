#pragma once
// The protocol driver on a bench: a host that records what the driver asks of the frame and the
// pages, an in-process port that hands every write to the simulated sensor, and a driver whose
// not-yet-built reply analysers are stand-ins that record the frame they were given.

#include "CComPort.h"
#include "CMovingAverageRing.h"
#include "CSensorSim.h"
#include "HexBytes.h"

#include "pages/settings/DocumentationStruct.h"
#include "pages/settings/MeasureAdjustStruct.h"
#include "pages/settings/MeasureDgrmStruct.h"

#include "platform/CClock.h"
#include "platform/CMessageQueue.h"
#include "ports/CPort.h"
#include "ports/CPortList.h"
#include "ports/CPortManGui.h"

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CRecordingHost : public IComPortHost
{
public:
    void ShowMessage(const CString& text, UINT) override { messages.push_back(text.str()); }
    bool IsSensorLogActive() override { return logActive; }
    void WriteSensorLog(const SensorInfoRecord&, const CString& event, const CString&) override
    {
        log.push_back(event.str());
    }
    void GetMeasureButtonFlags(BYTE flags[6]) override
    {
        for (int i = 0; i < 6; ++i)
            flags[i] = static_cast<BYTE>(i);
    }
    void SetControlMode(int mode) override { Count("SetControlMode", mode); }
    void FinishTriggerMeasurement() override { Count("FinishTriggerMeasurement"); }
    void OnConnectionResult() override { Count("OnConnectionResult"); }
    void SetMeasurePageTimer(UINT id, UINT ms) override
    {
        Count("SetMeasurePageTimer", int(id), int(ms));
        if (onSetMeasurePageTimer)
            onSetMeasurePageTimer(id, ms);
    }
    bool StartPollTimer(UINT ms) override
    {
        Count("StartPollTimer", int(ms));
        return true;
    }
    void ResetAverageFilters(int which) override { Count("ResetAverageFilters", which); }
    void ResetAdjustmentAverages() override { Count("ResetAdjustmentAverages"); }
    void EndBusyCursor() override { Count("EndBusyCursor"); }
    void SetFrameTimer(UINT id, UINT ms) override { Count("SetFrameTimer", int(id), int(ms)); }
    double GetTorqueTareRaw() override { return 3.0; }
    double GetSpeedTareRaw() override { return 4.0; }
    double GetTorqueUnitFactor() override { return 0.01; }
    bool IsTorqueUnitAdu() override { return false; }
    double GetAngleUnitFactor() override { return 1.0; }
    double GetSpeedUnitFactor() override { return 1.0; }
    double GetPowerUnitFactor() override { return 1.0; }
    void StartupProgressEnd() override { Count("StartupProgressEnd"); }
    void ShowSensorNotFound() override { Count("ShowSensorNotFound"); }
    void ClearConnectionBusy() override { Count("ClearConnectionBusy"); }
    void CloseZeroReadingDialog() override { Count("CloseZeroReadingDialog"); }
    void CalibProgressTick(int kind) override { Count("CalibProgressTick", kind); }
    void OnUserDataBlock(const CString& chain) override { userData.push_back(chain.str()); }
    void OnUserDataWriteReply(const CString& reply) override { userDataWriteReplies.push_back(reply.str()); }
    void EnableAdjustButtons(bool enable) override { Count("EnableAdjustButtons", enable ? 1 : 0); }
    void EndWaitAndCloseEndReading() override { Count("EndWaitAndCloseEndReading"); }

    MeasureAdjustStruct* GetMeasureAdjust() override { return &adjust; }
    MeasureDgrmRunState* GetMeasureRunState() override { return &run; }
    MeasureDgrmStruct* GetMeasureDgrmOptions() override { return &dgrm; }
    DocumentationStruct* GetDocumentation() override { return &doc; }
    void KillFrameTimer(UINT id) override { Count("KillFrameTimer", int(id)); }
    void SetSensorInitialised(BYTE value) override { Count("SetSensorInitialised", value); }
    void UpdateMeasuredValues(int event) override { Count("UpdateMeasuredValues", event); }
    void KillMeasurePageTimer(UINT id) override
    {
        Count("KillMeasurePageTimer", int(id));
        if (onKillMeasurePageTimer)
            onKillMeasurePageTimer(id);
    }
    void StopPollTimer() override { Count("StopPollTimer"); }
    void ShowSensorDisconnected() override { Count("ShowSensorDisconnected"); }
    void StartupProgressStep(int kind) override { Count("StartupProgressStep", kind); }
    bool IsUserAdjustmentMode() override { return adjustmentMode; }
    bool IsUncertaintyMode() override { return uncertaintyMode; }
    bool ComputeAdjustment(int* errorBits) override
    {
        Count("ComputeAdjustment");
        if (errorBits)
            *errorBits = 0;
        return computeSucceeds;
    }
    CMovingAverageRing* GetAdjustmentRing(int channel) override { return channel == 0 ? &ring0 : &ring1; }
    void SetMeasurementStopTime(int64_t seconds) override
    {
        Count("SetMeasurementStopTime");
        stopTime = seconds;
    }
    void SendControlOnOff(int streaming) override
    {
        Count("SendControlOnOff", streaming);
        if (onSendControl)
            onSendControl(streaming);
    }

    int Calls(const std::string& name) const
    {
        auto it = calls.find(name);
        return it == calls.end() ? 0 : static_cast<int>(it->second.size());
    }

    std::map<std::string, std::vector<std::vector<int>>> calls;
    std::vector<std::string> messages;
    std::vector<std::string> log;
    std::vector<std::string> userData;
    std::vector<std::string> userDataWriteReplies;
    bool logActive = false;
    MeasureAdjustStruct adjust;
    MeasureDgrmRunState run;
    MeasureDgrmStruct dgrm;
    DocumentationStruct doc;
    CMovingAverageRing ring0{1250};
    CMovingAverageRing ring1{1250};
    bool adjustmentMode = false;
    bool uncertaintyMode = false;
    bool computeSucceeds = true;
    int64_t stopTime = -1;
    std::function<void(int)> onSendControl;
    // The measurement page's timers, for a test that plays the page.
    std::function<void(UINT, UINT)> onSetMeasurePageTimer;
    std::function<void(UINT)> onKillMeasurePageTimer;

protected:
    void Count(const std::string& name, int a = 0, int b = 0) { calls[name].push_back({a, b}); }
};

// Where the in-process port's writes go. One per test; the port factory finds it here because
// the port list creates port objects from a plain function.
class CSimWire
{
public:
    explicit CSimWire(CSensorSim* sim) : m_sim(sim) { Current() = this; }
    ~CSimWire() { Current() = nullptr; }
    static CSimWire*& Current()
    {
        static CSimWire* wire = nullptr;
        return wire;
    }
    void Write(const unsigned char* buf, unsigned len, DWORD baud = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        writes.push_back(CString(reinterpret_cast<const char*>(buf), static_cast<int>(len)));
        if (m_sim && toSim && (!matchBaud || baud == m_sim->BaudRate()))
            m_sim->Receive(buf, static_cast<int>(len));
    }
    std::vector<std::string> HexWrites()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (const CString& w : writes)
            out.push_back(ToHex(w));
        return out;
    }
    std::vector<CString> writes;
    bool toSim = true;
    // The port fails every write; gone: because its device went away (EIO).
    bool failWrites = false;
    bool gone = false;
    // Bytes reach the sensor only when the port runs at the sensor's rate, as on a real line.
    bool matchBaud = false;
    DWORD SimBaud() const { return m_sim ? m_sim->BaudRate() : 0; }
    // The rate of every open, in order.
    std::vector<DWORD> openBauds;

private:
    std::mutex m_mutex;
    CSensorSim* m_sim;
};

class CSimPort : public CPort
{
public:
    using CPort::CPort;
    static CPort* Create(CPortMan* owner, bool flag) { return new CSimPort(owner, flag); }
    bool Open(const CString&, const DCB* dcb, CPortDataSink*, unsigned, CPortEventSink*,
              unsigned long) override
    {
        m_bOpen = true;
        m_baud = dcb ? dcb->BaudRate : 0;
        if (CSimWire::Current())
            CSimWire::Current()->openBauds.push_back(m_baud);
        return true;
    }
    bool Close(bool) override
    {
        m_bOpen = false;
        return true;
    }
    bool SetTimeouts(const COMMTIMEOUTS*) override { return true; }
    bool Write(const unsigned char* buf, unsigned len) override
    {
        if (!m_bOpen || !CSimWire::Current() || CSimWire::Current()->failWrites)
            return false;
        CSimWire::Current()->Write(buf, len, m_baud);
        return true;
    }
    bool WriteByte(unsigned char b) override { return Write(&b, 1); }
    int LastErrno() const override { return CSimWire::Current() && CSimWire::Current()->gone ? EIO : 0; }

private:
    bool m_bOpen = false;
    DWORD m_baud = 0;
};

class CSimPortSource : public IPortDiscoverySource
{
public:
    void Discover(CPortList& list) override
    {
        auto e = std::make_unique<CPortDetailsEx>();
        e->strPortName = "COM7";
        e->strDescription = "Simulated sensor (sim)";
        e->strFriendlyName = e->strDescription;
        e->strDevicePath = "sim:7";
        e->pfnFactory = &CSimPort::Create;
        list.Add(std::move(e));
    }
};

// The driver with stand-ins in the analyser slots it does not fill itself: each takes the
// complete frame at the head of the chain, records it and removes it.
class CTestComPort : public CComPort
{
public:
    using CComPort::CComPort;
    void InstallRecorders()
    {
        const auto rec = static_cast<Analyser>(&CTestComPort::RecordFrame);
        COM_SetReplyAnalyser(VARN_CMD_RAW, 0, rec);
        COM_SetReplyAnalyser(VARN_CMD_RAW, 1, rec);
        COM_SetReplyAnalyser(VARN_CMD_STATUS_LONG, 0, rec);
        for (BYTE nr : {0x00, 0x01, 0x02, 0x80, 0x81, 0x82, 0x83})
            COM_SetReplyAnalyser(VARN_CMD_READ_BLOCK, nr, rec);
    }
    void RecordFrame()
    {
        if (m_strReceiveCOM.GetLength() < 2)
            return;
        const int length = COM_KnownReplyLength(static_cast<BYTE>(m_strReceiveCOM.GetAt(1)));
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
    std::vector<CString> recorded;
};

// A driver, its recording host and the simulated sensor behind the in-process port, all under
// one virtual clock.
struct CComPortBench
{
    explicit CComPortBench(const SensorSimIdentity& id = {}, bool recorders = true)
        : queue(clock), frame(queue), portServices{list, clock, nullptr, {}, {}, 64}, sim(clock, id),
          wire(&sim), port(&host, CComPortServices{queue, &portServices})
    {
        list.AddSource(std::make_unique<CSimPortSource>());
        if (recorders)
            port.InstallRecorders();
        port.COM_CreatePortManager(frame.GetSafeHwnd());
        port.VarnSend_SetAddress(id.busAddress, VARN_PROGRAM_ADDRESS);
        port.m_pPortMan->m_sDcb.BaudRate = id.baudRate;
        opened = port.m_pPortMan->Open("COM7");
    }
    // Lets the sensor answer for ms and returns every byte it sent, as one string.
    CString SensorOutput(uint64_t ms = 50)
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
    void Deliver(const CString& bytes)
    {
        port.COM_OnDataReceived(static_cast<WPARAM>(bytes.GetLength()),
                                reinterpret_cast<LPARAM>(bytes.bytes()));
    }
    // Delivers in blocks of the given sizes; the rest in one block.
    void DeliverCut(const CString& bytes, const std::vector<int>& sizes)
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
    void DeliverBytewise(const CString& bytes)
    {
        for (int i = 0; i < bytes.GetLength(); ++i)
            Deliver(bytes.Mid(i, 1));
    }
    // Runs the driver's timers (the restart pause) for ms of virtual time.
    void RunTimers(uint64_t ms) { queue.AdvanceTime(clock, ms); }
    // The sensor and the driver together, a millisecond at a time, until done() or ms ran out;
    // each write of the sensor reaches the driver as one block, or byte by byte.
    bool Run(const std::function<bool()>& done, uint64_t ms, bool bytewise = false)
    {
        for (uint64_t t = 0; t < ms; ++t)
        {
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
    // The command bytes of the writes so far, in order.
    std::string WrittenCommands()
    {
        std::string out;
        for (const CString& w : wire.writes)
            out += w.GetLength() > 1 ? w.GetAt(1) : '?';
        return out;
    }

    CVirtualClock clock;
    CMessageQueue queue;
    CMsgTarget frame;
    CPortList list;
    CPortServices portServices;
    CSensorSim sim;
    CSimWire wire;
    CRecordingHost host;
    CTestComPort port;
    bool opened = false;
};

// A reply as the sensor sends it: addresses swapped, checksums, every later STX doubled.
inline CString SensorReply(BYTE cmd, std::vector<BYTE> data, BYTE sensorAddress = 1)
{
    std::vector<BYTE> f = {VARN_STX, cmd, VARN_PROGRAM_ADDRESS, sensorAddress,
                           static_cast<BYTE>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    f.resize(f.size() + 2);
    CVarnholt_Send::VarnSend_CalcChecksum(f.data() + 1, f.data() + f.size() - 2,
                                          static_cast<int>(f.size()) - 4);
    CString out;
    CVarnholt_Send::VarnSend_StuffFrame(out, f.data());
    return out;
}
