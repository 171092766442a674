// The measurement page over the real protocol driver and the simulated sensor: a streamed
// measurement from Start to its end, and a polled trigger measurement whose sensor goes away.
#include "DialogDriver.h"
#include "SimMeasureFrame.h"
#include "TempDir.h"

#include "pages/settings/CDlgMeasureDiagram.h"
#include "platform/CWinApp.h"
#include "protocol/ZMFlow.h"

#include <chrono>
#include <thread>

namespace
{
SensorSimIdentity FastSensor()
{
    SensorSimIdentity id;
    id.baudRate = 921600;
    return id;
}

class MeasureDiagramSimTest : public DialogDriver
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bench.opened);
        frame.clock = &bench.clock;
        bench.port.m_pHost = &frame;
        ASSERT_TRUE(view.Create("View", "", WS_OVERLAPPED, CRect(0, 0, 640, 480), nullptr, 0));
        app.m_pMainWnd = &view;
        page = std::make_unique<CDlgMeasureDiagram>(frame);
        frame.page = page.get();
        ASSERT_TRUE(page->Create(138, &view));
        page->UpdateControlTexts();
        bench.port.COM_ZMCOMConfgStartInit();
        ASSERT_TRUE(Pump([&] { return Enables() == "1011111"; }, 5000));
        ASSERT_EQ(Enables(), "1011111");
    }
    void TearDown() override
    {
        page->StopPollTimer();
        page->DestroyWindow();
        view.DestroyWindow();
        app.m_pMainWnd = nullptr;
    }
    std::string Enables()
    {
        std::string s;
        for (UINT id : {1155u, 1151u, 1162u, 1152u, 1154u, 1153u, 1367u})
            s += page->GetDlgItem(id)->IsWindowEnabled() ? '1' : '0';
        return s;
    }
    // The sensor, the driver and the page's timers a millisecond at a time; with realTime the
    // poll timer's ticks, which run on the wall clock, come in as well.
    bool Pump(const std::function<bool()>& done, int ms, bool realTime = false)
    {
        for (int t = 0; t < ms; ++t)
        {
            if (done())
                return true;
            bench.queue.AdvanceTime(bench.clock, 1);
            Advance(1);
            if (realTime)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                Flush();
            }
            bench.sim.Poll();
            for (const CString& write : bench.sim.TakeOutput())
            {
                received += write;
                if (holdBack)
                    heldBack += write;
                else
                    bench.Deliver(write);
            }
        }
        return done();
    }
    int RawRequestsSince(size_t from)
    {
        int n = 0;
        for (size_t i = from; i < bench.wire.writes.size(); ++i)
            n += bench.wire.writes[i].GetLength() > 1 && bench.wire.writes[i].GetAt(1) == 'A';
        return n;
    }

    // A streamed measurement at 2500/s that the given step ends: the torques handed to the frame
    // and those of the whole records that reached the driver after the stream's acknowledgement.
    void StreamUntilEnded(const std::function<void()>& end, std::vector<int>& handed, std::vector<int>& whole)
    {
        frame.settings.m_psMeasureAdjust->iMeasureRate = 1;
        page->m_bHighSampleRate = 1;
        frame.onUpdateMeasuredValues = [&](int event)
        {
            if (event == 0)
                handed.push_back(static_cast<int>(bench.port.m_dRawValue[0]));
        };
        received.Empty();
        page->OnBnClickedButtonMeasureStart();
        ASSERT_EQ(bench.port.m_bSOSM, 1);
        Pump([] { return false; }, 300);
        ASSERT_TRUE(bench.sim.IsStreaming());
        end();
        const bool ended = Pump([&] { return frame.endMs != 0; }, 3000);
        frame.onUpdateMeasuredValues = nullptr;
        ASSERT_TRUE(ended);
        const std::string bytes = received.str();
        const size_t ack = bytes.find(std::string("\x02\x06\xFF\x01\x00\x06\x17", 7));
        ASSERT_NE(ack, std::string::npos);
        for (size_t at = ack + 7; at + 5 <= bytes.size(); at += 5)
            whole.push_back(CVarnholt_Send::VarnSend_DecodeS16(static_cast<BYTE>(bytes[at + 1]),
                                                                 static_cast<BYTE>(bytes[at + 2])));
    }

    CTempDir dir;
    CString received;
    // What the sensor sends is kept back from the driver while set.
    bool holdBack = false;
    CString heldBack;
    CComPortBench bench{FastSensor(), false};
    CSimMeasureFrame frame{CString(dir.File("settings.conf").c_str()), bench.port};
    CWinApp app;
    CWnd view;
    std::unique_ptr<CDlgMeasureDiagram> page;
};

