// The driver with the real port manager on a pseudo-terminal that the simulated sensor program
// serves, paced by elapsed time: the poll timer's thread posts ticks, the GUI thread sends the
// raw-value requests and analyses the blocks the port's I/O thread received. Run under
// ThreadSanitizer by `make tsan`.

#include "ComPortTestSupport.h"
#include "HeldReceiveSink.h"
#include "SearchTestHost.h"
#include "SimProcess.h"
#include "TempDir.h"

#include "CComPortTimer.h"
#include "CMultimediaTimer.h"
#include "CStringTable.h"
#include "CThreadMsgDamagedPort.h"
#include "CTrace.h"
#include "app/SharedUtilities.h"
#include "ports/CComNumberStore.h"
#include "ports/CSerialDiscovery.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr UINT WM_POLL_TICK = WM_USER + 40;

// The frame as far as this test needs it: received blocks and port events to the driver, poll
// ticks of the running timer to a raw-value request.
class CPollingFrame : public CMsgTarget
{
public:
    CPollingFrame(CMessageQueue& queue, CMultimediaTimer& timer) : CMsgTarget(queue), m_timer(timer) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_PORT_DATA_RECEIVED:
            return port->COM_OnDataReceived(wParam, lParam);
        case WM_PORT_EVENT:
            return port->COM_OnPortEvent(wParam, lParam);
        case WM_POLL_TICK:
            if (m_timer.IsCurrentTick(static_cast<UINT>(wParam)))
            {
                ++ticks;
                port->COM_ZMCOMConfgReadRaw();
            }
            return 0;
        default:
            return CMsgTarget::WindowProc(message, wParam, lParam);
        }
    }
    CTestComPort* port = nullptr;
    int ticks = 0;

private:
    CMultimediaTimer& m_timer;
};

void PostTick(UINT timerId, UINT_PTR frame)
{
    ::PostMessage(reinterpret_cast<HWND>(frame), WM_POLL_TICK, timerId, 0);
}

bool PumpUntil(CMessageQueue& queue, const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        queue.ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
// The driver on the simulator program's terminal, at 115200 baud, with a frame that turns poll
// ticks into raw-value requests.
struct CPtyDriver
{
    SimProcess sim;
    const std::string tty = sim.Port(5000);
    CMessageQueue queue{CSystemClock::Instance()};
    CComNumberStore numbers{nullptr};
    CPortList list;
    CPortServices portServices{list, CSystemClock::Instance(), nullptr, {}, {}};
    CMultimediaTimer timer{0};
    CPollingFrame frame{queue, timer};
    CRecordingHost host;
    CTestComPort port{&host, CComPortServices{queue, &portServices}};

    CPtyDriver()
    {
        list.AddSource(
            std::make_unique<CExtraPortsSource>(numbers, [this] { return CString(tty + "=Sensor Sim"); }));
        frame.port = &port;
        port.m_iBaudrate = 115200;
    }
    bool Open()
    {
        if (tty.empty())
            return false;
        port.COM_CreatePortManager(frame.GetSafeHwnd());
        port.m_pPortMan->SetFlowControl(0);
        return port.m_pPortMan->Open(port.m_pPortMan->PortList().GetDisplayName(CString(tty.c_str())));
    }
};
} // namespace

