// The adjustment wizard and the uncertainty wizard, driven as a user drives them, with the
// protocol's call-backs played by the test: progress, closing, the watch for a silent sensor,
// placement and the texts the dialogs show. Pictures of the dialogs go to the artifact folder.

#include "DialogDriver.h"
#include "FakeCalibrationHost.h"

#include "pages/sensor/CDlgSensorCalibration.h"
#include "pages/sensor/CalibDialogMessages.h"
#include "platform/CEdit.h"
#include "platform/CProgressCtrl.h"
#include "platform/CStringTable.h"

namespace
{
// Runs the page's wizards against a fake host, without a driver or sensor. The wizards block in
// modal dialogs, so a test queues one handler per expected dialog in order and then calls
// RunAdjustment or DefineUncertainty. Inside a handler the test is both user and protocol: it
// clicks and types, fills the host's channel records, sends progress ticks and closes the reading
// dialogs through the page. The host records readings, aborts, messages and writes, which are
// checked once the wizard has returned.
class CalibrationWizardTest : public DialogDriver
{
protected:
    void SetUp() override
    {
        // The view has to exist before the page, which is created as its child.
        ASSERT_TRUE(view.Create(226, nullptr));
        ASSERT_TRUE(page.Create(137, &view));
        view.ShowWindow(SW_SHOW);
        page.ShowWindow(SW_SHOW);
        SetPage(&page);
        Activate(view);
    }

    // The readings the protocol takes after Continue: zero, control and end of both channels.
    void FillReadings(DWORD zero2 = 32000)
    {
        for (auto& ch : host.channels)
        {
            // The index is not the order in time: 0 is the zero reading, 2 the control reading and
            // 1 the end reading under load.
            ch.uReading[0] = 32000;
            ch.uReading[2] = 52000;
            ch.uReading[1] = 48000;
        }
        // Only the second channel can differ, so a test can spoil one zero point and leave the
        // other good.
        host.channels[1].uReading[0] = zero2;
    }
    void TearDown() override
    {
        page.DestroyWindow();
        view.DestroyWindow();
    }

    // Each tick of kind 0 stands for one raw value that came in. It moves the bar and also keeps
    // the watch for a silent sensor from running out.
    void Samples(int n)
    {
        for (int i = 0; i < n; ++i)
            page.ProgressTick(0);
    }
    // Gives -1 without a bar, so that a missing dialog is not mistaken for a bar at 0.
    int BarPos() const
    {
        CWnd* bar = Item(1236);
        return bar ? static_cast<int>(bar->SendMessage(PBM_GETPOS)) : -1;
    }
    // The marker text tells a missing item from one that is empty.
    CString ItemText(UINT id) const
    {
        CWnd* w = Item(id);
        return w ? w->GetWindowText() : CString("<none>");
    }
    static CRect RectOf(CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }
    // Steps 0 and 1 up to the closing of the zero-reading dialog by the protocol.
    void QueueWarningAndZeroReading()
    {
        OnNextModal([this](CDialog&) { Click(1u); });
        OnNextModal(
            [this](CDialog&)
            {
                Click(1u);
                // The readings have to be in the records before the dialog closes, because the
                // wizard judges the zero points right after it.
                FillReadings(m_zero2);
                Samples(2500);
                page.CloseZeroReadingDialog();
            });
    }

