// The main frame: its window table and the once-only start-up, the stored settings, the layout at
// the first display, the view toggles and the send/receive window.
#include "FrameTestSupport.h"

#include "pages/sensor/CDlgVMBk.h"
#include "pages/sensor/ISensorPages.h"
#include "pages/settings/CDlgMeasureAdjust.h"
#include "pages/settings/CDlgParameterSets.h"
#include "pages/settings/ParameterSetsShared.h"
#include "pages/settings/records/MeasureAdjustStruct.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "pages/settings/records/StoredRecord.h"
#include "platform/CPerfCounter.h"
#include "ports/CPortManGui.h"
#include "ports/PortDefs.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cstring>
#include <random>

namespace
{
// Runs a main frame from start-up through display and use to its end inside a harness that holds
// the settings store, the prompt records and the exit codes. Registrations and queued messages
// arrive with Flush(), and timers need Advance() before it, so a test chooses the moment at which
// the start-up completes. The usual path is StartAndRegister(), then RestoreWindowAndBars() to
// show the frame as at the end of the port search, then Stop() to save. The store outlives Stop(),
// so a second start reads what the first run wrote. The two registration tests bypass that path
// and send the announcements to a bare frame by hand.
class MainFrameTest : public GuiFixture
{
protected:
    MainFrameTest() : h(m_queue, m_clock, dir.Path()) {}
    ~MainFrameTest() override
    {
        // A test may already have called Stop(), so a second call has to be harmless. The flush
        // comes after it and inside the destructor body, where dir and h still exist for any
        // message that is left in the queue.
        h.Stop();
        Flush();
    }
    // Starts the program's frame and lets the registrations arrive, and the 50 ms after the
    // start-up's page switch pass, in which no other page may be shown.
    CMainFrame* StartAndRegister()
    {
        // Right after Start() the registrations are still queued. Tests that must look at or
        // change the frame before the start-up completes call h.Start() themselves and flush
        // later. The result may be null, and ASSERT_NE cannot stand in a function that returns a
        // value, so the callers check it.
        CMainFrame* frame = h.Start();
        Flush();
        PassPageSwitchDebounce();
        return frame;
    }
    void PassPageSwitchDebounce()
    {
        // 60 ms is just past the 50 ms in which a further page switch is refused; the flush then
        // delivers what became due.
        Advance(60);
        Flush();
    }

    // Must stay ahead of h: members are built in this order and destroyed in reverse, so the
    // folder whose path h receives outlives h.
    CTempDir dir;
    CFrameHarness h;
};

// One announcement that the frame understands. The tests address the rows by position (0 is the
// view, 1 the torque display, 16 the first calibration dialog), so inserting or moving a row
// changes what those numbers mean.
struct Registration
{
    UINT message;
    // Passed to OnFrameMessage as its last argument. It equals the message except for the four
    // measurand displays and the lamp, which have REG_KIND values of their own.
    int kind;
    // True for the 15 rows the start-up waits for, false for the 7 that may come late or not at
    // all.
    bool required;
};
// Every registration message with the kind its handler passes on.
const std::vector<Registration> kRegistrations = {
    {WM_REGISTER_VIEW, WM_REGISTER_VIEW, true},
    {WM_REGISTER_TORQUE, REG_KIND_TORQUE, true},
    {WM_REGISTER_ANGLE, REG_KIND_ANGLE, true},
    {WM_REGISTER_SPEED, REG_KIND_SPEED, true},
    {WM_REGISTER_POWER, REG_KIND_POWER, true},
    {WM_REGISTER_DIAGRAM, WM_REGISTER_DIAGRAM, true},
    {WM_REGISTER_DLG_VMBK, WM_REGISTER_DLG_VMBK, true},
    {WM_REGISTER_DLG_SENSOR_CONNECTION, WM_REGISTER_DLG_SENSOR_CONNECTION, true},
    {WM_REGISTER_DLG_SENSOR_INFORMATION, WM_REGISTER_DLG_SENSOR_INFORMATION, true},
    {WM_REGISTER_DLG_MEASURE_ADJUST, WM_REGISTER_DLG_MEASURE_ADJUST, true},
    {WM_REGISTER_DLG_DOCUMENTATION, WM_REGISTER_DLG_DOCUMENTATION, true},
    {WM_REGISTER_DLG_SENSOR_CALIBRATION, WM_REGISTER_DLG_SENSOR_CALIBRATION, true},
    {WM_REGISTER_DLG_MEASURE_DIAGRAM, WM_REGISTER_DLG_MEASURE_DIAGRAM, true},
    {WM_REGISTER_DLG_DIAGNOSTIC, WM_REGISTER_DLG_DIAGNOSTIC, true},
    {WM_REGISTER_DLG_USER_DATA, WM_REGISTER_DLG_USER_DATA, true},
    {WM_REGISTER_LIGHT, REG_KIND_LIGHT, false},
    {WM_REGISTER_DLG_CALIB_MSG_DO_CALIB, WM_REGISTER_DLG_CALIB_MSG_DO_CALIB, false},
    {WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO, WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO, false},
    {WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_END, WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_END, false},
    {WM_REGISTER_DLG_CALIB_MSG_WRONG_SCALE_VALUE, WM_REGISTER_DLG_CALIB_MSG_WRONG_SCALE_VALUE, false},
    {WM_REGISTER_DLG_CALIB_MSG_DELETE_CALIB, WM_REGISTER_DLG_CALIB_MSG_DELETE_CALIB, false},
    {WM_REGISTER_DLG_START_UP, WM_REGISTER_DLG_START_UP, false},
};

// A frame window without the view's and displays' own registrations: the test sends them.
std::unique_ptr<CMainFrame> BareFrame(CFrameHarness& h)
{
    auto frame = std::make_unique<CMainFrame>(h.services);
    // A window that cannot be created gives null, and the frame object is freed on return; the
    // caller has to test the result before using it.
    if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr, nullptr))
        return nullptr;
    return frame;
}

// A window for each registration: the view as what it is, the calibration dialogs as live
// windows, the rest as plain window objects.
struct Senders
{
    // Builds windows in step with kRegistrations, so that one index serves both. Entry 0 is made
    // as well, only to keep the positions equal, since Of(0) answers with the view.
    Senders()
    {
        for (size_t i = 0; i < kRegistrations.size(); ++i)
        {
            const UINT m = kRegistrations[i].message;
            // Relies on the five calibration messages being numbered in one run from DO_CALIB to
            // DELETE_CALIB, with no other registration number in between.
            if (m >= WM_REGISTER_DLG_CALIB_MSG_DO_CALIB && m <= WM_REGISTER_DLG_CALIB_MSG_DELETE_CALIB)
            {
                auto dlg = std::make_unique<CDialog>(189);
                // The frame's calibration slots read null once the dialog's window is gone, so
                // these senders need a window that has really been created. The other slots are
                // compared as plain pointers.
                dlg->Create(189, nullptr);
                windows.push_back(std::move(dlg));
            }
            else
                windows.push_back(std::make_unique<CWnd>());
        }
    }
    // The conversion to CWnd* has to happen before the pointer becomes a WPARAM: a base class part
    // can have another address than the whole object, and the integer no longer carries the type.
    CWnd* Of(size_t i) { return i == 0 ? static_cast<CWnd*>(&view) : windows[i].get(); }
    CTormedaView view;
    std::vector<std::unique_ptr<CWnd>> windows;
};
} // namespace