TEST(CComPortPty, PollTicksAndReceivedBlocksUnderTsan)
{
    CPtyDriver d;
    CMessageQueue& queue = d.queue;
    CMultimediaTimer& timer = d.timer;
    CPollingFrame& frame = d.frame;
    CTestComPort& port = d.port;
    port.InstallRecorders();
    ASSERT_TRUE(d.Open());

    port.COM_ZMCOMConfgStartInitGetStatusLong();
    ASSERT_TRUE(PumpUntil(
        queue, [&] { return port.recorded.size() == 1; }, 3000));
    EXPECT_EQ(port.recorded[0].GetAt(1), VARN_CMD_STATUS_LONG);

    // Polled single shots every 20 ms for half a second of real time.
    ASSERT_TRUE(timer.Start(20, &PostTick, reinterpret_cast<UINT_PTR>(frame.GetSafeHwnd()), TIME_PERIODIC));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    PumpUntil(
        queue, [&] { return std::chrono::steady_clock::now() >= end; }, 1000);
    timer.Kill();
    PumpUntil(
        queue, [&] { return port.ZM_GetFlow() == ZM_STOP_MEASURE; }, 1000);
    queue.ProcessPending();

    EXPECT_GE(frame.ticks, 10);
    // A reply is analysed at most once per request. When the GUI thread runs late, two ticks
    // come together and the second request supersedes the first before its reply is in.
    EXPECT_GE(static_cast<int>(port.recorded.size()), frame.ticks / 2);
    EXPECT_LE(static_cast<int>(port.recorded.size()), frame.ticks + 1);
    for (size_t i = 1; i < port.recorded.size(); ++i)
    {
        EXPECT_EQ(port.recorded[i].GetLength(), VARN_LEN_RAW);
        EXPECT_EQ(port.recorded[i].GetAt(1), VARN_CMD_RAW);
    }
    EXPECT_EQ(port.COM_GetRxStats().framesBadChecksum, 0u);
}