    // Read when the queued handler runs, not when it is queued, so a test may set it at any time
    // before RunAdjustment.
    DWORD m_zero2 = 32000;
    // Declared before the page, which keeps its address: the host is built first and destroyed
    // last.
    CFakeCalibrationHost host;
    CDialog view{226};
    CDlgSensorCalibration page{&host};
};

TEST_F(CalibrationWizardTest, FullRunReadsZeroControlAndEndAndClosesWhenTheProtocolIsDone)
{
    OnNextModal(
        [&](CDialog& d)
        {
            EXPECT_EQ(d.GetTemplateId(), 188u);
            EXPECT_EQ(host.dialogSlots[WM_REGISTER_DLG_CALIB_MSG_DO_CALIB], &d);
            EXPECT_STREQ(d.GetWindowText().GetString(), "Sensorjustage");
            EXPECT_FALSE(SaveWindowPng(d.Host(), "dialog188_warning").isEmpty());
            Click(1u);
        });
    OnNextModal(
        [&](CDialog& d)
        {
            EXPECT_EQ(d.GetTemplateId(), 189u);
            EXPECT_EQ(BarPos(), 0);
            // The click starts the reading but leaves the dialog open; from here only the
            // protocol's call-back or the watch may close it.
            Click(1u);
            EXPECT_TRUE(host.busy);
            EXPECT_FALSE(host.Idle()) << "the channels run from Continue on";
            EXPECT_EQ(host.readings, (std::vector<int>{0}));
            EXPECT_FALSE(Item(1u)->IsWindowEnabled());
            EXPECT_FALSE(Item(2u)->IsWindowEnabled());
            PressKey(Qt::Key_Escape);
            d.SendMessage(WM_CLOSE);
            EXPECT_FALSE(d.IsEnding()) << "nothing ends the dialog while it reads";
            // The bar shows the last full multiple of 40: nothing after 39 samples, 40 after the
            // next one, and 2480 after 2500, since 62 × 40 = 2480.
            Samples(39);
            EXPECT_EQ(BarPos(), 0);
            Samples(1);
            EXPECT_EQ(BarPos(), 40) << "the bar follows every 40 samples";
            Samples(2460);
            EXPECT_EQ(BarPos(), 2480);
            FillReadings();
            page.CloseZeroReadingDialog();
            EXPECT_TRUE(d.IsEnding());
        });
    OnNextModal(
        [&](CDialog& d)
        {
            EXPECT_EQ(d.GetTemplateId(), 190u);
            EXPECT_FALSE(host.busy) << "the zero reading's wait is over";
            // The nominal torque is shown above the entry and is also the value the entry starts
            // with.
            EXPECT_STREQ(ItemText(1221).GetString(), "100,0");
            EXPECT_STREQ(ItemText(1223).GetString(), "N·m");
            EXPECT_STREQ(ItemText(1222).GetString(), "100,0");
            EXPECT_EQ(dynamic_cast<CEdit*>(Item(1222))->GetLimitText(), 8);
            EXPECT_EQ(BarPos(), 2500) << "the zero and control readings' share";
            EXPECT_FALSE(SaveWindowPng(d.Host(), "dialog190_input").isEmpty());
            Item(1222)->SetWindowText("60");
            Click(1u);
            EXPECT_TRUE(host.busy);
        });
    OnNextModal(
        [&](CDialog& d)
        {
            EXPECT_EQ(d.GetTemplateId(), 190u);
            EXPECT_STREQ(ItemText(1222).GetString(), "60") << "the end reading shows the value accepted";
            EXPECT_EQ(host.readings, (std::vector<int>{0, 1}));
            EXPECT_FALSE(Item(1u)->IsWindowEnabled());
            EXPECT_FALSE(Item(2u)->IsWindowEnabled());
            PressKey(Qt::Key_Escape);
            PressKey(Qt::Key_Return);
            d.SendMessage(WM_CLOSE);
            EXPECT_FALSE(d.IsEnding());
            EXPECT_EQ(BarPos(), 2500);
            // The count goes on from the first reading and does not restart: 2500 + 1250 = 3750
            // samples, whose last multiple of 40 is 93 × 40 = 3720.
            Samples(1250);
            EXPECT_EQ(BarPos(), 3720);
            int bits = 0;
            EXPECT_TRUE(page.ComputeAdjustment(&bits));
            // The wanted 60 / 100 over the measured 16000 / 20000 gives 0.75, and 0.75 × 32768 =
            // 24576.
            EXPECT_EQ(host.channels[0].uGain, 24576u);
            // Kind 1 is no sample: it fills the bar to its end at once, from 3720 to 4000.
            page.ProgressTick(1);
            EXPECT_EQ(BarPos(), 4000) << "full when the sensor acknowledges";
            page.EndWaitAndCloseEndReading();
            EXPECT_TRUE(d.IsEnding());
        });
    // Set after the handlers are queued but in time, since they run only inside RunAdjustment.
    // Language 0 shows numbers with a decimal comma.
    host.language = 0;
    page.RunAdjustment(1);
    EXPECT_TRUE(page.IsUserAdjustmentMode());
    EXPECT_TRUE(host.Idle());
    EXPECT_FALSE(host.busy);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.dialogSlots.empty()) << "the wizard clears the frame's slots";
    // The reference is kept in hundredths of the unit shown: 60 N·m becomes 6000.
    EXPECT_DOUBLE_EQ(page.m_dReferenceCNm, 6000.0);
}