TEST_F(MeasureDiagramSimTest, StreamedMeasurementEndsAfterItsLastRecord)
{
    frame.settings.m_psMeasureAdjust->iMeasureRate = 1; // 2500/sec
    page->m_bHighSampleRate = 1;
    page->OnBnClickedButtonMeasureStart();
    ASSERT_EQ(bench.port.m_bSOSM, 1);
    Pump([] { return false; }, 500);
    EXPECT_TRUE(bench.sim.IsStreaming());
    EXPECT_GT(frame.lastRecordMs, 0u);

    const size_t before = bench.wire.writes.size();
    page->OnBnClickedButtonMeasureStop();
    ASSERT_TRUE(Pump([&] { return frame.endMs != 0; }, 3000));
    // Ten stop bytes and nothing else.
    std::string written;
    for (size_t i = before; i < bench.wire.writes.size(); ++i)
        written += bench.wire.writes[i].str();
    EXPECT_EQ(written, std::string(10, '\x02'));
    EXPECT_FALSE(bench.sim.IsStreaming());
    const uint64_t afterLast = frame.endMs - frame.lastRecordMs;
    EXPECT_GE(afterLast, 200u);
    EXPECT_LE(afterLast, 350u);
    Flush();
    EXPECT_EQ(Enables(), "1011111");
    EXPECT_FALSE(page->IsMeasurementBusy());
    EXPECT_TRUE(frame.CFakeMeasureDiagramHost::messages.empty());
    EXPECT_TRUE(frame.CRecordingHost::messages.empty());
}

// The driver holds each record until the counters of the records after it are in sequence too;
// on every road to the end the records it still held are values, the last one the sensor sent
// included.
TEST_F(MeasureDiagramSimTest, TheLastRecordsOfAStreamAreValuesHoweverItEnds)
{
    const struct
    {
        const char* name;
        std::function<void()> end;
    } roads[] = {{"Stop", [this] { page->OnBnClickedButtonMeasureStop(); }},
                 {"sensor silent, the stream watch", [this] { bench.sim.SetSilent(true); }},
                 {"line lost", [this] { bench.sim.SetDisconnected(true); }}};
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        std::vector<int> handed, whole;
        StreamUntilEnded(road.end, handed, whole);
        EXPECT_GT(whole.size(), 500u);
        EXPECT_EQ(handed.size(), whole.size());
        EXPECT_EQ(handed, whole);
        // The next measurement starts from a sensor that answers again.
        bench.sim.SetSilent(false);
        bench.sim.SetDisconnected(false);
        frame.endMs = 0;
        Flush();
        if (!Pump([&] { return Enables() == "1011111"; }, 3000))
            break;
    }
}