// The whole connection against the simulator program: long status, seven blocks, the last raw
// value, and the end of the initialisation, with the replies as the pseudo-terminal cuts them.
TEST(CComPortPty, ConnectionEndsInitialised)
{
    CPtyDriver d;
    CMessageQueue& queue = d.queue;
    CRecordingHost& host = d.host;
    CTestComPort& port = d.port;
    ASSERT_TRUE(d.Open());

    port.COM_ZMCOMConfgStartInit();
    ASSERT_TRUE(PumpUntil(
        queue, [&] { return host.Calls("SetSensorInitialised") == 1; }, 5000));
    queue.ProcessPending();
    EXPECT_EQ(port.ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_EQ(port.m_bInitialising, 0);
    EXPECT_EQ(host.Calls("OnConnectionResult"), 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_NE(port.m_sSensorInfo.uStatorSerialNr, 0u);
    // The simulator's sensor runs on its factory calibration: its user block is erased.
    const ConfigBlockTable& blocks = port.COM_GetConfigBlocks();
    for (int i : {0, 1, 2, 4, 5, 7})
        EXPECT_EQ(blocks[static_cast<size_t>(i)].iReadCheck, 0)
            << blocks[static_cast<size_t>(i)].strName.str();
    EXPECT_EQ(blocks[6].iReadCheck, VARN_BLOCK_EMPTY);
    EXPECT_EQ(blocks[3].iReadCheck, CONFIG_BLOCK_READ_NONE);
    EXPECT_EQ(port.COM_GetRxStats().framesBadChecksum, 0u);
}

// The initialisation's block reads while the receive thread is held inside its hand-over of a
// block's reply, as on a busy machine: held shorter than the reply watchdog's bound, the reply is
// taken and the sensor initialised; held for good, the connection is given up once the bound is
// used up (its 300 retries of 5 ms after the watchdog's 316 ms), not at the watchdog's own time.
// Closing the port then waits for the receive thread as before.
TEST(CComPortPty, ABlockReplyHeldInTheReceiveThreadEndsByTheReceiveSide)
{
    const struct
    {
        int holdMs;
        bool initialised;
    } cases[] = {{700, true}, {6000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.holdMs);
        CPtyDriver d;
        CMessageQueue& queue = d.queue;
        CRecordingHost& host = d.host;
        CTestComPort& port = d.port;
        ASSERT_TRUE(d.Open());
        CHeldReceiveSink receive(*port.m_pPortMan);
        receive.Install(PORT_EVENT_REMOVED | PORT_EVENT_ARRIVED);
        receive.HoldNextFrame(VARN_CMD_READ_BLOCK, c.holdMs);
        const auto start = std::chrono::steady_clock::now();
        long long givenUpMs = -1;
        SetTraceSink(
            [&](TraceLevel, const CString& line)
            {
                if (line.Find("did not catch up") >= 0)
                    givenUpMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
            });
        port.COM_ZMCOMConfgStartInit();
        ASSERT_TRUE(PumpUntil(
            queue, [&] { return host.Calls("SetSensorInitialised") == 1 || !host.messages.empty(); }, 10000));
        SetTraceSink({});
        EXPECT_EQ(receive.Holds(), 1);
        EXPECT_EQ(host.Calls("SetSensorInitialised"), c.initialised ? 1 : 0);
        EXPECT_EQ(host.messages.empty(), c.initialised);
        if (c.initialised)
            EXPECT_EQ(givenUpMs, -1);
        else
        {
            EXPECT_GE(givenUpMs, 316 + 1500);
            EXPECT_LT(givenUpMs, 316 + 3 * 1500) << "the bound did not hold";
        }
    }
}

namespace
{
// The frame as the search needs it: received blocks to the driver; the values that the value
// entry receives, checked as they come.
class CStreamHost : public CSearchHost
{
public:
    using CSearchHost::CSearchHost;
    void UpdateMeasuredValues(int event) override
    {
        if (event != 0 || !port)
            return;
        const double torque = port->m_dRawValue[0];
        // The simulated shaft turns smoothly: a record cut in the wrong place jumps.
        if (records > 0 && std::abs(torque - lastTorque) > 200.0)
            ++jumps;
        lastTorque = torque;
        ++records;
    }
    CComPort* port = nullptr;
    long records = 0;
    long jumps = 0;
    double lastTorque = 0.0;
};

class CDataFrame : public CMsgTarget
{
public:
    using CMsgTarget::CMsgTarget;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PORT_DATA_RECEIVED)
            return port->COM_OnDataReceived(wParam, lParam);
        return CMsgTarget::WindowProc(message, wParam, lParam);
    }
    CComPort* port = nullptr;
};

// The simulator program at a rate, the only port there is (given as an extra port, udev's ports
// left out), and the driver searching it with the real port manager.
struct PtySearch
{
    explicit PtySearch(const char* baud, int remembered = -3)
        : sim({"--baud", baud, "--restart-delay", "100"}), tty(sim.Port(5000)),
          queue(CSystemClock::Instance()), frame(queue), host(queue)
    {
        setenv("TORMEDA_EXTRA_PORTS", (tty + "=Sensor Sim").c_str(), 1);
        list.AddSource(std::make_unique<CExtraPortsSource>(numbers));
        port = std::make_unique<CComPort>(
            &host, CComPortServices{queue, &portServices, &CSystemClock::Instance(), &damaged});
        frame.port = port.get();
        host.port = port.get();
        host.Attach(port.get());
        port->COM_CreatePortManager(frame.GetSafeHwnd());
        list.Refresh();
        const CString number = GetPortIndexFromName(list.GetDisplayName(CString(tty.c_str())), false);
        long n = -1;
        if (ParseLongC(number.str(), n) && n >= 0 && n < 255)
            port->m_iLastBaudByPortNo[static_cast<size_t>(n)] = remembered;
    }
    ~PtySearch() { unsetenv("TORMEDA_EXTRA_PORTS"); }
    bool Search()
    {
        host.SetFrameTimer(44, 200);
        return PumpUntil(
            queue, [&] { return host.Calls("ShowSensorNotFound") + host.Calls("OnConnectionResult") > 0; },
            30000);
    }

    SimProcess sim;
    std::string tty;
    CMessageQueue queue;
    CDataFrame frame;
    CComNumberStore numbers{nullptr};
    CPortList list;
    CPortServices portServices{list, CSystemClock::Instance(), nullptr, {}, {}};
    CTempDir dir;
    DamagedPortSettings damaged{CString(dir.Path().c_str()), "Tormeda", [](const CString&) { return true; }};
    CStreamHost host;
    std::unique_ptr<CComPort> port;
};
} // namespace