TEST_F(CalibrationWizardTest, WarningAnsweredNoEndsTheWizardWithNothingRead)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"No", [this] { Click(2u); }},
        {"Enter", [this] { PressKey(Qt::Key_Return); }},
        {"Esc", [this] { PressKey(Qt::Key_Escape); }},
    };
    for (const Case& c : cases)
    {
        // Marks a channel as running beforehand; otherwise the check for idle channels would hold
        // even if the wizard did not reset them.
        host.channels[0].bIdle = 0;
        OnNextModal([&](CDialog&) { c.act(); });
        page.RunAdjustment(1);
        EXPECT_TRUE(host.Idle()) << c.what;
        EXPECT_TRUE(host.readings.empty()) << c.what;
    }
}

TEST_F(CalibrationWizardTest, ZeroPointOutOfToleranceEndsTheWizardWithItsMessage)
{
    // The first channel keeps its good 32000, so one bad zero point is enough to end the wizard.
    m_zero2 = 37769;
    QueueWarningAndZeroReading();
    host.language = 1000;
    page.RunAdjustment(1);
    // The message comes in the language set above, and the wizard ends before the adjust value is
    // asked for.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_STREQ(host.messages[0].GetString(), LangText(5266, 1000).GetString());
    EXPECT_TRUE(host.Idle());
    EXPECT_EQ(host.readings, (std::vector<int>{0}));
}

TEST_F(CalibrationWizardTest, RejectedValueGoesBackToTheEntryAtTheRejectionsPlaceWithTheInput)
{
    CRect rejectedAt;
    QueueWarningAndZeroReading();
    OnNextModal(
        [&](CDialog&)
        {
            Item(1222)->SetWindowText("12,5");
            Click(1u);
        });
    OnNextModal(
        [&](CDialog& d)
        {
            EXPECT_EQ(d.GetTemplateId(), 191u);
            EXPECT_FALSE(host.busy);
            // Moved away from where it opened, so that the next dialog can only match this place
            // by taking it over. The rectangle is read back after the move.
            d.SetWindowPos(nullptr, 123, 77, RectOf(d).Width(), RectOf(d).Height(), SWP_NOZORDER);
            rejectedAt = RectOf(d);
            EXPECT_FALSE(SaveWindowPng(d.Host(), "dialog191_rejected").isEmpty());
            Click(1u);
        });
    OnNextModal(
        [&](CDialog& d)
        {
            EXPECT_EQ(d.GetTemplateId(), 190u);
            EXPECT_EQ(RectOf(d), rejectedAt);
            // The rejected text is kept for correction and not replaced by the nominal torque that
            // the first entry shows.
            EXPECT_STREQ(ItemText(1222).GetString(), "12,5");
            Click(2u);
        });
    host.language = 0;
    page.RunAdjustment(1);
    EXPECT_EQ(host.readings, (std::vector<int>{0})) << "no end reading";
    EXPECT_TRUE(host.Idle());
    EXPECT_TRUE(host.messages.empty());
}

// The cases differ in how the sensor falls silent after Continue. Each has to end the dialog with
// one abort and idle channels; only the number of messages varies.
TEST_F(CalibrationWizardTest, SilentSensorEndsTheWizardWithOneMessageAndNothingWritten)
{
    struct Case
    {
        const char* what;
        int controlState;
        bool writeFailed;
        std::function<void(CDialog&)> silence;
        size_t messages;
    };
    const Case cases[] = {
        {"no raw value for 2 s", 0, false,
         [this](CDialog& d)
         {
             // Eight steps of 250 ms make 2 s in all, but a sample after each step starts the wait
             // again. Only the 1750 + 250 ms without a sample that follow reach the limit.
             for (int i = 0; i < 8; ++i)
             {
                 Advance(250);
                 Samples(1);
             }
             EXPECT_FALSE(d.IsEnding()) << "values coming in keep the reading alive";
             Advance(1750);
             EXPECT_FALSE(d.IsEnding());
             Advance(250);
         },
         1},
        {"no control state", -1, false, [this](CDialog&) { Advance(250); }, 1},
        {"the protocol's write failed", -1, true, [this](CDialog&) { Advance(250); }, 0},
        {"sensor lost", 0, false, [this](CDialog&) { page.OnSensorLost(); }, 1},
    };
    for (const Case& c : cases)
    {
        // Assigned in place, so the page's pointer to the host stays valid while all records start
        // empty.
        host = CFakeCalibrationHost{};
        host.controlState = c.controlState;
        host.writeFailed = c.writeFailed;
        OnNextModal([this](CDialog&) { Click(1u); });
        OnNextModal(
            [&](CDialog& d)
            {
                Click(1u);
                c.silence(d);
                EXPECT_TRUE(d.IsEnding()) << c.what;
            });
        page.RunAdjustment(1);
        EXPECT_EQ(host.aborts, 1) << c.what;
        EXPECT_TRUE(host.Idle()) << c.what;
        EXPECT_FALSE(host.busy) << c.what;
        ASSERT_EQ(host.messages.size(), c.messages) << c.what;
        if (c.messages)
        {
            EXPECT_STREQ(host.messages[0].GetString(), LangText(5267, 0).GetString());
        }
        // Continue starts the first reading, and no case may get as far as the end reading.
        EXPECT_LE(host.readings.size(), 1u) << c.what;
    }
}

