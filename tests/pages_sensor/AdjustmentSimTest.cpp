// The adjustment page and its wizards over the real protocol driver and the simulated sensor:
// the readings per state, the block the sensor stores, the restart and the new initialisation.

#include "ComPortTestSupport.h"
#include "DialogDriver.h"
#include "HexBytes.h"

#include "pages/sensor/CDlgSensorCalibration.h"
#include "platform/CEdit.h"
#include "platform/CStringTable.h"
#include "protocol/ZMFlow.h"

namespace
{
// The driver's host as the frame is: the protocol's call-backs go to the page, the poll timer is
// played by the test.
class CPageBridge : public CRecordingHost, public ISensorCalibrationHost
{
public:
    // The page takes the bridge in its own constructor, so it cannot be passed in here. Start sets
    // the page pointer afterwards, before the driver begins its initialisation, because the
    // call-backs below use it without a check.
    explicit CPageBridge(CComPort& port) : m_port(port) {}
    CDlgSensorCalibration* page = nullptr;
    // No timer runs behind this flag: StartPollTimer and StopPollTimer only switch it, and Pump
    // sends the raw value requests while it is true.
    bool polling = false;
    bool busy = false;

    // ---- IComPortHost ----
    bool StartPollTimer(UINT) override { return polling = true; }
    void StopPollTimer() override { polling = false; }
    void SetControlMode(int mode) override { run.iCtrlMode = static_cast<DWORD>(mode); }
    void CalibProgressTick(int kind) override { page->ProgressTick(kind); }
    void CloseZeroReadingDialog() override { page->CloseZeroReadingDialog(); }
    void EndWaitAndCloseEndReading() override { page->EndWaitAndCloseEndReading(); }
    bool ComputeAdjustment(int* errorBits) override { return page->ComputeAdjustment(errorBits); }
    bool IsUserAdjustmentMode() override { return page->IsUserAdjustmentMode(); }
    bool IsUncertaintyMode() override { return page->IsUncertaintyMode(); }
    void SetUserCalibActive(BYTE active) override { page->SetUserCalibActive(active); }
    void EnableAdjustButtons(bool enable) override { page->EnableAdjustButtons(enable ? 1 : 0); }
    // The counter lets a test wait for the end of a restart. Channels that are not idle mean a
    // wizard still waits in its end reading, so that dialog is closed here; with idle channels
    // only the busy flag is cleared.
    void OnConnectionResult() override
    {
        ++connectionResults;
        if (!m_port.COM_IsCalibChannelIdle())
            page->EndWaitAndCloseEndReading();
        busy = false;
    }
    int GetLanguageOffset() override { return 0; }
    void EndBusyCursor() override { busy = false; }
    void BeginBusyCursor() override { busy = true; }

