// The measurement page, the real protocol driver and port manager, and the simulated sensor
// program on a pseudo-terminal at 921600 baud: a streamed measurement from Start to its end.
#include "DialogDriver.h"
#include "HeldReceiveSink.h"
#include "SimMeasureFrame.h"
#include "SimProcess.h"
#include "TempDir.h"

#include "platform/CWinApp.h"
#include "ports/CComNumberStore.h"
#include "ports/CSerialDiscovery.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
// Received blocks and port events to the driver.
class CPortRouter : public CMsgTarget
{
public:
    using CMsgTarget::CMsgTarget;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PORT_DATA_RECEIVED)
            return port->COM_OnDataReceived(wParam, lParam);
        if (message == WM_PORT_EVENT)
            return port->COM_OnPortEvent(wParam, lParam);
        return CMsgTarget::WindowProc(message, wParam, lParam);
    }
    // SetUp sets this before the port manager gets the window's handle. WindowProc uses it
    // unchecked, so no port message may arrive earlier.
    CComPort* port = nullptr;
};

class MeasureDiagramPtyTest : public DialogDriver
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tty.empty());
        // Set before the source is made and the list refreshed, so that the simulator's terminal
        // can be looked up by its path when the port is opened. TearDown removes the variable
        // again.
        setenv("TORMEDA_EXTRA_PORTS", (tty + "=Sensor Sim").c_str(), 1);
        list.AddSource(std::make_unique<CExtraPortsSource>(numbers));
        router.port = &port;
        frame.clock = &m_clock;
        port.m_iBaudrate = 921600;
        port.COM_CreatePortManager(router.GetSafeHwnd());
        list.Refresh();
        port.m_pPortMan->m_sDcb.BaudRate = 921600;
        port.m_pPortMan->SetFlowControl(0);
        ASSERT_TRUE(port.m_pPortMan->Open(list.GetDisplayName(CString(tty.c_str()))));
        ASSERT_TRUE(view.Create("View", "", WS_OVERLAPPED, CRect(0, 0, 640, 480), nullptr, 0));
        app.m_pMainWnd = &view;
        page = std::make_unique<CDlgMeasureDiagram>(frame);
        frame.page = page.get();
        ASSERT_TRUE(page->Create(138, &view));
        page->UpdateControlTexts();
        port.COM_ZMCOMConfgStartInit();
        // Ready means that of the seven controls read by Enables only the second, 1151, is
        // disabled. No test body starts before the sensor has been found.
        ASSERT_TRUE(Pump([&] { return Enables() == "1011111"; }, 5000));
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when an ASSERT in SetUp failed, so neither the page nor
        // the port manager is sure to exist here.
        if (page)
        {
            page->StopPollTimer();
            page->DestroyWindow();
        }
        view.DestroyWindow();
        app.m_pMainWnd = nullptr;
        if (port.m_pPortMan)
            port.m_pPortMan->Close(false);
        unsetenv("TORMEDA_EXTRA_PORTS");
    }
    std::string Enables()
    {
        // One digit for each control in the order of the list, so the position matters: "1011111"
        // has 1151 disabled, "0000000" has all seven disabled.
        std::string s;
        for (UINT id : {1155u, 1151u, 1162u, 1152u, 1154u, 1153u, 1367u})
            s += page->GetDlgItem(id)->IsWindowEnabled() ? '1' : '0';
        return s;
    }
    // The page's timers follow the wall clock: each turn lets a millisecond pass on both.
    bool Pump(const std::function<bool()>& done, int ms)
    {
        // The limit counts turns, not measured time: a sleep may overrun, so 1000 turns take a
        // second or more of wall time. A condition that is always false runs the full count, which
        // the tests use as a plain wait.
        for (int t = 0; t < ms; ++t)
        {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Advance(1);
            Flush();
        }
        return done();
    }

    // Members are built in this order and destroyed in reverse: the simulator must run before tty
    // can ask for its port, port takes the address of portServices, and frame takes port. The page
    // goes first at the end, while everything under it still exists.
    SimProcess sim{{"--baud", "921600"}};
    std::string tty = sim.Port(5000);
    CTempDir dir;
    CComNumberStore numbers{nullptr};
    CPortList list;
    CPortServices portServices{list, CSystemClock::Instance(), nullptr, {}, {}};
    CPortRouter router{m_queue};
    CComPort port{nullptr, CComPortServices{m_queue, &portServices}};
    CSimMeasureFrame frame{CString(dir.File("settings.conf").c_str()), port};
    CWinApp app;
    CWnd view;
    std::unique_ptr<CDlgMeasureDiagram> page;