TEST_F(CalibrationWizardTest, SilentSensorDuringTheEndReadingEndsTheWizard)
{
    QueueWarningAndZeroReading();
    OnNextModal(
        [&](CDialog&)
        {
            Item(1222)->SetWindowText("60");
            Click(1u);
        });
    OnNextModal(
        [&](CDialog& d)
        {
            // The end reading is watched as well: no sample comes in here, so 2 s in one go end
            // it.
            Advance(2000);
            EXPECT_TRUE(d.IsEnding());
        });
    page.RunAdjustment(1);
    EXPECT_EQ(host.aborts, 1);
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(host.messages.size(), 1u);
}

// The dialogs of the second run are new ones. A slot or a sample count left from the first run
// would show as a bar that does not stand at 40 or a dialog that does not close.
TEST_F(CalibrationWizardTest, SecondRunRefreshesAndClosesItsOwnDialogs)
{
    for (int run = 0; run < 2; ++run)
    {
        CDialog* zeroDialog = nullptr;
        OnNextModal([this](CDialog&) { Click(1u); });
        OnNextModal(
            [&](CDialog& d)
            {
                zeroDialog = &d;
                EXPECT_EQ(host.dialogSlots[WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO], &d);
                Click(1u);
                Samples(40);
                EXPECT_EQ(BarPos(), 40) << "run " << run;
                Samples(2460);
                FillReadings();
                page.CloseZeroReadingDialog();
                EXPECT_TRUE(d.IsEnding()) << "run " << run;
            });
        // Cancel at the adjust value ends the run; the zero reading is all this test needs.
        OnNextModal([this](CDialog&) { Click(2u); });
        page.RunAdjustment(1);
        // Shows that the handler ran. The pointer is only compared, because the dialog's run is
        // over by now.
        EXPECT_NE(zeroDialog, nullptr);
        EXPECT_TRUE(host.dialogSlots.empty());
        // After the wizard nothing reaches a dialog of it.
        page.ProgressTick(0);
        // Both calls may arrive late from the protocol, so the page has to accept them when no
        // wizard is open.
        page.CloseZeroReadingDialog();
        page.EndWaitAndCloseEndReading();
    }
}

TEST_F(CalibrationWizardTest, DeleteWritesOnlyOnYesAndAFailedWriteEndsTheBusyCursor)
{
    struct Case
    {
        const char* what;
        UINT button;
        bool writeSucceeds;
        int deactivations;
        bool busy;
    };
    const Case cases[] = {
        {"Yes", 1, true, 1, true},
        {"Yes, write failed", 1, false, 1, false},
        {"No", 2, true, 0, false},
    };
    for (const Case& c : cases)
    {
        host = CFakeCalibrationHost{};
        host.writeSucceeds = c.writeSucceeds;
        // The delete button needs both: the buttons released and a user adjustment active.
        // Otherwise the click would open no dialog.
        page.EnableAdjustButtons(1);
        page.SetUserCalibActive(1);
        OnNextModal(
            [&](CDialog& d)
            {
                EXPECT_EQ(d.GetTemplateId(), 187u);
                Click(c.button);
            });
        Click(1215u);
        EXPECT_EQ(host.deactivations, c.deactivations) << c.what;
        // After a successful write the cursor stays busy, as the new initialisation ends it; after
        // a failed one nothing would, so the page has to do it.
        EXPECT_EQ(host.busy, c.busy) << c.what;
    }
}