    // ---- ISensorCalibrationHost ----
    bool IsStartUpPending() override { return false; }
    int ShowMessageBox(const CString& text, UINT) override
    {
        // The list comes from CRecordingHost, so the page's boxes and the protocol's own messages
        // are counted together.
        messages.push_back(text.str());
        return IDOK;
    }
    void RegisterCalibDialog(UINT message, CWnd* dialog) override { dialogs[message] = dialog; }
    CWnd* GetCalibDialog(UINT message) override
    {
        // An unknown message gets a null entry in the map and gives null. A registered dialog
        // whose window is not created gives null as well, so the page is never handed a dialog
        // without a window.
        CWnd* w = dialogs[message];
        return w && w->IsCreated() ? w : nullptr;
    }
    void ClearCalibDialogs() override { dialogs.clear(); }
    int GetControlState() override { return static_cast<int>(run.iCtrlMode); }
    // The answer is the same for every input: a nominal torque of 100 N·m. The 60 that the tests
    // type as adjust value is therefore 0.6 of it.
    CString FormatTorqueWithUnit(const CString&, CString* number, CString* unit, int* unitId) override
    {
        *number = "100,0";
        *unit = "N·m";
        *unitId = 5092;
        return "100,0 N·m";
    }
    double ReadNumberFromEdit(CEdit& edit, BYTE&, const CString&) override
    {
        // The tests type decimal commas, which atof would stop at: "0,05" would be read as 0
        // without the replacement. Text that does not start with a number also gives 0.
        CString t = edit.GetWindowText();
        t.Replace(",", ".");
        return std::atof(t.GetString());
    }
    // The page works on the driver's own records, not on a copy, so what it computes from the
    // readings is there for the driver when it writes the block.
    CalibChannelRecord* GetCalibChannels() override { return m_port.m_sCalibChannel; }
    const SensorInfoRecord& GetSensorInfo() override { return m_port.m_sSensorInfo; }
    void ResetCalibChannels() override { m_port.COM_ResetCalibChannels(); }
    void SetCalibChannelsRunning() override { m_port.COM_SetCalibChannelsRunning(); }
    void SetCalibChannelsIdle() override { m_port.COM_SetCalibChannelsIdle(); }
    int ReadRawCalib(int mode) override { return m_port.COM_ZMCOMConfgReadRawCalib(mode); }
    bool DeactivateUserCalib() override { return m_port.COM_ZMCOMConfgUserCalibDeactivate(); }
    bool IsUncertaintyValid(double percent) override
    {
        // Starts as false, so a value counts as valid only if the driver says so.
        bool valid = false;
        m_port.COM_GetInaccuracy(&valid, nullptr, &percent);
        return valid;
    }
    bool SetUncertainty(double percent) override
    {
        return m_port.COM_ZMCOMConfgUserCalibSetInaccuracy(percent);
    }
    int GetFlow() override { return m_port.ZM_GetFlow(); }
    bool LastConfigWriteFailed() override { return m_port.COM_LastConfigWriteFailed(); }
    // Three things have to stop together: the requests for new values, the driver's flow, and the
    // handler for replies, so that an answer still under way finds no analysis waiting for it.
    void AbortCalibReading() override
    {
        polling = false;
        m_port.ZM_SetFlow(ZM_STOP_MEASURE);
        m_port.m_pfnAnalyse = nullptr;
    }

    // Keyed by the message a dialog was registered under. The pointers are not owned.
    std::map<UINT, CWnd*> dialogs;
    int connectionResults = 0;

private:
    // The port belongs to the bench, which therefore has to outlive the bridge.
    CComPort& m_port;
};

// calibState 2 starts a sensor on its factory calibration, 3 one with an active user adjustment.
// The span of 20000 equals the step between the raw counts with the control signal off and on that
// Start sets.
SensorSimIdentity Identity(BYTE calibState)
{
    SensorSimIdentity id;
    id.calibState = calibState;
    id.rangeCode = CSensorSim::EncodeCodedDecimal(10000.0);
    id.span = 20000;
    return id;
}

// Joins the bench (driver, wire, simulated sensor) with the page through the bridge. The wizards
// block inside RunAdjustment or DefineUncertainty, so each test first queues one handler per
// expected dialog, and these handlers call Pump to let the sensor and the driver work while the
// dialog is open.
class AdjustmentSimTest : public DialogDriver
{
protected:
    // Leaves a connected sensor, an idle driver and a page with usable buttons. The bridge must be
    // the port's host and know its page before the initialisation starts. A failed ASSERT in here
    // leaves only Start, not the test that called it.
    void Start(BYTE calibState)
    {
        bench = std::make_unique<CComPortBench>(Identity(calibState), false);
        // A short restart keeps the new initialisation well inside the 5000 ms that the tests
        // allow for it.
        bench->sim.SetRestartDelayMs(50);
        bridge = std::make_unique<CPageBridge>(bench->port);
        bench->port.m_pHost = bridge.get();
        page = std::make_unique<CDlgSensorCalibration>(bridge.get());
        bridge->page = page.get();
        ASSERT_TRUE(view.Create(226, nullptr));
        ASSERT_TRUE(page->Create(137, &view));
        view.ShowWindow(SW_SHOW);
        page->ShowWindow(SW_SHOW);
        SetPage(page.get());
        Activate(view);
        bench->port.COM_ZMCOMConfgStartInit();
        ASSERT_TRUE(Pump([&] { return bench->port.ZM_GetFlow() == ZM_STOP_MEASURE; }, 5000));
        SimAdjustmentRaw raw;
        // Both channels read 32000 unloaded, 20000 more with the control signal and 16000 more
        // under load, so the load gives 16000 / 20000 = 0.8 of the control step.
        raw.off[0] = raw.off[1] = 32000;
        raw.on[0] = raw.on[1] = 52000;
        raw.loaded[0] = raw.loaded[1] = 48000;
        bench->sim.SetAdjustmentRaw(raw);
        // The initialisation has written to the wire and reported its result. Both records start
        // afresh, so that BlockWrites and connectionResults show only what the test itself causes.
        bench->wire.writes.clear();
        bridge->connectionResults = 0;
        // As the measurement page does once the sensor is connected.
        page->EnableAdjustButtons(1);
    }
    void TearDown() override
    {
        // The page is null when a test has already torn everything down itself and the framework
        // calls this once more. The page goes before the view, its parent.
        if (page)
            page->DestroyWindow();
        view.DestroyWindow();
    }