// Sends all 22 announcements to a new frame in six shuffled orders and notes each position at
// which OnFrameMessage returns 1, its sign that this message completed the set.
TEST_F(MainFrameTest, StartUpRunsOnceOnTheRegistrationThatCompletesTheSetInAnyOrder)
{
    // BareFrame() does not go through h.Start(), so the test makes the application object itself,
    // ahead of the frames.
    CWinApp app("TORMEDA");
    // The fixed seed repeats the same orders on every run with the same library, so a failure can
    // be reproduced from its run number. The generator is kept across the loop, which gives each
    // run a new order.
    std::mt19937 random(20261212);
    for (int run = 0; run < 6; ++run)
    {
        std::unique_ptr<CMainFrame> frame = BareFrame(h);
        ASSERT_NE(frame, nullptr);
        Senders senders;
        std::vector<size_t> order(kRegistrations.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        // Ends as the position of the last required row. If the required rows finish at position
        // 19 and optional ones follow at 20 and 21, the start-up must report at 19 and the last
        // two sends must return 0.
        size_t lastRequired = 0;
        for (size_t k = 0; k < order.size(); ++k)
            if (kRegistrations[order[k]].required)
                lastRequired = k;
        std::vector<size_t> completedAt;
        for (size_t k = 0; k < order.size(); ++k)
        {
            const Registration& r = kRegistrations[order[k]];
            if (frame->OnFrameMessage(reinterpret_cast<WPARAM>(senders.Of(order[k])), 222, r.kind) == 1)
                completedAt.push_back(k);
        }
        // Has to be an ASSERT: the next check reads completedAt[0], which does not exist if no
        // send completed the set.
        ASSERT_EQ(completedAt.size(), 1u) << "run " << run;
        EXPECT_EQ(completedAt[0], lastRequired) << "run " << run;
        EXPECT_FALSE(frame->m_bStartUpPending);
        EXPECT_EQ(frame->m_sPointer.pView, &senders.view);

        // A repeat keeps the first pointer; never a second start-up.
        CWnd other;
        EXPECT_EQ(frame->OnFrameMessage(reinterpret_cast<WPARAM>(&other), 222, REG_KIND_TORQUE), 0);
        EXPECT_EQ(frame->m_sPointer.pTorque, senders.Of(1));
        // The calibration dialogs: the newest announcement is the dialog that is open, and a slot
        // whose dialog is gone reads null.
        CDialog reopened(189);
        reopened.Create(189, nullptr);
        // Row 17 already announced a dialog for this slot, and that dialog is still open; the
        // newer one must replace it.
        frame->OnFrameMessage(reinterpret_cast<WPARAM>(static_cast<CWnd*>(&reopened)), 999,
                              WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO);
        EXPECT_EQ(frame->m_sPointer.pDlgCalibMsgGetValueZero.Get(), &reopened);
        // Only the window goes here, the CDialog object lives on. The slot must read null all the
        // same, and it does not fall back to the earlier dialog of row 17.
        reopened.DestroyWindow();
        EXPECT_EQ(frame->m_sPointer.pDlgCalibMsgGetValueZero.Get(), nullptr);
        EXPECT_EQ(frame->m_sPointer.pDlgCalibMsgDoCalib.Get(), senders.Of(16));
        // This time the object is freed as well, so the slot has to answer null without relying on
        // a dialog that no longer exists.
        senders.windows[16]->DestroyWindow();
        senders.windows[16].reset();
        EXPECT_EQ(frame->m_sPointer.pDlgCalibMsgDoCalib.Get(), nullptr);
        // senders is declared after frame and is therefore destroyed first. Closing the window and
        // emptying the queue here happens while the windows in the frame's table still exist, and
        // leaves no message for the next run.
        frame->DestroyWindow();
        Flush();
    }
}

// Sends the 7 optional announcements first and then 14 of the 15 required ones, each of which must
// return 0. The view is held back to the end, and it alone completes the set.
TEST_F(MainFrameTest, TheLampTheCalibrationDialogsAndTheStartUpDialogAloneNeverStartIt)
{
    CWinApp app("TORMEDA");
    std::unique_ptr<CMainFrame> frame = BareFrame(h);
    ASSERT_NE(frame, nullptr);
    Senders senders;
    auto send = [&](size_t i)
    { return frame->OnFrameMessage(reinterpret_cast<WPARAM>(senders.Of(i)), 222, kRegistrations[i].kind); };
    for (size_t i = 0; i < kRegistrations.size(); ++i)
    {
        if (!kRegistrations[i].required)
        {
            EXPECT_EQ(send(i), 0) << i;
        }
    }
    // All but one required: still waiting.
    for (size_t i = 1; i < kRegistrations.size(); ++i)
    {
        if (kRegistrations[i].required)
        {
            EXPECT_EQ(send(i), 0) << i;
        }
    }
    EXPECT_TRUE(frame->m_bStartUpPending);
    EXPECT_EQ(frame->OnFrameMessage(reinterpret_cast<WPARAM>(senders.Of(0)), 222, WM_REGISTER_VIEW), 1);
    frame->DestroyWindow();
}

// A layout line for bar 999, which the frame does not have, must lead to one error box, exit code
// 1 and the removal of the stored view settings, so that the next start finds nothing faulty.
TEST_F(MainFrameTest, AStoredLayoutNamingAMissingBarEndsTheProgramAndTheNextStartHasDefaultBars)
{
    h.store.WriteString("AllViewState\\BarState\\ViewBar", "Bars",
                        "TormedaBarLayout 1\nbar 999 59421 1 0 0 0 0 0 0\n");
    // Puts a value into the Configs section, so that finding the section empty later proves a
    // deletion.
    h.store.WriteInt("AllViewState\\Configs", "ActivDisplayMenu", 136);
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    // Exactly one box, checked with ASSERT because the next lines index the first record.
    ASSERT_EQ(h.prompt.Records().size(), 1u);
    EXPECT_EQ(h.prompt.Records()[0].text,
              "One faulty registey key or key structure have been deleted\nPlease run the application again");
    // The type also carries the button bits, so the icon bits are masked out before the
    // comparison.
    EXPECT_EQ(h.prompt.Records()[0].type & MB_ICONMASK, MB_ICONERROR);
    // The harness records the exit code and the process goes on, which is what allows the test to
    // look at the store and start again.
    EXPECT_EQ(h.exitCodes, std::vector<int>{1});
    EXPECT_TRUE(h.store.EnumValues("AllViewState\\Configs").empty());
    EXPECT_FALSE(h.store.HasValue("AllViewState\\BarState\\ViewBar", "Bars"));
    // The process ends there: nothing is saved.
    h.Stop();
    // A normal Stop() writes this record, so its absence shows that saving was skipped as a whole.
    EXPECT_FALSE(h.store.HasValue("DespiteReset", "MeasureAdjustStruct"));

    // Same store, second run: the prompt list is emptied so that a new box would be noticed. The
    // list of exit codes is kept, so it must still hold just the one from the first run.
    h.prompt.Clear();
    frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(h.prompt.Records().empty());
    EXPECT_FALSE(frame->m_bStartUpPending);
    EXPECT_EQ(frame->m_wndViewBar[0].GetDockBarId(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_TRUE(h.exitCodes.size() == 1);
}

TEST_F(MainFrameTest, ABrokenMeasurementRecordIsReplacedByDefaultsButNotAtTheFirstStart)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    auto* page = frame->MeasureAdjustPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_iRecordRestored, RECORD_NOT_CHECKED); // the first start checks nothing
    h.Stop();

    std::vector<uint8_t> bytes;
    // The first run's Stop() wrote this record; it is the valid original that is damaged next.
    ASSERT_TRUE(h.store.GetBinary("DespiteReset", "MeasureAdjustStruct", bytes));
    ASSERT_EQ(bytes.size(), 336u);
    // XOR with a non-zero mask changes the byte whatever it held. The data end at byte 319 and the
    // check words lie at 320, 324 and 328, so the measurement values stay intact and only the
    // verification fails.
    bytes[328] ^= 0x5A; // the second running sum
    h.store.WriteBinary("DespiteReset", "MeasureAdjustStruct", bytes.data(), bytes.size());

    // Not StartAndRegister(): the two levels must be overwritten before the flush lets the
    // start-up run, otherwise the marks would replace the very values under test.
    frame = h.Start();
    ASSERT_NE(frame, nullptr);
    // Odd marks that the start-up has to replace. If it did not copy the levels from the restored
    // record, the comparisons below would find -777 and -888.
    frame->m_dStartLevel = -777.0;
    frame->m_dStopLevel = -888.0;
    Flush();
    PassPageSwitchDebounce();
    page = frame->MeasureAdjustPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_iRecordRestored, RECORD_DEFAULTS_RESTORED);
    uint8_t image[MeasureAdjustStruct::SIZE];
    page->m_psMeasureAdjust->ToBytes(image);
    double start = 0.0, stop = 0.0;
    // The levels are taken from the record's byte image at offsets 200 and 240. memcpy is used
    // because a byte array need not be aligned for a double, and the copy keeps every bit, so an
    // exact comparison is right.
    std::memcpy(&start, image + 200, 8);
    std::memcpy(&stop, image + 240, 8);
    EXPECT_EQ(frame->m_dStartLevel, start);
    EXPECT_EQ(frame->m_dStopLevel, stop);
    frame->m_bVersionEqual = 1; // only the restored record asks for the page now
    frame->RestoreWindowAndBars();
    EXPECT_EQ(frame->GetCurrentPageId(), 135);
}