TEST(CComPortPty, SearchFindsTheSensorAt921600AndStreams5000ValuesASecond)
{
    PtySearch p("921600");
    ASSERT_FALSE(p.tty.empty());
    ASSERT_TRUE(p.Search());
    ASSERT_EQ(p.host.Calls("SetSensorInitialised"), 1);
    EXPECT_EQ(p.port->m_iBaudrate, 921600);
    EXPECT_EQ(p.port->m_sComPortAkt[0].iState, PORT_REC_ACTIVE);
    // Two rates went unanswered before the sensor's own.
    int prepared = 0;
    for (const auto& call : p.host.calls["SetFrameTimer"])
        prepared += call[0] == 38 ? 1 : 0;
    EXPECT_EQ(prepared, 2);
    PumpUntil(
        p.queue, [&] { return p.port->ZM_GetFlow() == ZM_STOP_MEASURE; }, 3000);

    p.host.adjust.iMeasureRate = 0; // 5000/s
    p.host.adjust.dSamplePeriod = 0.0002;
    p.port->COM_ApplySampleRate();
    p.port->COM_CalcRetryInterval();
    p.host.run.bMeasuring = 1;
    ASSERT_EQ(p.port->COM_ZMCOMConfgStartMeasure(-1, true), 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    PumpUntil(
        p.queue, [&] { return std::chrono::steady_clock::now() >= end; }, 11000);
    p.port->COM_ZMCOMConfgStopMeasure();
    PumpUntil(
        p.queue, [&] { return false; }, 300);
    const long records = p.host.records;
    PumpUntil(
        p.queue, [&] { return false; }, 300);

    EXPECT_EQ(p.port->m_bStreamRunning, 1);
    EXPECT_EQ(p.port->m_bStreamStart, 1) << "a record was lost or repeated";
    EXPECT_GE(records, 48000);
    EXPECT_LE(records, 50500);
    EXPECT_EQ(p.host.jumps, 0);
    EXPECT_EQ(p.host.records, records) << "the sensor streamed on after the stop";
    EXPECT_EQ(p.host.streamWatchFired, 1); // the watch ends the measurement after the stop
    EXPECT_EQ(p.port->COM_GetRxStats().bytesOverflow, 0u);
}

TEST(CComPortPty, SearchFindsTheSensorAtTheFirstRateOr9600OnlyWhenRemembered)
{
    {
        PtySearch p("115200");
        ASSERT_TRUE(p.Search());
        EXPECT_EQ(p.host.Calls("SetSensorInitialised"), 1);
        for (const auto& call : p.host.calls["SetFrameTimer"])
            EXPECT_NE(call[0], 38); // no second rate
    }
    for (int remembered : {-3, 9600})
    {
        PtySearch p("9600", remembered);
        ASSERT_TRUE(p.Search());
        EXPECT_EQ(p.host.Calls("SetSensorInitialised"), remembered == 9600 ? 1 : 0) << remembered;
    }
}

namespace
{
// Measures how late the GUI thread serves a 10 ms timer: a handler that blocks shows as a gap.
class CLatenessProbe : public CMsgTarget
{
public:
    explicit CLatenessProbe(CMessageQueue& queue) : CMsgTarget(queue) { SetTimer(1, kPeriodMs); }
    void OnTimer(UINT_PTR) override
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_bStarted)
            worstMs = std::max(worstMs,
                               std::chrono::duration<double, std::milli>(now - m_last).count() - kPeriodMs);
        m_bStarted = true;
        m_last = now;
    }
    static constexpr UINT kPeriodMs = 10;
    double worstMs = 0.0;

private:
    bool m_bStarted = false;
    std::chrono::steady_clock::time_point m_last;
};
} // namespace