    // The sensor and the driver together, with the page's poll requesting raw values.
    bool Pump(const std::function<bool()>& done, int ms)
    {
        // Each turn of the loop is one simulated millisecond, so ms limits simulated time, not
        // real time. It moves the bench's clock; the page's own watch is moved with Advance.
        const int period = static_cast<int>(bench->port.COM_RawCalibPeriodMs());
        for (int t = 0; t < ms; ++t)
        {
            if (done())
                return true;
            // Since t starts at 0 in each call, a polling page gets a request in the first turn
            // and then one per period.
            if (bridge->polling && t % period == 0)
                bench->port.COM_ZMCOMConfgReadRawInit();
            // Time moves first, then the sensor works, then its replies go to the driver. A reply
            // has thus been handled before done is asked again at the top of the next turn.
            bench->queue.AdvanceTime(bench->clock, 1);
            bench->sim.Poll();
            for (const CString& write : bench->sim.TakeOutput())
                bench->Deliver(write);
        }
        // Asked once more, because the last turn may have brought the result. A condition that is
        // always false just lets the time pass.
        return done();
    }
    // The block writes ('F') so far, as written.
    std::vector<CString> BlockWrites() const
    {
        std::vector<CString> out;
        // The length is checked because the tests read the block's number at index 5.
        for (const CString& w : bench->wire.writes)
            if (w.GetLength() > 5 && w.GetAt(1) == 'F')
                out.push_back(w);
        return out;
    }
    // Reads the block from the simulated sensor, not from the driver, so it shows what arrived.
    // The offset counts from the start of the block.
    std::string StoredBytes(int first, int count) const
    {
        return ToHex(bench->sim.Block(0x82).Mid(first, count));
    }