// Saves a complete first run, reads every part back from the store, and then starts again on the
// same store to show that the saved records and layout are accepted.
TEST_F(MainFrameTest, SaveSettingsWritesEveryValueAndTheRecordsVerify)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    // The angle display waits for a sensor; the IO/NIO lamp for a limit condition.
    EXPECT_EQ(frame->m_pTreeCtrlStruct->CheckState[1], 2);
    EXPECT_EQ(frame->m_pTreeCtrlStruct->CheckState[4], 2);
    for (int n : {0, 2, 3, 5, 6, 7})
        EXPECT_EQ(frame->m_pTreeCtrlStruct->CheckState[n], 1) << n;
    // Stop() saves the layout only in a run that got as far as this call; without it the bar and
    // window values checked below would not be written.
    frame->RestoreWindowAndBars(); // the search ended
    // Written after the start, so only the saving in Stop() can replace it; a version text that is
    // merely left alone would still read "old".
    h.store.WriteString("DespiteReset", "GrafikklasseVersion", "old");
    h.Stop();

    const CSettingsStore& s = h.store;
    // The "?" default tells a missing value from one that is stored but blank.
    EXPECT_EQ(s.GetString("DespiteReset", "LastUsedComPort", "?"), "OffLine");
    EXPECT_EQ(s.GetString("DespiteReset", "ApplicationVersion", "?"), "2.19");
    // The live diagram's own version text.
    EXPECT_EQ(s.GetString("DespiteReset", "GrafikklasseVersion", "?"), "1.01");
    // No parameter-set dialog was opened, so the folder is unknown and must not be stored. This
    // also needs the global folder text to be blank when the test begins.
    EXPECT_FALSE(s.HasValue("DespiteReset", "ParameSetsExpFileDirectory"));
    for (const char* name :
         {"MWTargetDirectory", "MWPrefix", "IONIOTargetDirectory", "IONIOPrefix", "DMTargetDirectory",
          "DMPrefix", "IDENTTargetDirectory", "IDENTPrefix", "Headline", "Address", "Comment",
          "PartOfMeasureStartAddProg", "PartOfMeasureStopAddProg", "IndexOfLimitedMeasurand_1",
          "IndexOfLimitedMeasurand_2", "IOLowerLimitOfMeasurand_1", "IOUpperLimitOfMeasurand_1",
          "IOLowerLimitOfMeasurand_2", "IOUpperLimitOfMeasurand_2"})
        EXPECT_TRUE(s.HasValue("DespiteReset", name)) << name;
    struct RecordRow
    {
        const char* section;
        const char* name;
        size_t size;
    };
    for (const RecordRow& r : {RecordRow{"DespiteReset", "MeasureAdjustStruct", 336},
                               RecordRow{"DespiteReset", "MeasureDgrmStruct", 16},
                               RecordRow{"DespiteReset", "DocumentationStruct", 68},
                               RecordRow{"AllViewState\\Configs\\TreeState", "TreeCtrlStruct", 104}})
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(s.GetBinary(r.section, r.name, bytes)) << r.name;
        // Stops here on a wrong size, since the offsets of the check words are calculated from it.
        ASSERT_EQ(bytes.size(), r.size) << r.name;
        // The three check words end every record (the measurement record has four bytes after them).
        const size_t words = r.size == 336 ? 320 : r.size - 12;
        // The 16-byte record gives words = 4: data in bytes 0 to 3 and check words at 4, 8 and 12.
        // The 336-byte record has them at 320, 324 and 328, followed by bytes 332 to 335.
        EXPECT_TRUE(CEnvironment::CheckSumOfStruct(bytes.data(), bytes.size(), bytes.data() + words,
                                                   bytes.data() + words + 4, bytes.data() + words + 8,
                                                   CEnvironment::CHECKSUM_VERIFY))
            << r.name;
    }
    // The page on display when the run ended, which the next start opens again.
    EXPECT_EQ(s.GetInt("AllViewState\\Configs", "ActivDisplayMenu", -1), 135);
    for (int n = 0; n < 8; ++n)
    {
        EXPECT_EQ(s.GetInt("AllViewState\\Configs\\TreeState",
                           CString("CheckState_") + std::to_string(n).c_str(), -1),
                  n == 1 || n == 4 ? 2 : 1);
        // 1 for the two unavailable entries too: the remembered state is stored apart from the
        // current one, so being unavailable does not wipe it.
        EXPECT_EQ(s.GetInt("AllViewState\\Configs\\TreeState",
                           CString("PrevCheckStateWasOn_") + std::to_string(n).c_str(), -1),
                  1);
    }
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(s.GetInt("AllViewState\\Configs\\TreeState",
                           CString("FolderState_") + std::to_string(n).c_str(), -1),
                  1);
    // The language offset a fresh start runs with.
    EXPECT_EQ(s.GetInt("Language", "Language", -1), 1000);
    EXPECT_EQ(s.GetInt("Language", "WriteLogFile", -1), 1);
    EXPECT_EQ(s.GetInt("Settings", "SearchForOnlyUSBPorts", -1), 0);
    EXPECT_EQ(s.GetInt("Settings", "UserDataRepresentationBits", -1), 0);
    EXPECT_TRUE(s.HasValue("AllViewState\\BarState\\ViewBar", "Bars"));
    EXPECT_TRUE(s.HasValue("AllViewState\\Configs\\WindowPos", "X"));

    // The next start takes what this one saved: the layout verifies, the records too.
    h.prompt.Clear();
    frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(h.prompt.Records().empty());
    EXPECT_TRUE(h.exitCodes.empty());
    ASSERT_NE(frame->MeasureAdjustPage(), nullptr);
    EXPECT_EQ(frame->MeasureAdjustPage()->m_iRecordRestored, RECORD_CHECK_WORDS_VALID);
    EXPECT_EQ(frame->GetCurrentPageId(), 135); // the page shown at the end of the last run
    PassPageSwitchDebounce();
    EXPECT_EQ(frame->ShowPage(138), 1);
    // With a version that differs from the stored one, this call would switch to page 135; page
    // 138 was chosen beforehand so that such a switch would show.
    frame->RestoreWindowAndBars();
    Flush();
    EXPECT_EQ(frame->GetCurrentPageId(), 138); // the stored version is current: no page forced
    // The layout was stored on page 135 with the bars hidden; on the measurement page the bars
    // follow their view states.
    EXPECT_TRUE(frame->m_wndViewBarDiagram.IsWindowVisible());
    EXPECT_TRUE(frame->m_wndViewBar[0].IsWindowVisible());
}