// The search's pauses are timer steps: with the real sleeper the GUI thread is never held, and
// the sensor is found among ports that do not answer.
TEST(CComPortPty, SearchOverThreePortsNeverHoldsTheGuiThread)
{
    SimProcess silentA({"--silent"});
    SimProcess silentB({"--silent"});
    const std::string ttyA = silentA.Port(5000);
    const std::string ttyB = silentB.Port(5000);
    ASSERT_FALSE(ttyA.empty());
    ASSERT_FALSE(ttyB.empty());
    PtySearch p("115200");
    ASSERT_FALSE(p.tty.empty());
    setenv("TORMEDA_EXTRA_PORTS", (ttyA + "=Silent A;" + p.tty + "=Sensor Sim;" + ttyB + "=Silent B").c_str(),
           1);
    p.list.Refresh();
    CLatenessProbe probe(p.queue);
    ASSERT_TRUE(p.Search());
    EXPECT_EQ(p.host.Calls("SetSensorInitialised"), 1);
    EXPECT_EQ(p.port->m_iSensorsFound, 1);
    int candidates = 0;
    for (int i = 0; i < 3; ++i)
        candidates += p.port->m_sComPortAkt[i].iState == PORT_REC_NO_ANSWER ? 1 : 0;
    EXPECT_EQ(candidates, 2);
    // Any of the search's pauses (200 ms and more) held on this thread would show; closing a
    // port waits for its reader's poll, which on a busy machine comes near 150 ms.
    EXPECT_LT(probe.worstMs, 190.0);
}

namespace
{
// The simulator program started with args and the driver connected to it over the real port
// manager, initialised and idle.
struct CPtyConnection
{
    explicit CPtyConnection(std::vector<std::string> args, int baud = 115200)
        : sim(std::make_unique<SimProcess>(std::move(args))), tty(sim->Port(5000))
    {
        list.AddSource(
            std::make_unique<CExtraPortsSource>(numbers, [this] { return CString(tty + "=Sensor Sim"); }));
        frame.port = &port;
        port.m_iBaudrate = baud;
    }
    bool Connect()
    {
        if (tty.empty())
            return false;
        port.COM_CreatePortManager(frame.GetSafeHwnd());
        port.m_pPortMan->SetFlowControl(0);
        if (!port.m_pPortMan->Open(list.GetDisplayName(CString(tty.c_str()))))
            return false;
        port.COM_ZMCOMConfgStartInit();
        if (!PumpUntil(
                queue, [&] { return host.Calls("SetSensorInitialised") == 1; }, 8000))
            return false;
        return PumpUntil(
            queue, [&] { return port.ZM_GetFlow() == ZM_STOP_MEASURE; }, 2000);
    }
    void Pump(int ms)
    {
        PumpUntil(
            queue, [] { return false; }, ms);
    }

    std::unique_ptr<SimProcess> sim;
    std::string tty;
    CMessageQueue queue{CSystemClock::Instance()};
    CComNumberStore numbers{nullptr};
    CPortList list;
    CPortServices services{list, CSystemClock::Instance(), nullptr, {}, {}};
    CDataFrame frame{queue};
    CRecordingHost host;
    CTestComPort port{&host, CComPortServices{queue, &services}};
};
} // namespace

// The ACK of a configuration write whose first block is short: at 9600, where it comes byte by
// byte, and at 115200 cut by the adapter into 3 + 4 bytes 100 ms apart. Each write ends
// re-initialised, with no message.
TEST(CComPortPty, CalibrationWritesEndReinitialisedWhenTheAckComesInPieces)
{
    struct Row
    {
        const char* name;
        const char* baud;
        const char* calib;
        const char* split;
        std::function<bool(CComPort&)> write;
    };
    const std::vector<Row> rows = {
        {"on9600", "9600", "2", "0:0:0", [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibActivate(); }},
        {"off9600", "9600", "3", "0:0:0", [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibDeactivate(); }},
        {"uncertainty9600", "9600", "3", "0:0:0",
         [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibSetInaccuracy(0.25); }},
        {"onSplit", "115200", "2", "6:3:100",
         [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibActivate(); }},
        {"offSplit", "115200", "3", "6:3:100",
         [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibDeactivate(); }},
        {"uncertaintySplit", "115200", "3", "6:3:100",
         [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibSetInaccuracy(0.25); }},
    };
    for (const Row& r : rows)
    {
        CPtyConnection c({"--baud", r.baud, "--calib", r.calib, "--split", r.split, "--restart-delay", "100"},
                         std::atoi(r.baud));
        CRecordingHost& host = c.host;
        CTestComPort& port = c.port;
        host.uncertaintyMode = true;
        ASSERT_TRUE(c.Connect()) << r.name;
        ASSERT_TRUE(r.write(port)) << r.name;
        EXPECT_TRUE(PumpUntil(
            c.queue, [&] { return host.Calls("SetSensorInitialised") == 2; }, 8000))
            << r.name;
        c.Pump(300);
        EXPECT_EQ(host.Calls("SetSensorInitialised"), 2) << r.name;
        EXPECT_EQ(port.m_bInitialising, 0) << r.name;
        EXPECT_TRUE(host.messages.empty()) << r.name << (host.messages.empty() ? "" : host.messages[0]);
    }
}

