// The frame's side of the sensor adjustment: the page it makes, the protocol's call-backs that
// reach it, and the helpers the wizard dialogs ask of the frame.

#include "FrameTestSupport.h"

#include "pages/sensor/CDlgSensorCalibration.h"
#include "pages/sensor/CalibDialogMessages.h"
#include "platform/CEdit.h"
#include "platform/CStringTable.h"

namespace
{
// Runs the harness's frame on the fixture's message queue and clock, in a temporary folder. The
// tests flush the queue after h.Start(), because the registrations that complete the start-up are
// queued messages.
class FrameCalibrationTest : public GuiFixture
{
protected:
    FrameCalibrationTest() : h(m_queue, m_clock, dir.Path()) {}
    ~FrameCalibrationTest() override
    {
        h.Stop();
        Flush();
    }

    // Declared before h, whose constructor takes its path, so the folder exists before the harness
    // and outlives it.
    CTempDir dir;
    CFrameHarness h;
};

TEST_F(FrameCalibrationTest, TheAdjustmentPageIsReachedThroughTheFrame)
{
    CMainFrame* frame = h.Start();
    Flush();
    ASSERT_NE(frame, nullptr);
    auto* page = dynamic_cast<CDlgSensorCalibration*>(frame->m_sPointer.pDlgSensorCalibration);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->CalibrationHost(), static_cast<ISensorCalibrationHost*>(frame));

    frame->SetUserCalibActive(1);
    // Both buttons are enabled first, so that the disconnection has something to switch off.
    frame->EnableAdjustButtons(true);
    EXPECT_TRUE(page->GetDlgItem(1214)->IsWindowEnabled());
    EXPECT_TRUE(page->GetDlgItem(1215)->IsWindowEnabled());
    frame->ShowSensorDisconnected();
    EXPECT_FALSE(page->GetDlgItem(1214)->IsWindowEnabled());
    EXPECT_FALSE(page->GetDlgItem(1215)->IsWindowEnabled());

    page->InitProgress();
    page->SetAdjustStep(1);
    frame->CalibProgressTick(0);
    frame->CalibProgressTick(1);
    EXPECT_EQ(page->m_iProgressPos, 251);

    // The end of a re-initialisation ends the busy cursor of a delete or an uncertainty write.
    frame->BeginBusyCursor();
    frame->OnConnectionResult();
    EXPECT_EQ(frame->m_bBusyCursor, 0);

    // Set on the page and asked of the frame: the frame's answers must follow the page's field.
    page->m_byAdjustMode = 1;
    EXPECT_TRUE(frame->IsUserAdjustmentMode());
    EXPECT_FALSE(frame->IsUncertaintyMode());

    // A dialog's announcement fills its slot; the wizard's end empties it.
    CDialog dlg(189);
    ASSERT_TRUE(dlg.Create(189));
    frame->RegisterCalibDialog(WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO, &dlg);
    Flush();
    EXPECT_EQ(frame->GetCalibDialog(WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO), &dlg);
    // Emptied while dlg still exists: the slot holds a plain pointer to this local dialog.
    frame->ClearCalibDialogs();
    EXPECT_EQ(frame->GetCalibDialog(WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO), nullptr);
    dlg.DestroyWindow();
}

TEST_F(FrameCalibrationTest, UpperRangeValueIsShownInTheUnitOfItsDecade)
{
    CMainFrame* frame = h.Start();
    Flush();
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        int language;
        const char* cNm;
        const char* number;
        int unitId;
    };
    // Input 10000 is divided by 100 to "100,0", 100000 by 100000 to "1,00", 50 stays as it is and
    // 0.5 is multiplied by 10 to "5,0". Each decade has its own unit text. Language 0 writes a
    // comma, 1000 a point.
    const Case cases[] = {
        {0, "10000", "100,0", 5092}, {1000, "10000", "100.0", 5092}, {0, "100000", "1,00", 5091},
        {0, "50", "50", 5093},       {0, "0.5", "5,0", 5094},        {0, "0.001", "n.a.", 0},
    };
    for (const Case& c : cases)
    {
        frame->SetLanguageOffset(c.language);
        // The number starts as "n.a." and the unit id as 0, just what is expected for 0.001: a
        // value too small for a unit passes by leaving both alone.
        CString number = "n.a.", unit;
        int unitId = 0;
        const CString all = frame->FormatTorqueWithUnit(c.cNm, &number, &unit, &unitId);
        EXPECT_STREQ(number.GetString(), c.number) << c.cNm;
        EXPECT_EQ(unitId, c.unitId) << c.cNm;
        if (c.unitId)
        {
            EXPECT_STREQ(all.GetString(), (number + " " + LangText(c.unitId, c.language)).GetString());
        }
    }
}

TEST_F(FrameCalibrationTest, TypedNumbersKeepDigitsAndOneSeparatorInTheLanguagesForm)
{
    CMainFrame* frame = h.Start();
    Flush();
    ASSERT_NE(frame, nullptr);
    CDialog dlg(190);
    ASSERT_TRUE(dlg.Create(190));
    auto* edit = dynamic_cast<CEdit*>(dlg.GetDlgItem(1222));
    ASSERT_NE(edit, nullptr);
    struct Case
    {
        int language;
        const char* typed;
        const char* shown;
        double value;
    };
    // Letters go, and so does a second separator: "1,2,3" becomes "1,23". A leading separator is
    // dropped too, so ",5" reads as 5 and not as 0.5.
    const Case cases[] = {
        {0, "12,5", "12,5", 12.5}, {0, "12.5", "12,5", 12.5},  {0, "1a2,5", "12,5", 12.5},
        {0, ",5", "5", 5.0},       {0, "1,2,3", "1,23", 1.23}, {1000, "1,5", "1.5", 1.5},
    };
    for (const Case& c : cases)
    {
        frame->SetLanguageOffset(c.language);
        BYTE busy = 0;
        // The field is input and output at once: the call reads the typed text and leaves the
        // tidied one in it, which the next check but one compares.
        edit->SetWindowText(c.typed);
        EXPECT_DOUBLE_EQ(frame->ReadNumberFromEdit(*edit, busy, "0123456789.,"), c.value) << c.typed;
        EXPECT_STREQ(edit->GetWindowText().GetString(), c.shown) << c.typed;
        EXPECT_EQ(busy, 0);
    }
    dlg.DestroyWindow();
}
} // namespace