// Resets the view section while the frame is running and then stops it. Stop() must not write the
// current layout back into the section that was just deleted.
TEST_F(MainFrameTest, AfterAResetOfTheViewsNothingOfTheLayoutIsSavedAndTheFirstRunForgetsTheLanguage)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->RestoreWindowAndBars();
    ASSERT_EQ(frame->ResetRegistrySection("AllViewState", 1), 1);
    h.Stop();
    const CSettingsStore& s = h.store;
    EXPECT_FALSE(s.HasValue("AllViewState\\Configs\\WindowPos", "X"));
    EXPECT_FALSE(s.HasValue("AllViewState\\BarState\\ViewBar", "Bars"));
    EXPECT_FALSE(s.HasValue("AllViewState\\Configs", "ActivDisplayMenu"));
    // Asks for the whole section, so a single left-over value of any name fails the check.
    EXPECT_TRUE(s.EnumValues("AllViewState\\Configs\\TreeState").empty());
    EXPECT_TRUE(s.EnumValues("Language").empty()); // the first run: the next start is a first start again
    // The records of this section are outside the reset and are saved as usual.
    EXPECT_TRUE(s.HasValue("DespiteReset", "MeasureAdjustStruct"));
}

TEST_F(MainFrameTest, ARunWhoseSearchNeverEndedKeepsTheStoredLayout)
{
    // The frame does have bar 123, so this layout is accepted, unlike the one with bar 999. The
    // exact text is compared at the end, so even an equivalent layout written anew would be
    // noticed.
    const CString layout = "TormedaBarLayout 1\nbar 123 59420 1 0 0 0 0 0 0\n";
    h.store.WriteString("AllViewState\\BarState\\ViewBar", "Bars", layout);
    h.store.WriteInt("AllViewState\\Configs\\WindowPos", "IsMaximized", 1);
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    // The start-up itself is complete; what this run lacks is RestoreWindowAndBars(). Its window
    // was never shown, so Stop() must not replace the stored position and bars with the state of
    // that window.
    EXPECT_FALSE(frame->m_bStartUpPending);
    h.Stop();
    EXPECT_EQ(h.store.GetString("AllViewState\\BarState\\ViewBar", "Bars"), layout);
    EXPECT_EQ(h.store.GetInt("AllViewState\\Configs\\WindowPos", "IsMaximized", 0), 1);
}

TEST_F(MainFrameTest, TheLogoSitsInTheMiddleOfTheBackgroundPageAtTheFactorOfTheSmallerSide)
{
    int x = 0, y = 0;
    double scale = 0.0;
    // The smaller side, 1024, lies in the step from 1001 to 1200 with factor 1.1; times 1.3 the
    // zoom is 1.43 and the logo is 230 pixels wide and high. That leaves (1280 - 230) / 2 = 525 on
    // the left and (1024 - 230) / 2 = 397 at the top.
    CTormedaView::PlaceLogo(1280, 1024, x, y, scale);
    EXPECT_EQ(x, 525);
    EXPECT_EQ(y, 397);
    EXPECT_DOUBLE_EQ(scale, 1.1 * 1.3);
    struct Step
    {
        int m;
        double factor;
    };
    // The values come in pairs around each limit: 1200 still has factor 1.1 and 1201 has 1.5, so a
    // limit belongs to the smaller step. Using >= for > in the lookup would fail at once.
    for (const Step& s :
         {Step{1201, 1.5}, Step{1200, 1.1}, Step{1001, 1.1}, Step{1000, 1.0}, Step{801, 1.0}, Step{800, 0.9},
          Step{601, 0.9},  Step{600, 0.8},  Step{401, 0.8},  Step{400, 0.7},  Step{201, 0.7}, Step{200, 0.6},
          Step{151, 0.6},  Step{150, 0.5},  Step{101, 0.5},  Step{100, 0.25}, Step{76, 0.25}, Step{75, 0.125},
          Step{51, 0.125}, Step{50, 0.08},  Step{26, 0.08},  Step{25, 0.0005}})
        EXPECT_DOUBLE_EQ(CTormedaView::LogoFactor(s.m), s.factor) << s.m;

    // Through the view, with the background page shown.
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    // The table slot has a more general type; the cast gives null for an empty slot as well as for
    // another kind of page, and the ASSERT catches both.
    auto* page = dynamic_cast<CDlgVMBk*>(frame->m_sPointer.pDlgVMBk);
    ASSERT_NE(page, nullptr);
    // Showing the page has the view place the logo.
    frame->ShowPage(131);
    EXPECT_EQ(page->m_bFirstPlace, 0);
    // Called directly, so the calculation gets exactly this size whatever space the window really
    // has.
    frame->m_sPointer.pView->OnSize(0, 1280, 1024);
    EXPECT_EQ(page->m_wndLogo.GetDestRect(), CRect(525, 397, 525 + 230, 397 + 230));
    // A view 800 high: zoom 0.9 x 1.3, the 188-pixel logo centred.
    frame->m_sPointer.pView->OnSize(0, 1000, 800);
    EXPECT_EQ(page->m_wndLogo.GetDestRect(), CRect(406, 306, 406 + 188, 306 + 188));
    CRect pageRect;
    page->GetClientRect(&pageRect);
    EXPECT_EQ(pageRect, CRect(0, 0, 1000, 800));
    // Seen as the user sees it: the frame shown, the view at that size.
    frame->RestoreWindowAndBars();
    Flush();
    // Showing the frame lays out its windows, which may size the view anew, so the wanted size is
    // set once more before the picture is taken.
    frame->m_sPointer.pView->OnSize(0, 1000, 800);
    ASSERT_TRUE(page->m_wndLogo.IsWindowVisible());
    EXPECT_FALSE(SaveWindowPng(page->Host(), "background-page-1000x800").isEmpty());
}

