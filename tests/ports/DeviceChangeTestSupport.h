#pragma once
// Device events injected below the monitor, a lending channel of its own for each test, and an
// owner window that also records the device changes it is sent.

#include "PortTestSupport.h"
#include "TempDir.h"

#include "ports/CDeviceChangeHandler.h"
#include "ports/CInterProcChannel.h"
#include "ports/CInterProcCommPortBorrow.h"

#include <atomic>
#include <deque>
#include <optional>
#include <sys/mman.h>

// Events a test hands to the device-change thread as the udev monitor would, and the devices
// that are there when the thread looks.
class CInjectedDevices
{
public:
    void Inject(const char* action, const char* subsystem, const std::string& node)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(CDeviceEvent{action, subsystem, CString(node)});
        m_ready.Set();
    }
    // The source's buffer ran over: the events before were lost.
    void InjectOverflow()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::nullopt);
        m_ready.Set();
    }
    void SetPresent(std::vector<CDeviceEvent> devices)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_present = std::move(devices);
    }
    CDeviceReceive Take(CDeviceEvent& out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_events.empty())
        {
            m_ready.Reset();
            return CDeviceReceive::None;
        }
        const std::optional<CDeviceEvent> e = m_events.front();
        m_events.pop_front();
        if (!e)
            return CDeviceReceive::Overflow;
        out = *e;
        return CDeviceReceive::Event;
    }
    std::vector<CDeviceEvent> Present()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_present;
    }
    int Fd() const { return m_ready.Fd(); }

private:
    std::mutex m_mutex;
    std::deque<std::optional<CDeviceEvent>> m_events;
    std::vector<CDeviceEvent> m_present;
    CEvent m_ready{true, false};
};

class CInjectedMonitor : public IDeviceMonitor
{
public:
    explicit CInjectedMonitor(std::shared_ptr<CInjectedDevices> devices) : m_pDevices(std::move(devices)) {}
    int Fd() const override { return m_pDevices ? m_pDevices->Fd() : -1; }
    CDeviceReceive Receive(CDeviceEvent& out) override
    {
        return m_pDevices ? m_pDevices->Take(out) : CDeviceReceive::None;
    }
    std::vector<CDeviceEvent> Enumerate() override
    {
        return m_pDevices ? m_pDevices->Present() : std::vector<CDeviceEvent>{};
    }

private:
    std::shared_ptr<CInjectedDevices> m_pDevices;
};

// A channel named for this test alone, in a temporary folder; its shared block goes with it.
class CTestChannel
{
public:
    CTestChannel()
    {
        static std::atomic<int> s_next{0};
        m_strName.Format("TEST-%d-%d", static_cast<int>(getpid()), s_next.fetch_add(1));
        m_pChannel = std::make_shared<const CInterProcChannel>(m_strName, CString(m_dir.Path()));
    }
    ~CTestChannel() { shm_unlink(CInterProcCommPortBorrow::BlockName(m_strName).GetString()); }
    const std::shared_ptr<const CInterProcChannel>& Channel() const { return m_pChannel; }
    const CString& Name() const { return m_strName; }
    const std::string& BaseFolder() const { return m_dir.Path(); }

private:
    CTempDir m_dir;
    CString m_strName;
    std::shared_ptr<const CInterProcChannel> m_pChannel;
};

struct CRecordedChange
{
    WPARAM event;
    std::optional<CDeviceBroadcast> header;
    std::thread::id thread;
};

// Records port events and device changes in one log, in the order the GUI thread saw them.
class CDeviceOwner : public CRecordingOwner
{
public:
    using CRecordingOwner::CRecordingOwner;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DEVICECHANGE)
        {
            const auto* hdr = reinterpret_cast<const CDeviceBroadcast*>(lParam);
            m_changes.push_back({wParam, hdr ? std::optional<CDeviceBroadcast>(*hdr) : std::nullopt,
                                 std::this_thread::get_id()});
            m_log.push_back("change " + std::to_string(wParam));
            return 0;
        }
        if (message == WM_PORT_EVENT)
            m_log.push_back("event " + std::to_string(wParam));
        return CRecordingOwner::WindowProc(message, wParam, lParam);
    }
    std::vector<CRecordedChange> m_changes;
    std::vector<std::string> m_log;
};

// A port world whose managers run the device-change thread on injected events and lend through
// the test's channel.
struct CDeviceWorld
{
    explicit CDeviceWorld(std::string extraPorts, size_t queueBytes = CPortDataQueue::kDefaultBudgetBytes)
        : m_extra(std::move(extraPorts)), numbers(nullptr), queue(CSystemClock::Instance()), owner(queue),
          devices(std::make_shared<CInjectedDevices>()), services{list, sleeper, nullptr, {}, {}, queueBytes}
    {
        list.AddSource(std::make_unique<CExtraPortsSource>(numbers, [this] { return CString(m_extra); }));
        auto injected = devices;
        services.makeDeviceChangeHandler = CDeviceChangeHandler::Maker(CDeviceChangeSetup{
            [injected] { return std::make_unique<CInjectedMonitor>(injected); }, channel.Channel()});
        auto ch = channel.Channel();
        services.makeLending = [this, ch](CPortMan*)
        {
            auto lending = std::make_unique<CInterProcCommPortBorrow>(ch);
            pLending = lending.get();
            return lending;
        };
    }
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return PumpQueueUntil(queue, done, timeoutMs);
    }
    std::unique_ptr<CPortManGui> MakeManager()
    {
        return std::make_unique<CPortManGui>(owner.GetSafeHwnd(), WM_PORT_EVENT, WM_PORT_DATA_RECEIVED, true,
                                             false, services);
    }

    std::string m_extra;
    CComNumberStore numbers;
    CPortList list;
    CCountingSleeper sleeper;
    CMessageQueue queue;
    CDeviceOwner owner;
    CTestChannel channel;
    std::shared_ptr<CInjectedDevices> devices;
    CPortServices services;
    CInterProcCommPortBorrow* pLending = nullptr;
};