    // The order matters on destruction, which runs backwards: the page goes first, then the bridge
    // it points to, then the bench whose port the bridge refers to, and the view last.
    CDialog view{226};
    std::unique_ptr<CComPortBench> bench;
    std::unique_ptr<CPageBridge> bridge;
    std::unique_ptr<CDlgSensorCalibration> page;
};

// Four dialogs in a row: warning, zero and control reading, adjust value, end reading.
TEST_F(AdjustmentSimTest, FullRunWritesTheNewCalibrationOnceAndEndsAfterTheNewInitialisation)
{
    Start(2);
    std::vector<int> flowsOfBlockWrites;
    OnNextModal([&](CDialog&) { Click(1u); });
    OnNextModal(
        [&](CDialog& d)
        {
            Click(1u);
            EXPECT_TRUE(Pump([&] { return d.IsEnding(); }, 60000)) << "zero and control readings";
        });
    OnNextModal(
        [&](CDialog&)
        {
            Item(1222)->SetWindowText("60");
            Click(1u);
        });
    OnNextModal(
        [&](CDialog& d)
        {
            // The load comes on only now, since the zero and control readings need the unloaded
            // sensor.
            bench->sim.SetLoaded(true);
            const size_t before = BlockWrites().size();
            EXPECT_TRUE(Pump(
                [&]
                {
                    // The flow moves on after the write, so it is taken in the first turn that
                    // sees the new block. The check for an empty list keeps it to that one entry.
                    if (BlockWrites().size() > before && flowsOfBlockWrites.empty())
                        flowsOfBlockWrites.push_back(bench->port.ZM_GetFlow());
                    return d.IsEnding();
                },
                60000));
            EXPECT_EQ(page->m_iProgressPos, 4000);
        });
    page->RunAdjustment(1);
    ASSERT_EQ(BlockWrites().size(), 1u);
    EXPECT_EQ(flowsOfBlockWrites, (std::vector<int>{ZM_SET_NEW_USERCALIB}));
    EXPECT_EQ(ToHex(BlockWrites()[0].Mid(5, 1)), "82");
    // The first value, 0x6000, is 24576 = 0.75 × 32768, where 0.75 is the wanted 60 / 100 over the
    // measured 16000 / 20000. The closing 4E 20 is 20000, the control step of each channel.
    EXPECT_EQ(StoredBytes(5, 16), "60 00 03 00 60 00 03 00 80 00 80 00 4E 20 4E 20");
    EXPECT_EQ(bench->sim.CalibState(), 3) << "the sensor works with the user adjustment";
    EXPECT_EQ(bridge->connectionResults, 1) << "restarted and initialised again";
    EXPECT_FALSE(bridge->busy);
    EXPECT_TRUE(bench->port.COM_IsCalibChannelIdle());
    EXPECT_TRUE(bridge->messages.empty());
}

TEST_F(AdjustmentSimTest, SilentSensorDuringTheZeroReadingEndsTheWizardWithNothingWritten)
{
    Start(2);
    OnNextModal([&](CDialog&) { Click(1u); });
    OnNextModal(
        [&](CDialog& d)
        {
            bench->sim.SetSilent(true);
            Click(1u);
            // The page's requests go out and stay without an answer for 100 ms; then the page's
            // own watch gets its 2 s.
            Pump([] { return false; }, 100);
            Advance(2000);
            EXPECT_TRUE(d.IsEnding());
        });
    page->RunAdjustment(1);
    EXPECT_TRUE(BlockWrites().empty());
    EXPECT_FALSE(bridge->polling);
    EXPECT_FALSE(bridge->busy);
    // ASSERT, not EXPECT, because the next line reads the first element.
    ASSERT_EQ(bridge->messages.size(), 1u);
    EXPECT_EQ(bridge->messages[0], LangText(5267, 0).str());
    EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_TRUE(page->GetDlgItem(1214)->IsWindowEnabled()) << "the page's buttons are usable again";
}

TEST_F(AdjustmentSimTest, ControlSwitchWithoutAckEndsTheWizardWithinSeconds)
{
    Start(2);
    OnNextModal([&](CDialog&) { Click(1u); });
    OnNextModal(
        [&](CDialog& d)
        {
            Click(1u);
            // The zero reading completes; the sensor then stops answering the control switch.
            Pump([&] { return bench->port.ZM_GetFlow() == ZM_SET_CTRL_ON; }, 30000);
            // Silent only from here on, so the zero reading is complete and the switch of the
            // control signal is the step that stays unanswered.
            bench->sim.SetSilent(true);
            // Driver and page keep separate times, so both are moved in small equal steps. Twenty
            // rounds of 250 ms give the wizard 5 s at the most.
            for (int i = 0; i < 20 && !d.IsEnding(); ++i)
            {
                Pump([] { return false; }, 250);
                Advance(250);
            }
            EXPECT_TRUE(d.IsEnding());
        });
    page->RunAdjustment(1);
    EXPECT_TRUE(BlockWrites().empty());
    EXPECT_FALSE(bridge->busy);
    ASSERT_EQ(bridge->messages.size(), 1u) << "the protocol's watchdog gave up quietly; the page tells";
    EXPECT_EQ(bridge->messages[0], LangText(5267, 0).str());
    EXPECT_TRUE(bench->port.COM_IsCalibChannelIdle());
    EXPECT_TRUE(page->GetDlgItem(1214)->IsWindowEnabled());
}

TEST_F(AdjustmentSimTest, AReplyDelayedAcrossAStageBoundaryDoesNotCountInTheNextStage)
{
    Start(2);
    bool injected = false;
    OnNextModal([&](CDialog&) { Click(1u); });
    OnNextModal(
        [&](CDialog& d)
        {
            Click(1u);
            // The control signal is on and its readings come: one of the zero stage, held back
            // by the sensor, comes among them.
            ASSERT_TRUE(Pump(
                [&]
                {
                    // Waits until stage 2, the control reading, has counted a sample, so the late
                    // reply arrives in the middle of the stage and not at its edge.
                    return bench->port.ZM_GetFlow() == ZM_READ_RAW_CALIB_INIT &&
                           bench->port.m_iRawCalibStage == 2 && bench->port.m_iSampleCounter >= 1;
                },
                30000));
            std::vector<BYTE> zero(9, 0);
            CVarnholt_Send::VarnSend_EncodeU16(32000, zero[0], zero[1]);
            CVarnholt_Send::VarnSend_EncodeU16(32000, zero[2], zero[3]);
            // Goes straight to the driver, past the simulated sensor, whose own replies carry
            // 52000 at this time.
            bench->Deliver(SensorReply('A', zero));
            injected = true;
            EXPECT_TRUE(Pump([&] { return d.IsEnding(); }, 60000));
        });
    OnNextModal([&](CDialog&) { Click(2u); });
    page->RunAdjustment(1);
    // The ASSERT inside the handler leaves only the handler, so this makes sure that the late
    // reply was really sent.
    ASSERT_TRUE(injected);
    for (int k = 0; k < 2; ++k)
    {
        // A single 32000 among the control samples would show: nine samples of 52000 and that one
        // would give a mean of 50000.
        EXPECT_EQ(bench->port.m_sCalibChannel[k].dMean[0], 32000.0) << k;
        EXPECT_EQ(bench->port.m_sCalibChannel[k].dMean[2], 52000.0) << k;
        EXPECT_EQ(bench->port.m_sCalibChannel[k].uReading[2], 52000u) << k;
    }
}

// Each case leaves the wizard at a different dialog, and the same state of rest is expected after
// all of them.
TEST_F(AdjustmentSimTest, AWizardThatEndsWithoutAWriteLeavesTheProtocolAtRest)
{
    struct Case
    {
        const char* name;
        DWORD zero;         // the unloaded counts of both channels
        bool cancelAtValue; // Cancel in the adjust value's dialog
        UINT message;       // 5266 from the page, 5269 from the protocol, 0 none
    };
    const Case cases[] = {
        {"the load was not there", 32000, false, 5269},
        {"zero points out of range", 20000, false, 5266},
        {"cancel at the adjust value", 32000, true, 0},
    };
    for (const Case& c : cases)
    {
        Start(2);
        SimAdjustmentRaw raw;
        // The steps of 20000 and 16000 stay the same in each case, so only the position of the
        // zero point differs: 20000 gives 40000 with the control signal and 36000 under load.
        raw.off[0] = raw.off[1] = c.zero;
        raw.on[0] = raw.on[1] = c.zero + 20000;
        raw.loaded[0] = raw.loaded[1] = c.zero + 16000;
        bench->sim.SetAdjustmentRaw(raw);
        OnNextModal([&](CDialog&) { Click(1u); });
        OnNextModal(
            [&](CDialog& d)
            {
                Click(1u);
                EXPECT_TRUE(Pump([&] { return d.IsEnding(); }, 60000)) << c.name;
            });
        // With the zero points out of range the wizard ends after the reading and never asks for a
        // value, so no handler is queued for it.
        if (c.message != 5266)
            OnNextModal(
                [&](CDialog&)
                {
                    if (c.cancelAtValue)
                        Click(2u);
                    else
                    {
                        Item(1222)->SetWindowText("60");
                        Click(1u);
                    }
                });
        if (c.message == 5269)
            // The sensor stays unloaded: the end reading gives the zero counts again.
            OnNextModal([&](CDialog& d)
                        { EXPECT_TRUE(Pump([&] { return d.IsEnding(); }, 60000)) << c.name; });
        page->RunAdjustment(1);
        EXPECT_TRUE(BlockWrites().empty()) << c.name;
        EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_STOP_MEASURE) << c.name;
        EXPECT_FALSE(bridge->polling) << c.name;
        EXPECT_FALSE(bridge->busy) << c.name;
        // The page's message boxes and the protocol's messages alike.
        if (c.message)
            EXPECT_EQ(bridge->messages, std::vector<std::string>{LangText(c.message, 0).str()}) << c.name;
        else
            EXPECT_TRUE(bridge->messages.empty()) << c.name;
        EXPECT_TRUE(page->GetDlgItem(1214)->IsWindowEnabled()) << c.name;
        // Each case needs a new sensor and driver. The windows are destroyed first, then the
        // objects in the order of their dependence: page, bridge, bench.
        TearDown();
        page.reset();
        bridge.reset();
        bench.reset();
    }
}