TEST_F(MainFrameTest, TheFirstDisplayDocksTheBarsAndFloatsTheDiagramBarWhereAsked)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWindowText(), "TORMEDA Varnholt");
    EXPECT_EQ(frame->GetStyle() & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_FALSE(frame->IsWindowVisible()); // until the search ends
    frame->RestoreWindowAndBars();
    Flush();
    EXPECT_TRUE(frame->IsWindowVisible());
    // Fresh settings show the measurement settings, without the displays and the diagram.
    EXPECT_EQ(frame->GetCurrentPageId(), 135);
    // The docking place is known even while a bar is hidden, so side and visibility are checked
    // separately.
    EXPECT_EQ(frame->m_wndViewBarDiagram.GetDockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_FALSE(frame->m_wndViewBarDiagram.IsWindowVisible());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(frame->m_wndViewBar[i].GetDockBarId(), AFX_IDW_DOCKBAR_RIGHT) << i;
        EXPECT_FALSE(frame->m_wndViewBar[i].IsWindowVisible()) << i;
    }
    // RestoreWindowAndBars() has just switched from page 138 to 135; without this wait the switch
    // back would fall into the 50 ms in which it is refused.
    PassPageSwitchDebounce();
    frame->ShowPage(138);
    Flush();
    EXPECT_TRUE(frame->m_wndViewBarDiagram.IsWindowVisible());
    EXPECT_EQ(frame->m_wndViewBarDiagram.GetDockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
    // The angle display is unavailable until a sensor says which of angle or speed it measures,
    // the lamp until a limit condition is set.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(frame->m_wndViewBar[i].IsWindowVisible(), i != 1 && i != 4) << i;
    EXPECT_EQ(frame->m_wndViewBarNavi.GetDockBarId(), AFX_IDW_DOCKBAR_LEFT);
    // The measurands shown from top to bottom.
    const int shown[] = {0, 2, 3};
    // Compares neighbours among the visible bars only, the pairs 0 and 2, then 2 and 3. Equal
    // edges are accepted, so the bars may touch but not overlap.
    for (int n = 0; n + 1 < 3; ++n)
    {
        CRect upper, lower;
        frame->m_wndViewBar[shown[n]].GetWindowRect(&upper);
        frame->m_wndViewBar[shown[n + 1]].GetWindowRect(&lower);
        EXPECT_LE(upper.bottom, lower.top) << shown[n];
    }
    EXPECT_EQ(frame->m_wndViewBar[0].GetWindowText(), "Torque Display");
    EXPECT_EQ(frame->m_wndViewBar[4].GetWindowText(), "IO/NIO - Validation Display");
    EXPECT_EQ(frame->m_sPointer.pTorque->GetDlgItem(IDC_BUTTON_TARE)->GetWindowText(), "TARE");
    EXPECT_EQ(frame->m_sPointer.pPower->GetDlgItem(IDC_BUTTON_MAX_RESET)->GetWindowText(), "MAX Reset");

    // Takes edges, not a size: 810 - 10 = 800 wide and 620 - 20 = 600 high.
    frame->m_wndViewBarDiagram.SetFloatRect(10, 20, 810, 620);
    Flush();
    EXPECT_EQ(frame->m_wndViewBarDiagram.GetDockBarId(), AFX_IDW_DOCKBAR_FLOAT);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(frame->m_wndViewBarDiagram.GetFloatSize(), (CSize{800, 600}));
    const CRect floated = frame->m_wndViewBarDiagram.GetFloatRect();
    EXPECT_EQ(floated.left, 10);
    EXPECT_EQ(floated.top, 20);
    EXPECT_EQ(floated.Width(), 800);
    EXPECT_EQ(floated.Height(), 600);

    // Sizes of a kind that does not exist change nothing.
    const CBarSizes before = frame->m_wndViewBar[0].Sizes();
    frame->m_wndViewBar[0].SetBarSize(3, 1, 1);
    EXPECT_EQ(frame->m_wndViewBar[0].Sizes().vert, before.vert);
    EXPECT_EQ(frame->m_wndViewBar[0].Sizes().floating, before.floating);
    EXPECT_EQ(frame->m_wndViewBar[0].Sizes().horz, before.horz);
}

namespace
{
// Bars docked right in one column, sized exactly as asked.
class CFakeSizer : public IViewBarSizer
{
public:
    // Stacks the bars from the top with 4 pixels between them. Heights of 100 and 201 put bar 0 at
    // 0 to 100 and bar 1 at 104 to 305; the bars without a given height are invisible and must be
    // left out of the sharing.
    explicit CFakeSizer(std::vector<int> heights)
    {
        int top = 0;
        for (size_t i = 0; i < 5; ++i)
        {
            const int hgt = i < heights.size() ? heights[i] : 0;
            bars[i].visible = i < heights.size();
            bars[i].side = 2;
            bars[i].rect = CRect(1000, top, 1274, top + hgt);
            top += hgt + 4;
        }
    }
    CViewBarGeometry Geometry(int bar) override { return bars[bar]; }
    void SetSize(int bar, int orientation, int cx, int cy) override
    {
        // The column is docked right, so a request for any other orientation is reported as a
        // failure, whichever test uses the sizer.
        EXPECT_EQ(orientation, 2);
        // Only the right and bottom edges move. The bars below are not shifted as real docking
        // would do, so after a change the heights are meaningful and the positions are not.
        bars[bar].rect.right = bars[bar].rect.left + cx;
        bars[bar].rect.bottom = bars[bar].rect.top + cy;
    }
    CViewBarGeometry bars[5];
};
} // namespace

TEST_F(MainFrameTest, EqualizingTheDisplayBarsGivesAColumnEqualHeights)
{
    struct Case
    {
        std::vector<int> before;
        std::vector<int> after;
        int result;
    };
    // The common height is the average, rounded down: (100 + 201) / 2 gives 150 and 360 / 3 gives
    // 120. The result is 1 if sizes were changed and 0 for a single bar or a column that is
    // already equal.
    for (const Case& c : {Case{{100, 201}, {150, 150}, 1}, Case{{100, 100, 160}, {120, 120, 120}, 1},
                          Case{{100}, {100}, 0}, Case{{90, 90, 90, 90}, {90, 90, 90, 90}, 0}})
    {
        CFakeSizer sizer(c.before);
        EXPECT_EQ(EqualizeBarGroup(sizer), c.result);
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(sizer.bars[i].rect.Height(), c.after[i]) << c.before.size() << " bars, bar " << i;
    }
}

TEST_F(MainFrameTest, MeasurementSettingsPageReachesTheFrameAndTheProtocolReachesThePage)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    auto* page = dynamic_cast<CDlgMeasureAdjust*>(frame->m_sPointer.pDlgMeasureAdjust);
    ASSERT_NE(page, nullptr);
    // Made while the view had no area yet, the page still fills the view once it is shown.
    frame->RestoreWindowAndBars();
    Flush();
    EXPECT_TRUE(page->IsWindowVisible());
    CRect pageRect, viewRect;
    page->GetWindowRect(&pageRect);
    frame->m_sPointer.pView->GetClientRect(&viewRect);
    // Without this, a page and a view that both have no area would pass the two comparisons that
    // follow.
    EXPECT_GT(viewRect.Width(), 0);
    EXPECT_EQ(pageRect.Width(), viewRect.Width());
    EXPECT_EQ(pageRect.Height(), viewRect.Height());
    // The browse controls' edits reach the page through the frame's route.
    page->m_browseStartProg.SetPathName("/opt/run/start.sh");
    page->m_browseStopProg.SetPathName("/opt/run/stop.sh");
    EXPECT_EQ(page->m_strMeasureStartAddProg, CString("/opt/run/start.sh"));
    EXPECT_EQ(page->m_strMeasureStopAddProg, CString("/opt/run/stop.sh"));
    // The protocol's calls on the variant boxes and the page's timer.
    frame->EnableVariantCheckBoxes(true);
    EXPECT_TRUE(page->m_chkAngle.IsWindowEnabled());
    // Ticked through the control and read back through the frame, which shows that the frame asks
    // the page's box itself.
    page->m_chkSpeed.SetCheck(BST_CHECKED);
    EXPECT_TRUE(frame->IsSpeedCheckBoxTicked());
    // When this timer runs out, the page sets its boxes from the record again. The record has the
    // angle on, so the tick put on the speed box above must be gone afterwards.
    frame->SetSettingsPageTimer(TIMER_INIT_REAPPLY_VIEW_CHECKBOX, 200);
    Advance(200);
    Flush();
    EXPECT_EQ(page->m_psMeasureAdjust->bAngleOn, 1);
    EXPECT_FALSE(frame->IsSpeedCheckBoxTicked());
    // The unit lists tell the frame which unit texts the displays show.
    page->SetRowField(1, 0, ROW_TORQUE);
    EXPECT_EQ(frame->m_iUnitStringId[0], CMeasureAdjustSettings::GetUnitTextId(0, MEASURAND_TORQUE));
}