// Two bytes lost on the line inside the second-last record of a stream that the Stop then ends:
// the gap shows only as part of a record left at the end. The records the driver still held are
// no rows (one of them is made of bytes from both sides of the gap), and the user is told that
// values were lost on the line.
TEST_F(MeasureDiagramSimTest, BytesLostInsideTheLastRecordsOfAStreamAreToldAsAGap)
{
    frame.settings.m_psMeasureAdjust->iMeasureRate = 1; // 2500/sec
    page->m_bHighSampleRate = 1;
    std::vector<int> handed;
    frame.onUpdateMeasuredValues = [&](int event)
    {
        if (event == 0)
            handed.push_back(static_cast<int>(bench.port.m_dRawValue[0]));
    };
    received.Empty();
    page->OnBnClickedButtonMeasureStart();
    ASSERT_EQ(bench.port.m_bSOSM, 1);
    Pump([] { return false; }, 300);
    ASSERT_TRUE(bench.sim.IsStreaming());
    // The sensor's last records reach the driver in one block, after the Stop, with the gap.
    holdBack = true;
    Pump([] { return false; }, 10);
    page->OnBnClickedButtonMeasureStop();
    Pump([] { return false; }, 30);
    ASSERT_FALSE(bench.sim.IsStreaming());
    holdBack = false;
    const std::string bytes = received.str();
    const size_t ack = bytes.find(std::string("\x02\x06\xFF\x01\x00\x06\x17", 7));
    ASSERT_NE(ack, std::string::npos);
    const size_t records = (bytes.size() - ack - 7) / 5;
    ASSERT_EQ((bytes.size() - ack - 7) % 5, 0u);
    const size_t gap = ack + 7 + (records - 2) * 5 + 3; // the second value of the second-last record
    const size_t deliveredBefore = bytes.size() - static_cast<size_t>(heldBack.GetLength());
    ASSERT_GE(gap, deliveredBefore) << "the sensor's last records were not held back";
    const std::string held = heldBack.str();
    const size_t at = gap - deliveredBefore;
    bench.Deliver(CString(held.substr(0, at).c_str(), static_cast<int>(at)) +
                  CString(held.substr(at + 2).c_str(), static_cast<int>(held.size() - at - 2)));
    ASSERT_TRUE(Pump([&] { return frame.endMs != 0; }, 3000));
    frame.onUpdateMeasuredValues = nullptr;
    Flush();

    // The rows end before the three records held when the stream ended, the one the gap cut among them.
    std::vector<int> before;
    for (size_t at = ack + 7; at + 5 <= bytes.size() && before.size() + 4 < records; at += 5)
        before.push_back(CVarnholt_Send::VarnSend_DecodeS16(static_cast<BYTE>(bytes[at + 1]),
                                                            static_cast<BYTE>(bytes[at + 2])));
    printf("%zu records sent, %zu handed on\n", records, handed.size());
    EXPECT_EQ(handed, before);
    ASSERT_EQ(frame.CFakeMeasureDiagramHost::messages.size(), 1u);
    EXPECT_NE(frame.CFakeMeasureDiagramHost::messages[0].str().find("lost on the line"), std::string::npos)
        << frame.CFakeMeasureDiagramHost::messages[0].GetString();
    EXPECT_EQ(Enables(), "1011111");
}

TEST_F(MeasureDiagramSimTest, LostSensorDuringAnAutoRepeatedTriggerMeasurement)
{
    frame.settings.m_psMeasureAdjust->iMeasureRate = 13; // 10/sec, polled
    page->m_bHighSampleRate = 0;
    page->m_chkTriggerAutoRepeat.SetCheck(1);
    page->OnBnClickedCheckTriggerAutoRepeat();
    page->OnBnClickedButtonTrigger(); // arm
    ASSERT_EQ(bench.port.m_bSOSM, 0);
    size_t mark = bench.wire.writes.size();
    Pump([] { return false; }, 600, true);
    EXPECT_GE(RawRequestsSince(mark), 3);
    page->OnBnClickedButtonMeasureStart(); // the trigger's start event
    Pump([] { return false; }, 200, true);

    // The frame's call when the port is removed.
    page->ResetToDisconnected();
    mark = bench.wire.writes.size();
    Pump([] { return false; }, 1500, true);
    EXPECT_EQ(RawRequestsSince(mark), 0);
    EXPECT_EQ(Enables(), "0000000");
    EXPECT_EQ(page->m_psMsureDgrm->bTrggrArmed, 0);
    EXPECT_EQ(page->m_psMsureDgrm->bMeasuring, 0);
    EXPECT_FALSE(page->IsMeasurementBusy());

    // The sensor is found again: ready, not armed.
    bench.port.COM_ZMCOMConfgStartInit();
    ASSERT_TRUE(Pump([&] { return Enables() == "1011111"; }, 5000));
    Pump([] { return false; }, 500, true);
    EXPECT_EQ(page->m_psMsureDgrm->bTrggrArmed, 0);
    EXPECT_EQ(page->GetDlgItem(1152)->GetWindowText(), CString("Trigger\nswitch on"));
}
} // namespace
