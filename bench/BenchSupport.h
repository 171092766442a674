#pragma once
// What the receive-path benchmarks share: a host that only counts the values it is handed, a
// port that swallows the driver's requests, and the driver wired to both under a virtual clock.

#include "CComPort.h"

#include "pages/settings/records/MeasureAdjustStruct.h"

#include "platform/CClock.h"
#include "platform/CMessageQueue.h"
#include "ports/CPort.h"
#include "ports/CPortList.h"
#include "ports/CPortManGui.h"
#include "ports/CPortServices.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

class CCountingHost : public IComPortHost
{
public:
    void ShowMessage(const CString&, UINT) override {}
    bool IsSensorLogActive() override { return false; }
    void WriteSensorLog(const SensorInfoRecord&, const CString&, const CString&) override {}
    void GetMeasureButtonFlags(BYTE flags[6]) override
    {
        for (int i = 0; i < 6; ++i)
            flags[i] = 0;
    }
    void SetControlMode(int) override {}
    void FinishTriggerMeasurement() override {}
    void OnConnectionResult() override {}
    void SetMeasurePageTimer(UINT, UINT) override {}
    bool StartPollTimer(UINT) override { return true; }
    void ResetAverageFilters(int) override {}
    void ResetAdjustmentAverages() override {}
    void EndBusyCursor() override {}
    void SetFrameTimer(UINT, UINT) override {}
    double GetTorqueTareRaw() override { return 0.0; }
    double GetSpeedTareRaw() override { return 0.0; }
    double GetTorqueUnitFactor() override { return 0.01; }
    bool IsTorqueUnitAdu() override { return false; }
    double GetAngleUnitFactor() override { return 1.0; }
    double GetSpeedUnitFactor() override { return 1.0; }
    double GetPowerUnitFactor() override { return 1.0; }
    void StartupProgressEnd() override {}
    void ShowSensorNotFound() override {}
    void ClearConnectionBusy() override {}
    void CloseZeroReadingDialog() override {}
    void CalibProgressTick(int) override {}
    void OnUserDataBlock(const CString&) override {}
    MeasureAdjustStruct* GetMeasureAdjust() override { return &adjust; }
    // The value entry: each value scaled by the driver's factors, as the frame does, and summed
    // so that nothing of it can be left out.
    void UpdateMeasuredValues(int) override
    {
        ++values;
        if (port)
            sum += (port->m_dRawValue[0] - port->m_dRawTare[0]) * port->m_dUnitFactor[0] +
                   port->m_dRawValue[1] * port->m_dUnitFactor[1];
    }

    const CComPort* port = nullptr;
    MeasureAdjustStruct adjust;
    uint64_t values = 0;
    double sum = 0.0;
};

// Takes every write and forgets it.
class CNullPort : public CPort
{
public:
    using CPort::CPort;
    static CPort* Create(CPortMan* owner, bool flag) { return new CNullPort(owner, flag); }
    bool Open(const CString&, const DCB*, CPortDataSink*, unsigned, CPortEventSink*, unsigned long) override
    {
        return true;
    }
    bool Close(bool) override { return true; }
    bool SetTimeouts(const COMMTIMEOUTS*) override { return true; }
    bool Write(const unsigned char*, unsigned) override { return true; }
    bool WriteByte(unsigned char) override { return true; }
};

class CNullPortSource : public IPortDiscoverySource
{
public:
    void Discover(CPortList& list) override
    {
        auto e = std::make_unique<CPortDetailsEx>();
        e->strPortName = "COM9";
        e->strDescription = "Bench";
        e->strDevicePath = "bench:9";
        e->pfnFactory = &CNullPort::Create;
        list.Add(std::move(e));
    }
};

struct CDriverBench
{
    CDriverBench()
        : queue(clock), frame(queue), portServices{list, clock, nullptr, {}, {}},
          port(&host, CComPortServices{queue, &portServices})
    {
        host.port = &port;
        list.AddSource(std::make_unique<CNullPortSource>());
        port.COM_CreatePortManager(frame.GetSafeHwnd());
        port.VarnSend_SetAddress(1, VARN_PROGRAM_ADDRESS);
        opened = port.m_pPortMan->Open("COM9");
        port.COM_CalcScalingFactors();
    }
    void Deliver(const BYTE* bytes, int count)
    {
        port.COM_OnDataReceived(static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(bytes));
    }

    CVirtualClock clock;
    CMessageQueue queue;
    CMsgTarget frame;
    CPortList list;
    CPortServices portServices;
    CCountingHost host;
    CComPort port;
    bool opened = false;
};

// The process's peak resident memory so far, in KiB (VmHWM); 0 where it cannot be read.
inline long PeakRssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmHWM:")
        {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(256, '\n');
    }
    return 0;
}

// The wire's limit: 921600 baud carries 92,160 bytes a second, 18,432 stream records of 5 bytes.
constexpr double kWireStreamRecordsPerSecond = 18432.0;
// Polled raw values: a 16-byte reply per request.
constexpr double kWireRawRepliesPerSecond = 92160.0 / 16.0;