// The parameter-set dialog takes the stored folder at its opening and answers "a set is being
// applied" itself; the protocol's flow alone does not say so. The folder goes back to the store
// at the end once known, and a run that never learned it keeps the stored one.
TEST_F(MainFrameTest, TheParameterSetDialogReadsTheFolderAndTheFrameStoresItOnceKnown)
{
    // The blank entry is the run that never opens the dialog and must keep "/earlier/sets"; the
    // other run opens it and must end with "/chosen/sets" in the store.
    for (const char* known : {"", "/chosen/sets"})
    {
        h.store.WriteString("DespiteReset", "ParameSetsExpFileDirectory", "/earlier/sets");
        // A global outlives the frame, so it is cleared before every start; otherwise the second
        // run could begin with a folder left from elsewhere.
        g_strParamSetsExpFileDirectory = CString();
        CMainFrame* frame = StartAndRegister();
        ASSERT_NE(frame, nullptr);
        auto* page = dynamic_cast<CDlgMeasureAdjust*>(frame->m_sPointer.pDlgMeasureAdjust);
        ASSERT_NE(page, nullptr);
        if (*known)
        {
            CDlgParameterSets dialog(frame->m_parameterSetsLink, page);
            ASSERT_TRUE(dialog.Create(CDlgParameterSets::IDD, page));
            // The folder was cleared above, so this value can only have come from the store, read
            // while the dialog was created.
            EXPECT_EQ(g_strParamSetsExpFileDirectory, CString("/earlier/sets"));
            EXPECT_EQ(page->m_pDlgParameterSets, &dialog);
            // Setting the flow alone must not count as the phase, even with the dialog open,
            // because the dialog gives that answer. The flow is put back before the dialog closes.
            frame->ZM_SetFlow(ZM_PARAMETER_SET_APPLY);
            EXPECT_FALSE(frame->IsParameterSetPhase(ZM_PARAMETER_SET_APPLY));
            frame->ZM_SetFlow(ZM_STOP_MEASURE);
            // Closing the dialog also clears the page's pointer to it, which is checked after the
            // block. The dialog is a local object, so a pointer that stayed would outlive it.
            dialog.DestroyWindow();
            // Takes the place of a folder chosen by the user; it has to be set before Stop(),
            // which stores it.
            g_strParamSetsExpFileDirectory = known;
        }
        EXPECT_EQ(page->m_pDlgParameterSets, nullptr);
        h.Stop();
        EXPECT_EQ(h.store.GetString("DespiteReset", "ParameSetsExpFileDirectory"),
                  CString(*known ? known : "/earlier/sets"));
    }
    // Later tests in the same process expect the folder to be unknown.
    g_strParamSetsExpFileDirectory = CString();
}

TEST_F(MainFrameTest, ViewTogglesFollowTheStatesAndOneEndEndsNestedBusyCursors)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->RestoreWindowAndBars();
    Flush();
    // Points into the frame's own array, so writes through it reach the frame at once and reads
    // show its current state.
    int* state = frame->m_pTreeCtrlStruct->CheckState;
    ASSERT_EQ(state[2], 1);
    state[2] = 2; // the speed display is unavailable
    frame->OnViewDigitalDisplay(CMainFrame::GetViewCommandId(2));
    EXPECT_FALSE(frame->m_wndViewBar[2].IsWindowVisible());
    EXPECT_EQ(state[2], 2);

    auto* page = dynamic_cast<CDlgMeasureAdjust*>(frame->m_sPointer.pDlgMeasureAdjust);
    ASSERT_NE(page, nullptr);
    // With a limit box ticked the lamp is allowed to leave state 2: the first command turns it to
    // 0 and the second to 1. The speed display above had no such release and stayed at 2.
    page->m_chkLimit[0].SetCheck(BST_CHECKED);
    state[4] = 2;
    frame->OnViewDigitalDisplay(ID_VIEW_LIGHT);
    EXPECT_FALSE(frame->m_wndViewBar[4].IsWindowVisible());
    EXPECT_EQ(state[4], 0);
    frame->OnViewDigitalDisplay(ID_VIEW_LIGHT);
    EXPECT_TRUE(frame->m_wndViewBar[4].IsWindowVisible());
    EXPECT_EQ(state[4], 1);

    // The bar's close box reaches the frame's view state.
    HWND diagram = frame->m_wndViewBarDiagram.GetSafeHwnd();
    // Returns 1 for the handle of one of the frame's bars and 0 for a null handle.
    EXPECT_EQ(frame->OnBarHidden(diagram), 1);
    EXPECT_EQ(state[5], 0);
    EXPECT_EQ(frame->OnBarHidden(nullptr), 0);
    // Entries 0 to 4 map to 10013 plus the index. Entry 5 and the out-of-range -1 both give the
    // diagram's command, 123.
    EXPECT_EQ(CMainFrame::GetViewCommandId(0), 10013);
    EXPECT_EQ(CMainFrame::GetViewCommandId(4), 10017);
    EXPECT_EQ(CMainFrame::GetViewCommandId(5), 123);
    EXPECT_EQ(CMainFrame::GetViewCommandId(-1), 123);

    frame->BeginBusyCursor();
    // Qt stacks override cursors, so two plain calls would need two restores. The frame keeps a
    // flag and not a count, and a single EndBusyCursor() must leave no override behind.
    frame->BeginBusyCursor();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    frame->EndBusyCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(frame->m_bBusyCursor, 0);
}

TEST_F(MainFrameTest, LanguageOffsetKeepsOnlyTheThreeLanguages)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        int offset;
        int result;
        int stored;
    };
    // The order matters, as each case starts from the offset the previous one left. The result is
    // 1 only if the stored offset changed: 3000 is replaced by 1000, a change from 2000, and
    // asking for 1000 right after it gives 0.
    for (const Case& c : {Case{1000, 0, 1000}, Case{0, 1, 0}, Case{2000, 1, 2000}, Case{3000, 1, 1000},
                          Case{1000, 0, 1000}, Case{7, 1, 1000}})
    {
        // Moves away from 1000 first; otherwise replacing 7 by 1000 would change nothing and
        // return 0.
        if (c.offset == 7)
            frame->SetLanguageOffset(0);
        EXPECT_EQ(frame->SetLanguageOffset(c.offset), c.result) << c.offset;
        EXPECT_EQ(frame->GetLanguageOffset(), c.stored) << c.offset;
    }
}

TEST_F(MainFrameTest, TheTraceWindowCountsLineEndsAndColoursWhatItAppends)
{
    CWinApp app("TORMEDA");
    CDlgTrace trace;
    ASSERT_TRUE(trace.Create(IDD_DLG_TRACE, nullptr));
    EXPECT_FALSE(trace.IsWindowVisible());
    auto* edit = qobject_cast<QTextEdit*>(trace.m_richEdit.Host());
    ASSERT_NE(edit, nullptr);
    trace.AppendLine("");
    EXPECT_EQ(edit->toPlainText(), "\n");
    // A line end without text counts with true and not with false; the line with text further down
    // counts with false too.
    EXPECT_EQ(trace.m_richEdit.GetLineCount(true), 1);
    EXPECT_EQ(trace.m_richEdit.GetLineCount(false), 0);

    trace.OnClearField();
    // The colour is a COLORREF with red in the lowest byte, so 255 is pure red.
    trace.m_richEdit.AppendText("alarm", 255, true);
    trace.m_richEdit.AppendText(" calm", 0, false);
    EXPECT_EQ(edit->toPlainText(), "alarm calm");
    QTextCursor c(edit->document());
    // charFormat() describes the character before the cursor: position 2 lies inside "alarm" and
    // position 8 inside " calm".
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    c.setPosition(8);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 0));
    EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);

    // A range the user selected stays as it is; new text still goes to the end.
    trace.m_richEdit.SetSel(0, 5);
    trace.AppendLine("more");
    // AppendLine() puts the line end after its text and none before it, so "more" joins the
    // unfinished line.
    EXPECT_EQ(edit->toPlainText(), "alarm calmmore\n");

    // "Feld löschen", then a line: that line alone, counted once.
    trace.OnClearField();
    trace.AppendLine("COM_ActivateComPort");
    EXPECT_EQ(edit->toPlainText(), "COM_ActivateComPort\n");
    EXPECT_EQ(trace.m_richEdit.GetLineCount(false), 1);

    // Resizing the window that was never shown leaves the text field where the template put it.
    CRect before;
    trace.m_richEdit.GetWindowRect(&before);
    trace.MoveWindow(0, 0, 900, 700);
    // Also called by hand, so the handler certainly runs with the new size, even if a hidden
    // window gets no size message.
    trace.OnSize(0, 900, 700);
    CRect after;
    trace.m_richEdit.GetWindowRect(&after);
    EXPECT_EQ(after.Width(), before.Width());
    trace.DestroyWindow();
}