TEST_F(CalibrationWizardTest, UncertaintyEntryStartsAtZeroSelectedAndChecksTheRange)
{
    struct Case
    {
        const char* value;
        bool accepted;
    };
    // Both limits are excluded. The accepted values lie one step of the fourth decimal inside
    // them, and "4.9999" just fits the entry's limit of six characters.
    const Case cases[] = {{"0", false}, {"5", false}, {"0.0001", true}, {"4.9999", true}};
    host.language = 1000;
    for (const Case& c : cases)
    {
        OnNextModal(
            [&](CDialog& d)
            {
                EXPECT_EQ(d.GetTemplateId(), 195u);
                auto* edit = dynamic_cast<CEdit*>(Item(602));
                ASSERT_NE(edit, nullptr);
                EXPECT_STREQ(edit->GetWindowText().GetString(), "0.0000");
                int from = -1, to = -1;
                edit->GetSel(from, to);
                EXPECT_EQ(from, 0);
                // The selection covers all six characters of "0.0000", so typing replaces the
                // zero.
                EXPECT_EQ(to, 6);
                EXPECT_EQ(edit->GetLimitText(), 6);
                edit->SetWindowText(c.value);
                PressKey(Qt::Key_Return);
            });
        // An accepted value leads to the warning, which is answered No so that nothing is written.
        // A rejected one leads to the range message and back to a new entry, which needs a handler
        // of its own to cancel it.
        if (c.accepted)
            OnNextModal(
                [&](CDialog& d)
                {
                    EXPECT_EQ(d.GetTemplateId(), 197u);
                    Click(2u);
                });
        else
        {
            OnNextModal(
                [&](CDialog& d)
                {
                    EXPECT_EQ(d.GetTemplateId(), 196u);
                    EXPECT_STREQ(
                        ItemText(1251).GetString(),
                        "Please check your input value:\n\n[ 5 % ] > [ uncertainty of measurement ] > "
                        "[ 0 % ] \n\nmust apply!");
                    Click(1u);
                });
            OnNextModal([&](CDialog&) { Click(2u); });
        }
        page.DefineUncertainty(1);
        EXPECT_TRUE(host.uncertainties.empty()) << c.value;
    }
}

TEST_F(CalibrationWizardTest, UncertaintyIsWrittenOnlyOnYesWhereTheUserLeftTheDialogs)
{
    CRect failureAt;
    host.language = 0;
    OnNextModal(
        [&](CDialog& d)
        {
            EXPECT_STREQ(ItemText(602).GetString(), "0,0000");
            EXPECT_FALSE(SaveWindowPng(d.Host(), "dialog195_uncertainty").isEmpty());
            // Above the limit of 5 %, so the range message comes next.
            Item(602)->SetWindowText("7");
            Click(1u);
        });
    OnNextModal(
        [&](CDialog& d)
        {
            // Moved so that the entry that follows can be shown to open where the user left this
            // dialog.
            d.SetWindowPos(nullptr, 140, 90, RectOf(d).Width(), RectOf(d).Height(), SWP_NOZORDER);
            failureAt = RectOf(d);
            EXPECT_FALSE(SaveWindowPng(d.Host(), "dialog196_range_failure").isEmpty());
            Click(1u);
        });
    OnNextModal(
        [&](CDialog& d)
        {
            EXPECT_EQ(RectOf(d), failureAt);
            EXPECT_STREQ(ItemText(602).GetString(), "0,0000") << "a new entry starts at 0 again";
            Item(602)->SetWindowText("0,05");
            Click(1u);
        });
    OnNextModal(
        [&](CDialog& d)
        {
            EXPECT_EQ(d.GetTemplateId(), 197u);
            EXPECT_FALSE(SaveWindowPng(d.Host(), "dialog197_warning").isEmpty());
            // Enter means Yes in this warning, unlike in the one before an adjustment: the value
            // is written.
            PressKey(Qt::Key_Return);
        });
    page.DefineUncertainty(1);
    EXPECT_TRUE(page.IsUncertaintyMode());
    EXPECT_EQ(host.uncertainties, (std::vector<double>{0.05}));
    EXPECT_TRUE(host.busy) << "the re-initialisation ends the cursor";

    // Cancel in the entry, and a write that was not sent.
    host = CFakeCalibrationHost{};
    OnNextModal([&](CDialog&) { Click(2u); });
    page.DefineUncertainty(1);
    EXPECT_TRUE(host.uncertainties.empty());
    // The host still records the attempt, so the list holds one value although the write fails,
    // and the busy cursor has to be ended by the page.
    host.writeSucceeds = false;
    OnNextModal(
        [&](CDialog&)
        {
            Item(602)->SetWindowText("1");
            Click(1u);
        });
    OnNextModal([&](CDialog&) { Click(1u); });
    page.DefineUncertainty(1);
    EXPECT_EQ(host.uncertainties.size(), 1u);
    EXPECT_FALSE(host.busy);
}
} // namespace