TEST_F(AdjustmentSimTest, DeleteSpoilsOnlyTheSumsOfTheUserBlockAndRestarts)
{
    Start(3);
    ASSERT_TRUE(page->GetDlgItem(1215)->IsWindowEnabled()) << "the user adjustment is active";
    // A copy taken before the delete, to compare the written frame with.
    const CString before = bench->port.m_strBlockRtUserCalib;
    OnNextModal([&](CDialog&) { Click(2u); });
    Click(1215u);
    EXPECT_TRUE(BlockWrites().empty()) << "No writes nothing";

    OnNextModal([&](CDialog&) { Click(1u); });
    Click(1215u);
    ASSERT_EQ(BlockWrites().size(), 1u);
    // No simulated time has passed since the click, so the driver still stands at the step that
    // sent the write.
    EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_USERCALIB_DEACTIVATE);
    // The 32 data bytes as read, but for four sums each 0x33 lower.
    const CString written = bench->port.m_sConfigBlocks[6].strWriteFrame;
    // The loop below reads up to index 37 of both, so shorter frames have to stop the test here.
    ASSERT_GE(written.GetLength(), 38);
    ASSERT_GE(before.GetLength(), 38);
    int changed = 0;
    for (int i = 6; i < 38; ++i)
        if (written.GetAt(i) != before.GetAt(i))
        {
            ++changed;
            // The cast keeps the difference in one byte, so a sum that wraps is accepted too: 0x10
            // lowered by 0x33 becomes 0xDD, and 0x10 - 0xDD is 0x33 again.
            EXPECT_EQ(static_cast<BYTE>(before.GetAt(i) - written.GetAt(i)), 0x33) << i;
        }
    EXPECT_EQ(changed, 4);
    // The cursor stays busy beyond the click; the result of the new initialisation ends it.
    EXPECT_TRUE(bridge->busy);
    EXPECT_TRUE(Pump([&] { return bridge->connectionResults > 0; }, 5000))
        << "restarted and initialised again";
    EXPECT_EQ(bench->sim.CalibState(), 2) << "the factory calibration is back";
}