TEST_F(MainFrameTest, TheStartUpShowsTheStartUpDialogAndArmsTheSearch)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->m_dlgStartUp.IsWindowVisible());
    EXPECT_EQ(frame->m_dlgStartUp.GetTemplateId(), 198u);
    EXPECT_NE(frame->PortMan(), nullptr);
    EXPECT_EQ(frame->m_strStatusText, "Sensor disconnected");
    EXPECT_EQ(frame->m_wndViewBarDiagram.m_bMouseDocking, 1);
    // The trace window holds the base class pointer, so the frame is converted to that base before
    // the comparison.
    EXPECT_EQ(frame->m_dlgTrace.m_pEnvironment, static_cast<CEnvironment*>(frame));
    EXPECT_EQ(frame->GetCurrentPageId(), 138); // none stored
    // KillTimer() succeeds only for a running timer, which proves the search was armed, and it
    // also keeps the search from starting during the test.
    EXPECT_TRUE(frame->KillTimer(TIMER_START_UP_SEARCH));
    // The start-up dialog is the frame's own and holds its slot from the start: a second
    // announcement changes nothing.
    EXPECT_EQ(frame->m_sPointer.pDlgStartUp, &frame->m_dlgStartUp);
    CDialog other(198);
    EXPECT_EQ(frame->RegisterPointer(&other, 456, WM_REGISTER_DLG_START_UP), 0);
    EXPECT_EQ(frame->m_sPointer.pDlgStartUp, &frame->m_dlgStartUp);
}

TEST_F(MainFrameTest, HandledTimersAreOneShotAndOthersKeepRunning)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    // The steps below let more than two seconds pass in all, in which the port search would
    // otherwise begin.
    frame->KillTimer(TIMER_START_UP_SEARCH);
    struct Case
    {
        UINT id;
        bool stillArmed;
    };
    for (const Case& c :
         {Case{TIMER_SENSOR_ADJUSTMENT_CHECK, false}, Case{TIMER_ACTIVATE_PORT_REPLY_TIMEOUT, false},
          Case{37, true}, Case{42, true}, Case{43, true}, Case{46, true}, Case{49, true}})
    {
        frame->SetTimer(c.id, 100);
        // 350 ms cover three periods of 100 ms. A one-shot timer was stopped by its own handler,
        // so the KillTimer() below finds nothing; for the others it succeeds and clears the timer
        // before the next case.
        Advance(350);
        Flush();
        EXPECT_EQ(frame->KillTimer(c.id), c.stillArmed) << c.id;
    }
}

// ShowMessage() only queues its text. Nothing may reach the prompt before the flush, and both
// boxes must then come in the order of the calls with their types unchanged.
TEST_F(MainFrameTest, MessagesOfTheProtocolWaitUntilTheCurrentMessageIsDone)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    h.prompt.Clear();
    frame->ShowMessage("first", MB_OK);
    frame->ShowMessage("second", MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(h.prompt.Records().empty());
    Flush();
    ASSERT_EQ(h.prompt.Records().size(), 2u);
    EXPECT_EQ(h.prompt.Records()[0].text, "first");
    EXPECT_EQ(h.prompt.Records()[1].text, "second");
    EXPECT_EQ(h.prompt.Records()[1].type, MB_OK | MB_ICONWARNING);
}

TEST_F(MainFrameTest, BarVisibilityFollowsTheViewStates)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->RestoreWindowAndBars();
    Flush();
    int* state = frame->m_pTreeCtrlStruct->CheckState;
    // Views disabled: every display and the diagram hidden, whatever the states say.
    frame->m_bViewsEnabled = 0;
    frame->UpdateBarVisibility();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(frame->m_wndViewBar[i].IsWindowVisible()) << i;
    // Enabled: state 1 shows, 0 and 2 stay hidden; the navigation bar's odd state becomes 1.
    frame->m_bViewsEnabled = 1;
    // The lamp is shown with state 1 although no limit box is ticked here: UpdateBarVisibility()
    // goes by the states alone.
    const int states[6] = {1, 0, 2, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        state[i] = states[i];
    state[6] = 5;
    frame->UpdateBarVisibility();
    const bool shown[6] = {true, false, false, true, true, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(frame->m_wndViewBar[i].IsWindowVisible() != 0, shown[i]) << i;
    EXPECT_TRUE(frame->m_wndViewBarDiagram.IsWindowVisible());
    EXPECT_EQ(state[6], 1);
    // A shown display that becomes unavailable is hidden by its toggle and keeps its state.
    state[3] = 2;
    frame->UpdateBarVisibility();
    EXPECT_FALSE(frame->m_wndViewBar[3].IsWindowVisible());
    EXPECT_EQ(state[3], 2);
}

TEST_F(MainFrameTest, TheDiagramBarCannotBeDraggedBeforeTheStartUpHasCompleted)
{
    // Without a flush the registrations are still waiting, which is the moment this test has to
    // observe.
    CMainFrame* frame = h.Start();
    ASSERT_NE(frame, nullptr);
    auto* dock = qobject_cast<QDockWidget*>(frame->m_wndViewBarDiagram.Host());
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(frame->m_wndViewBarDiagram.m_bMouseDocking, 0);
    EXPECT_FALSE(dock->features() & (QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable));
    Flush(); // the registrations arrive and the start-up completes
    EXPECT_EQ(frame->m_wndViewBarDiagram.m_bMouseDocking, 1);
    EXPECT_TRUE(dock->features() & QDockWidget::DockWidgetMovable);
}

TEST_F(MainFrameTest, TheViewMenuCommandsToggleTheirBars)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->RestoreWindowAndBars();
    Flush();
    int* state = frame->m_pTreeCtrlStruct->CheckState;
    struct Case
    {
        UINT command;
        int entry;
        CWnd* bar;
    };
    // 10013 and 10016 are the ids GetViewCommandId() gives for displays 0 and 3.
    for (const Case& c : {Case{10013, 0, &frame->m_wndViewBar[0]}, Case{10016, 3, &frame->m_wndViewBar[3]},
                          Case{ID_VIEW_DIAGRAM, 5, &frame->m_wndViewBarDiagram},
                          Case{ID_VIEW_NAVIGATION_BAR, 6, &frame->m_wndViewBarNavi},
                          Case{ID_VIEW_STATUS_BAR, 7, &frame->m_wndStatusBar}})
    {
        state[c.entry] = 1;
        // Sent as a real menu command, so the routing from the id to the handler is tested
        // together with the toggle.
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.command, 0));
        EXPECT_EQ(state[c.entry], 0) << c.command;
        EXPECT_FALSE(c.bar->IsWindowVisible()) << c.command;
        // The second command has to show the bar even on the settings page, where the displays and
        // the diagram start out hidden.
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.command, 0));
        EXPECT_EQ(state[c.entry], 1) << c.command;
        EXPECT_TRUE(c.bar->IsWindowVisible()) << c.command;
    }
}