// The sensor's end of the line goes away just before a calibration write: the write fails, the
// driver is idle and not initialising (so the frame may close), and the user is told once.
TEST(CComPortPty, CalibrationWriteOnALineThatWentAwayEndsIdleWithOneMessage)
{
    CPtyConnection c({"--calib", "2", "--restart-delay", "100"});
    ASSERT_TRUE(c.Connect());
    c.sim.reset(); // the simulator ends: its side of the terminal closes under the driver
    EXPECT_FALSE(c.port.COM_ZMCOMConfgUserCalibActivate());
    c.Pump(1500);
    EXPECT_EQ(c.port.ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_EQ(c.port.m_bInitialising, 0);
    EXPECT_TRUE(c.port.ZM_IsNotInitialising());
    ASSERT_EQ(c.host.messages.size(), 1u);
    EXPECT_GE(CString(c.host.messages[0].c_str()).Find(LangText(5292, 0)), 0) << c.host.messages[0];
}

// The sensor's ACK to 'Z' is lost: the stream watch armed with the 'Z' ends the measurement
// within a second, by the page's time-out (its message), and the stop ends the sensor's stream.
TEST(CComPortPty, StreamWhoseAckIsLostEndsWithinASecondAndTheSensorStops)
{
    CPtyConnection c({"--drop-stream-ack"});
    ASSERT_TRUE(c.Connect());
    int ends = 0;
    int byTimeout = 0;
    std::chrono::steady_clock::time_point endedAt;
    CComPortTimer page(c.queue,
                       [&](UINT_PTR)
                       {
                           if (c.host.run.bMeasuring == 1)
                           {
                               ++byTimeout;
                               c.port.COM_ZMCOMConfgStopMeasure();
                           }
                           c.port.ZM_SetFlow(ZM_STOP_MEASURE);
                           ++ends;
                           endedAt = std::chrono::steady_clock::now();
                       });
    c.host.onSetMeasurePageTimer = [&](UINT id, UINT ms)
    {
        if (id == CComPort::kStreamWatchTimer)
            page.SetTimer(id, ms);
    };
    c.host.adjust.iMeasureRate = 8;
    c.host.adjust.dSamplePeriod = 0.004;
    c.port.COM_ApplySampleRate();
    c.port.COM_CalcRetryInterval();
    c.host.calls.clear();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(c.port.COM_ZMCOMConfgStartMeasure(-1, true), 1);
    ASSERT_TRUE(PumpUntil(
        c.queue, [&] { return ends > 0; }, 3000));
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - start).count(), 1000);
    EXPECT_EQ(byTimeout, 1);
    c.Pump(300);
    const uint64_t skipped = c.port.COM_GetRxStats().bytesSkipped;
    EXPECT_GT(skipped, 0u); // the records came, unacknowledged
    c.Pump(700);
    EXPECT_EQ(c.port.COM_GetRxStats().bytesSkipped, skipped) << "the sensor streams on after the stop";
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(c.host.Calls("UpdateMeasuredValues"), 0);
}