public:
    // The frame is built from the port, so the port can be given its host only once both exist.
    MeasureDiagramPtyTest() { port.m_pHost = &frame; }
};

TEST_F(MeasureDiagramPtyTest, StreamedMeasurementAt2500EndsAfterItsLastRecord)
{
    frame.settings.m_psMeasureAdjust->iMeasureRate = 1; // 2500/sec
    page->m_bHighSampleRate = 1;
    page->OnBnClickedButtonMeasureStart();
    ASSERT_EQ(port.m_bSOSM, 1);
    Pump([] { return false; }, 1000);
    EXPECT_EQ(port.m_bStreamRunning, 1);
    // At 2500/sec that second brings about 2500 records, and not one byte of them may have
    // overflowed.
    EXPECT_EQ(port.COM_GetRxStats().bytesOverflow, 0u);
    page->OnBnClickedButtonMeasureStop();
    ASSERT_TRUE(Pump([&] { return frame.endMs != 0; }, 3000));
    const uint64_t afterLast = frame.endMs - frame.lastRecordMs;
    // The end follows from the silence after the last record, not from the Stop itself: with the
    // last record at 1500 ms it must fall between 1700 and 1900. The difference is unsigned, so an
    // end before the last record would wrap to a huge number and fail the upper limit.
    EXPECT_GE(afterLast, 200u);
    EXPECT_LE(afterLast, 400u);
    Flush();
    EXPECT_EQ(Enables(), "1011111");
    EXPECT_FALSE(page->IsMeasurementBusy());
    // The frame inherits a messages list from each of two bases, so the name has to be qualified,
    // and both lists must be empty.
    EXPECT_TRUE(frame.CFakeMeasureDiagramHost::messages.empty());
    EXPECT_TRUE(frame.CRecordingHost::messages.empty());
}
} // namespace