TEST_F(MainFrameTest, APortThatComesOrGoesDuringAMeasurementWaitsForItsEnd)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->KillTimer(TIMER_START_UP_SEARCH);
    // The frame's live run state, not a copy: setting bMeasuring here is all it takes for the
    // frame to believe that a measurement is running.
    MeasureDgrmRunState* run = frame->GetMeasureRunState();
    ASSERT_NE(run, nullptr);
    CDeviceBroadcast port;
    port.dwDeviceType = DBT_DEVTYP_PORT;
    port.strName = "COM7";
    // SendMessage() returns only after the handler is done, so passing the address of a local
    // broadcast is enough.
    auto change = [&](WPARAM event, CDeviceBroadcast* header)
    { return frame->SendMessage(WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(header)); };

    run->bMeasuring = 1;
    EXPECT_EQ(change(DBT_DEVICEARRIVAL, &port), TRUE);
    EXPECT_EQ(frame->m_iPortArrived, 0);
    // During a measurement an arrival is only noted in this flag; the arrival counter stays 0, so
    // the port tables are not rebuilt under the running measurement.
    EXPECT_EQ(frame->m_bPortChanged, 1);
    change(DBT_DEVNODES_CHANGED, nullptr);
    EXPECT_EQ(frame->m_bRefreshPending, 0); // the tables stay as they are

    run->bMeasuring = 0;
    frame->m_bPortChanged = 0;
    change(DBT_DEVICEARRIVAL, &port);
    // Outside a measurement the arrival is counted, and the following DBT_DEVNODES_CHANGED does
    // the rebuild and sets the counter back to 0.
    EXPECT_EQ(frame->m_iPortArrived, 1);
    EXPECT_EQ(frame->m_bPortChanged, 0);
    change(DBT_DEVNODES_CHANGED, nullptr);
    EXPECT_EQ(frame->m_iPortArrived, 0); // the tables were built anew

    // Removal during a measurement: the connected port ends the connection, another does not.
    run->bMeasuring = 1;
    // Both removals carry the same COM7 broadcast; only the current name differs. With the port
    // manager's own status text the connection stays, with the COM3 text it counts as lost and the
    // name falls back to the offline text.
    frame->m_strCurrentDspName = frame->PortMan()->GetStatusText();
    change(DBT_DEVICEREMOVECOMPLETE, &port);
    EXPECT_EQ(frame->m_bConnectionLost, 0);
    EXPECT_EQ(frame->m_bPortChanged, 1);
    frame->m_strCurrentDspName = "COM3   Simulated sensor (/dev/pts/9)";
    change(DBT_DEVICEREMOVECOMPLETE, &port);
    EXPECT_EQ(frame->m_bConnectionLost, 1);
    EXPECT_EQ(frame->m_strCurrentDspName, frame->m_strOfflineStatus);
    run->bMeasuring = 0;
}

TEST_F(MainFrameTest, TheDisplayButtonsTakeTheLanguageAndTheTareState)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        int offset;
        int tareState;
        const char* tare;
        const char* min;
    };
    // Tare state 1 gives the plain word and 0 appends "=0". The same frame runs through all the
    // cases, so each relabelling must also remove what the previous one wrote.
    for (const Case& c : {Case{0, 1, "TARA", "MIN Reset"}, Case{0, 0, "TARA=0", "MIN Reset"},
                          Case{1000, 1, "TARE", "MIN Reset"}, Case{1000, 0, "TARE=0", "MIN Reset"},
                          Case{2000, 1, "TARE", "RAZ MIN"}})
    {
        frame->SetLanguageOffset(c.offset);
        // Index 1 belongs to the angle display, whose buttons are read below.
        frame->m_iTareState[1] = c.tareState;
        EXPECT_EQ(frame->RelabelViewButtons(), 1);
        EXPECT_EQ(frame->m_sPointer.pAngle->GetDlgItem(IDC_BUTTON_TARE)->GetWindowText(), c.tare) << c.offset;
        EXPECT_EQ(frame->m_sPointer.pAngle->GetDlgItem(IDC_BUTTON_MIN_RESET)->GetWindowText(), c.min)
            << c.offset;
    }
    // A display that has not announced itself yet makes the result 0; the others are set.
    frame->m_sPointer.pSpeed = nullptr;
    EXPECT_EQ(frame->RelabelViewButtons(), 0);
}

TEST_F(MainFrameTest, TheTimerAfterTheSearchShowsTheFrameAndTheAdjustmentCheckEndsTheWait)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->KillTimer(TIMER_START_UP_SEARCH);
    ASSERT_TRUE(frame->m_dlgStartUp.IsWindowVisible());
    frame->SetTimer(TIMER_ACTIVATION_DONE_HIDE_START_UP, 10);
    Advance(20);
    Flush();
    EXPECT_FALSE(frame->m_dlgStartUp.IsWindowVisible());
    EXPECT_TRUE(frame->IsWindowVisible());

    struct Case
    {
        int portState;
        BYTE calib;
        const char* port;
        bool ends;
    };
    // The wait ends with port states 0, 5 and 8, calibration states 0 and 1 and a named port. Each
    // of the last four cases changes one value of the first case, and that one alone must keep the
    // wait going.
    for (const Case& c : {Case{0, 1, "COM3", true}, Case{5, 0, "COM3", true}, Case{8, 1, "COM3", true},
                          Case{0, 2, "COM3", false}, Case{0, 3, "COM3", false}, Case{1, 1, "COM3", false},
                          Case{0, 1, "", false}})
    {
        // Makes entry 0 the chosen port, so the handler looks at the state written on the next
        // line.
        frame->m_iChosenIdx = 0;
        frame->m_sComPortAkt[0].iState = c.portState;
        frame->m_sSensorInfo.ucCalibState = c.calib;
        frame->m_strCurrentDspName = c.port;
        frame->BeginBusyCursor();
        frame->SetTimer(TIMER_SENSOR_ADJUSTMENT_CHECK, 10);
        Advance(20);
        Flush();
        EXPECT_EQ(frame->m_bBusyCursor == 0, c.ends) << c.portState << " " << int(c.calib) << " " << c.port;
        // Clears the cursor in the cases where the wait went on, so that the next case starts
        // without one; where it already ended, the call changes nothing.
        frame->EndBusyCursor();
    }
}

namespace
{
// A window and the page interface in one object, as the frame's slot needs. It answers FALSE,
// which tells its answer apart from the TRUE of the user data mode, and counts how often it was
// asked.
class CFakeDiagnosticPage : public CWnd, public IDiagnosticPage
{
public:
    BOOL SetTexts() override
    {
        ++calls;
        return FALSE;
    }
    int calls = 0;
};
} // namespace

TEST_F(MainFrameTest, LayoutPagesAsksTheUserDataOrTheDiagnosticPageByTheMode)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    CFakeDiagnosticPage diagnostic;
    frame->m_sPointer.pDlgDiagnostic = &diagnostic;
    frame->m_bUserDataMode = 1;
    // In user data mode the result does not come from the diagnostic page, which must not even be
    // asked.
    EXPECT_EQ(frame->LayoutPages(), TRUE);
    EXPECT_EQ(diagnostic.calls, 0);
    frame->m_bUserDataMode = 0;
    // Without that mode the frame asks the diagnostic page once and passes its answer on
    // unchanged.
    EXPECT_EQ(frame->LayoutPages(), FALSE);
    EXPECT_EQ(diagnostic.calls, 1);
}