TEST_F(AdjustmentSimTest, DeleteWhoseWriteFailsEndsTheBusyCursorWithTheProtocolsMessage)
{
    Start(3);
    // Set only after Start, whose initialisation needs working writes.
    bench->wire.failWrites = true;
    OnNextModal([&](CDialog&) { Click(1u); });
    Click(1215u);
    // A write that was not sent brings no restart, so no connection result would come to end the
    // cursor.
    EXPECT_FALSE(bridge->busy);
    EXPECT_EQ(bridge->CRecordingHost::messages.size(), 1u);
}

TEST_F(AdjustmentSimTest, UncertaintyIsStoredInTheUserBlock)
{
    Start(2);
    OnNextModal(
        [&](CDialog&)
        {
            Item(602)->SetWindowText("0,05");
            Click(1u);
        });
    OnNextModal([&](CDialog&) { Click(1u); });
    page->DefineUncertainty(1);
    ASSERT_EQ(BlockWrites().size(), 1u);
    EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_SET_INACCURACY_USERCALIB);
    EXPECT_TRUE(Pump([&] { return bridge->connectionResults > 0; }, 5000));
    // 0x01F4 is 500, which is 0.05 × 10000. The two bytes follow directly on the sixteen that the
    // full run checks from offset 5.
    EXPECT_EQ(StoredBytes(21, 2), "01 F4");
    EXPECT_FALSE(bridge->busy);
}
} // namespace