namespace
{
// The stream's records as the sensor counted them, from its "stats" answer.
long long SensorRecords(SimProcess& sim)
{
    const std::string answer = sim.Command("stats");
    long long records = -1;
    // An answer of another form gives -1. Two such failures would differ by 0, which the test's
    // lower limit on sent records catches.
    return std::sscanf(answer.c_str(), "ok stats records %lld", &records) == 1 ? records : -1;
}

// A busy machine holds the receive thread back for longer than the stream watch while the sensor
// goes on sending: the measurement goes on and takes every record. A sensor that falls silent
// still ends it, with the page's message, and so does a stream whose start is not acknowledged:
// its records come through but are not taken.
TEST_F(MeasureDiagramPtyTest, AStreamHeldBackBeforeTheReceiveThreadIsNotSilent)
{
    CHeldReceiveSink holder(*port.m_pPortMan);
    holder.Install(PORT_EVENT_REMOVED | PORT_EVENT_ARRIVED);
    frame.settings.m_psMeasureAdjust->iMeasureRate = 6; // 200/sec
    frame.settings.UpdateSamplePeriod();
    // Both counters run on across measurements, so the test compares differences from here and not
    // totals.
    const int before = frame.Calls("UpdateMeasuredValues");
    const long long sentBefore = SensorRecords(sim);
    page->OnBnClickedButtonMeasureStart();
    ASSERT_EQ(port.m_bSOSM, 1);
    Pump([] { return false; }, 1000);
    ASSERT_EQ(port.m_bStreamRunning, 1);
    ASSERT_EQ(port.m_iRetryIntervalMs, 250);

    // The hold of 600 ms is more than twice the 250 ms interval checked above. At 200/sec about
    // 120 records pile up meanwhile.
    holder.HoldNext(600);
    Pump([&] { return holder.Holds() == 1; }, 1500);
    Pump([] { return false; }, 500);
    EXPECT_EQ(holder.Holds(), 1);
    EXPECT_EQ(page->m_psMsureDgrm->bMeasuring, 1) << "the measurement was ended during the hold";
    EXPECT_TRUE(frame.CFakeMeasureDiagramHost::messages.empty());

    page->OnBnClickedButtonMeasureStop();
    ASSERT_TRUE(Pump([&] { return frame.endMs != 0; }, 3000));
    Flush();
    const long long sent = SensorRecords(sim) - sentBefore;
    const int taken = frame.Calls("UpdateMeasuredValues") - before;
    printf("records sent %lld, taken %d\n", sent, taken);
    // More than 400 records at 200/sec means over two seconds of streaming, so the equality below
    // cannot be met by two empty counts.
    EXPECT_GT(sent, 400);
    EXPECT_EQ(taken, sent) << "every record the sensor sent is taken";
    EXPECT_EQ(port.COM_GetRxStats().bytesSkipped, 0u);
    EXPECT_TRUE(frame.CFakeMeasureDiagramHost::messages.empty());

    // A real silence.
    ASSERT_TRUE(Pump([&] { return Enables() == "1011111"; }, 2000));
    // Zero stands for "not ended yet". With the old value left in place the next wait for the end
    // would return at once.
    frame.endMs = 0;
    page->OnBnClickedButtonMeasureStart();
    Pump([] { return false; }, 500);
    ASSERT_EQ(port.m_bStreamRunning, 1);
    EXPECT_EQ(sim.Command("silent on"), "ok silent on");
    ASSERT_TRUE(Pump([&] { return frame.endMs != 0; }, 3000));
    const uint64_t afterLast = frame.endMs - frame.lastRecordMs;
    EXPECT_GE(afterLast, 200u);
    EXPECT_LE(afterLast, 400u);
    Flush();
    ASSERT_EQ(frame.CFakeMeasureDiagramHost::messages.size(), 1u);
    EXPECT_EQ(frame.CFakeMeasureDiagramHost::messages[0], CString("Protocol error identified. (001)"));
    EXPECT_EQ(sim.Command("silent off"), "ok silent off");

    // The acknowledgement is lost.
    ASSERT_TRUE(Pump([&] { return Enables() == "1011111"; }, 2000));
    frame.endMs = 0;
    // Must be ordered before Start, since it concerns the answer to the start request.
    EXPECT_EQ(sim.Command("drop-stream-ack"), "ok drop-stream-ack");
    const uint64_t startMs = m_clock.MonotonicMs();
    page->OnBnClickedButtonMeasureStart();
    ASSERT_TRUE(Pump([&] { return frame.endMs != 0; }, 3000));
    // Measured from the start because no record is taken in this run, which leaves lastRecordMs at
    // an older measurement. Both times come from m_clock.
    EXPECT_LE(frame.endMs - startMs, 1000u);
    EXPECT_EQ(port.m_bStreamRunning, 0);
    Flush();
    // The list was not cleared, so this is the message of the silence plus one for the lost
    // acknowledgement.
    EXPECT_EQ(frame.CFakeMeasureDiagramHost::messages.size(), 2u);
}

TEST_F(MeasureDiagramPtyTest, LostSensorDuringAnAutoRepeatedPolledTriggerMeasurement)
{
    frame.settings.m_psMeasureAdjust->iMeasureRate = 13; // 10/sec
    page->m_bHighSampleRate = 0;
    page->m_chkTriggerAutoRepeat.SetCheck(1);
    // Setting the check mark does not run the click handler, so it is called by hand.
    page->OnBnClickedCheckTriggerAutoRepeat();
    page->OnBnClickedButtonTrigger(); // arm
    ASSERT_EQ(port.m_bSOSM, 0);
    Pump([] { return false; }, 600);
    const int repliesArmed = frame.Calls("UpdateMeasuredValues");
    // At 10/sec 600 ms have room for about six replies; three are enough to show that the armed
    // trigger polls.
    EXPECT_GE(repliesArmed, 3);
    page->OnBnClickedButtonMeasureStart(); // the trigger's start event
    Pump([] { return false; }, 300);

    // The frame's call when the port is removed.
    page->ResetToDisconnected();
    Pump([] { return false; }, 200); // a reply on its way may still come
    // Counted only after the late reply has had its time. The 1500 ms that follow would bring
    // about 15 more replies if polling went on.
    const int replies = frame.Calls("UpdateMeasuredValues");
    Pump([] { return false; }, 1500);
    EXPECT_EQ(frame.Calls("UpdateMeasuredValues"), replies) << "no request after the loss";
    EXPECT_EQ(Enables(), "0000000");
    EXPECT_EQ(page->m_psMsureDgrm->bTrggrArmed, 0);
    EXPECT_FALSE(page->IsMeasurementBusy());

    // The sensor is found again: ready, not armed.
    port.COM_ZMCOMConfgStartInit();
    ASSERT_TRUE(Pump([&] { return Enables() == "1011111"; }, 5000));
    Pump([] { return false; }, 500);
    EXPECT_EQ(page->m_psMsureDgrm->bTrggrArmed, 0);
    EXPECT_EQ(page->m_psMsureDgrm->bMeasuring, 0);
    EXPECT_FALSE(page->m_MMTimer.IsRunning()) << "nothing polls";
}
} // namespace
