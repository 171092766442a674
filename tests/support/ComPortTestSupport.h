#pragma once
// The protocol driver on a bench: a host that records what the driver asks of the frame and the
// pages, an in-process port that hands every write to the simulated sensor, and a driver whose
// not-yet-built reply analysers are stand-ins that record the frame they were given.

#include "CComPort.h"
#include "CMovingAverageRing.h"
#include "CSensorSim.h"
#include "HexBytes.h"

#include "pages/settings/records/DocumentationStruct.h"
#include "pages/settings/records/MeasureAdjustStruct.h"
#include "pages/settings/records/MeasureDgrmStruct.h"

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
    void UpdateMeasuredValues(int event) override
    {
        Count("UpdateMeasuredValues", event);
        if (onUpdateMeasuredValues)
            onUpdateMeasuredValues(event);
    }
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
    void StreamRecordOutOfSequence() override { Count("StreamRecordOutOfSequence"); }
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
    std::function<void(int)> onUpdateMeasuredValues;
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
    static CSimWire*& Current();
    void Write(const unsigned char* buf, unsigned len, DWORD baud = 0);
    std::vector<std::string> HexWrites();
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
    // The port open on this wire, if any.
    class CSimPort* port = nullptr;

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
              unsigned long) override;
    bool Close(bool) override
    {
        m_bOpen = false;
        return true;
    }
    bool SetTimeouts(const COMMTIMEOUTS*) override { return true; }
    bool Write(const unsigned char* buf, unsigned len) override;
    bool WriteByte(unsigned char b) override { return Write(&b, 1); }
    int LastErrno() const override { return CSimWire::Current() && CSimWire::Current()->gone ? EIO : 0; }
    ~CSimPort() override;
    // As a receive thread that a busy machine does not run: the port counts as one whose loop
    // keeps an account of its listening, and that account stays where the hold began. Released,
    // the port keeps none again, as before: every wait's silence is vouched for at once. The
    // test holds back what the sensor sends meanwhile and delivers it before the release.
    void HoldReceive(bool held);
    // As a receive thread on a quiet line: the port keeps an account of its listening, but brings
    // it up to date only at the look a waiter asked for, which ServeLook (the thread's next turn)
    // takes. Off, it keeps none, as before.
    void KeepAccountOnRequest(bool on) { HoldReceive(on); }
    void ServeLook();
    // What the driver answers when asked how many bytes wait unread in the terminal (-1: it
    // cannot tell, as the base port).
    int unreadInTerminal = -1;
    bool GetInQueueCount(unsigned* count) override
    {
        if (unreadInTerminal < 0)
            return false;
        if (count)
            *count = static_cast<unsigned>(unreadInTerminal);
        return true;
    }

private:
    bool m_bOpen = false;
    DWORD m_baud = 0;
};

class CSimPortSource : public IPortDiscoverySource
{
public:
    void Discover(CPortList& list) override;
};

// The driver with stand-ins in the analyser slots it does not fill itself: each takes the
// complete frame at the head of the chain, records it and removes it.
class CTestComPort : public CComPort
{
public:
    using CComPort::CComPort;
    void InstallRecorders();
    void RecordFrame();
    std::vector<CString> recorded;
};

// A driver, its recording host and the simulated sensor behind the in-process port, all under
// one virtual clock.
struct CComPortBench
{
    explicit CComPortBench(const SensorSimIdentity& id = {}, bool recorders = true);
    // Lets the sensor answer for ms and returns every byte it sent, as one string.
    CString SensorOutput(uint64_t ms = 50);
    void Deliver(const CString& bytes)
    {
        port.COM_OnDataReceived(static_cast<WPARAM>(bytes.GetLength()),
                                reinterpret_cast<LPARAM>(bytes.bytes()));
    }
    // Delivers in blocks of the given sizes; the rest in one block.
    void DeliverCut(const CString& bytes, const std::vector<int>& sizes);
    void DeliverBytewise(const CString& bytes);
    // Runs the driver's timers (the restart pause) for ms of virtual time.
    void RunTimers(uint64_t ms) { queue.AdvanceTime(clock, ms); }
    // The sensor and the driver together, a millisecond at a time, until done() or ms ran out;
    // each write of the sensor reaches the driver as one block, or byte by byte.
    bool Run(const std::function<bool()>& done, uint64_t ms, bool bytewise = false);
    // The command bytes of the writes so far, in order.
    std::string WrittenCommands();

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
CString SensorReply(BYTE cmd, std::vector<BYTE> data, BYTE sensorAddress = 1);
