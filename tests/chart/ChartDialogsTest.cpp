/*
 * Drives the chart's dialogs through their controls and then reads the chart objects back. The
 * fixture builds a real chart with three curves on two y axes. The label, average and trend
 * dialogs are modal, so a test hands a callback to OnNextModal first and then makes the call that
 * opens the dialog; the callback plays the user and has to end it with OK or Cancel. The property
 * sheet is modeless: ShowSheet creates it, and ShowTab or SetPage directs helpers such as Item,
 * Click and Pick at one page. Font choices come from a recording prompt service and menu choices
 * from a recording runner.
 */
#include "DialogDriver.h"
#include "display/chart/CAxisDlg.h"
#include "display/chart/CChartDlg.h"
#include "display/chart/CChartPage.h"
#include "display/chart/CCurveDlg.h"
#include "display/chart/CLabelDlg.h"
#include "display/chart/CMovingAvgDlg.h"
#include "display/chart/CTrendDlg.h"
#include "display/chart/CXGraph.h"
#include "platform/CMenuRunner.h"
#include "platform/COleDateTime.h"
#include "platform/CTabCtrl.h"

#include <QPainter>

namespace
{
// The windows and the chart live as members, so the references caught by modal callbacks stay
// valid for the whole test. The label tests leave sheet null; the sheet tests call ShowSheet
// first.
class ChartDialogsTest : public DialogDriver
{
protected:
    // Builds parent, chart and data in that order, since the chart is a child window of parent. A
    // fatal failure here makes GoogleTest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(
            parent.Create("ChartDlgParent", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 400), nullptr, 0));
        ASSERT_TRUE(
            chart.Create(CXGraph::kClassName, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 400), &parent, 1));
        const char* names[3] = {"Torque", "Speed", "Angle"};
        for (int c = 0; c < 3; ++c)
        {
            // Eleven points per curve, rising by 0.2 a step from 2 + 3c: curve 0 runs from 2 to 4,
            // curve 1 from 5 to 7, curve 2 from 8 to 10. The count of 11 is what the average and
            // trend tests calculate with.
            for (int i = 0; i <= 10; ++i)
                points[c].push_back({static_cast<double>(i), 2.0 + 3.0 * c + 0.2 * i});
            // Curve 2 on a second y axis.
            chart.SetData(points[c].data(), 11, c, 0, c == 2 ? 1 : 0, true, false);
            chart.GetCurve(c)->SetLabel(names[c]);
        }
        // These labels turn up again in the dialogs' lists and title boxes, so changing one breaks
        // the expected texts below.
        chart.GetXAxis(0)->SetLabel("t [s]");
        chart.GetYAxis(0)->SetLabel("Nm");
        chart.GetYAxis(1)->SetLabel("1/min");
        chart.RenderSurface();
    }
    // Goes from the dependent to the owner: the sheet holds a pointer to the chart and was created
    // over it, and the chart is a child of parent. Flush comes last so that nothing pending
    // reaches the next test.
    void TearDown() override
    {
        sheet.reset();
        chart.DestroyWindow();
        parent.DestroyWindow();
        Flush();
    }

    // The property sheet over the chart, shown as the live-diagram window shows it.
    void ShowSheet()
    {
        sheet = std::make_unique<CChartPage>();
        sheet->SetChart(&chart);
        sheet->SetPromptService(&prompt);
        ASSERT_TRUE(sheet->CreateSheet(&chart));
        sheet->ShowWindow(SW_SHOW);
        Flush();
        // The cast doubles as a check that the page at this index has the expected type; a
        // different page gives null and fails the assertions below.
        chartPage = dynamic_cast<CChartDlg*>(sheet->GetPage(CChartPage::kChartPage));
        axisPage = dynamic_cast<CAxisDlg*>(sheet->GetPage(CChartPage::kAxisPage));
        curvePage = dynamic_cast<CCurveDlg*>(sheet->GetPage(CChartPage::kCurvePage));
        ASSERT_NE(chartPage, nullptr);
        ASSERT_NE(axisPage, nullptr);
        ASSERT_NE(curvePage, nullptr);
    }
    // Selects the tab and shows its page, then aims the control helpers at that page. Without
    // SetPage the ids would still be looked up on the page used before.
    void ShowTab(int tab, CWnd* page)
    {
        sheet->GetTabCtrl()->SetCurSel(tab);
        sheet->ShowPage(tab);
        SetPage(page);
        Flush();
    }
    // A control that does not exist counts as disabled, so a false result alone does not prove
    // that the control is there.
    bool Enabled(UINT id) { return Item(id) && Item(id)->IsWindowEnabled(); }
    // Gives -1 when the list has no selection, which the sheet test uses to see that a list was
    // cleared.
    int CurSel(UINT id) { return dynamic_cast<CComboBox*>(Item(id))->GetCurSel(); }
    CString Text(UINT id) { return Item(id)->GetWindowText(); }
    void SetText(UINT id, const char* text) { Item(id)->SetWindowText(text); }
    bool Checked(UINT id) { return dynamic_cast<CButton*>(Item(id))->GetCheck() != 0; }

    CWnd parent;
    CXGraph chart;
    std::vector<TDataPoint> points[3];
    CRecordingPromptService prompt;
    std::unique_ptr<CChartPage> sheet;
    // Borrowed from the sheet, which hands the pages out by index; they are of use only while the
    // sheet lives.
    CChartDlg* chartPage = nullptr;
    CAxisDlg* axisPage = nullptr;
    CCurveDlg* curvePage = nullptr;
};

// The dialog with the popups over it, as the screen shows them.
QImage Composed(CWnd& dialog, const std::vector<CWnd*>& over)
{
    // The popups are windows of their own and are missing from the dialog's grab, so they are
    // painted on afterwards. The image keeps the dialog's size, which cuts off what sticks out
    // beyond it.
    QImage image = dialog.Host()->grab().toImage();
    QPainter painter(&image);
    CRect base;
    dialog.GetWindowRect(&base);
    for (CWnd* w : over)
    {
        CRect r;
        w->GetWindowRect(&r);
        // Both rectangles are in screen coordinates, so their difference is the place in the
        // image: a popup at x = 150 over a dialog at x = 100 is painted at 50.
        painter.drawPixmap(r.left - base.left, r.top - base.top, w->Host()->grab());
    }
    return image;
}
} // namespace

// Takes the user's way to the dialog: a right click on the label, the menu answered with
// Properties, then the modal dialog. Every value is set to something recognisable first and
// changed in the dialog, so a control that is not read or not written back shows up.
TEST_F(ChartDialogsTest, LabelDialogOpensFromTheLabelsPropertiesFilledFromTheLabel)
{
    CXGraphLabel* label = chart.AddLabel(60, 60, 160, 100, "12.5 Nm");
    label->m_crBackColor = RGB(1, 2, 3);
    label->m_nFormat = DT_CENTER;
    label->m_nCurve = 1;
    label->m_bBorder = false;
    label->m_bTransparent = true;
    CRecordingMenuRunner runner;
    // The runner answers the menu with this command instead of showing it and waiting for a user.
    runner.answers = {CXGraphLabel::kPropertiesId};
    SetMenuRunner(&runner);
    // Has to be registered before the mouse calls, because the dialog runs inside them and they
    // return only after it has ended.
    OnNextModal(
        [&](CDialog& dlg)
        {
            EXPECT_EQ(dlg.GetTemplateId(), CLabelDlg::kTemplateId);
            auto& d = dynamic_cast<CLabelDlg&>(dlg);
            EXPECT_EQ(d.m_BkColor.GetColor(), RGB(1, 2, 3));
            // The list's order is left, centre, right, so DT_CENTER is entry 1 and the later pick
            // of entry 2 must give DT_RIGHT.
            EXPECT_EQ(CurSel(CLabelDlg::IDC_ALIGNMENT), 1);
            ASSERT_EQ(d.m_cbCurve.GetCount(), 3);
            // Entries carry a two-digit number counted from one, so curve index 0 reads "01
            // Torque". The sheet's lists use the plain "2 Speed" form.
            EXPECT_EQ(d.m_cbCurve.GetLBText(0), CString("01 Torque"));
            EXPECT_EQ(d.m_cbCurve.GetLBText(2), CString("03 Angle"));
            EXPECT_EQ(CurSel(CLabelDlg::IDC_CURVE), 1);
            EXPECT_FALSE(Checked(CLabelDlg::IDC_BORDER));
            EXPECT_TRUE(Checked(CLabelDlg::IDC_TRANSPARENT));
            // Filling the controls from the label must not count as a change by the user.
            EXPECT_FALSE(Enabled(CLabelDlg::IDC_APPLY));
            Pick(CLabelDlg::IDC_ALIGNMENT, 2);
            Pick(CLabelDlg::IDC_CURVE, 0);
            Click(CLabelDlg::IDC_BORDER);
            Click(CLabelDlg::IDC_TRANSPARENT);
            d.m_BkColor.SetColor(RGB(9, 8, 7));
            Click(IDOK);
        });
    // The gesture in a user's order: onto the label, left click, right click. The point (100, 80)
    // lies inside the label, whose corner is at (60, 60).
    chart.OnMouseMove(0, {100, 80});
    chart.OnLButtonDown(MK_LBUTTON, {100, 80});
    chart.OnLButtonUp(0, {100, 80});
    chart.OnRButtonDown(MK_RBUTTON, {100, 80});
    chart.OnRButtonUp(0, {100, 80});
    // The runner is a local object, so it is detached before it goes out of scope.
    SetMenuRunner(nullptr);
    EXPECT_EQ(label->m_crBackColor, RGB(9, 8, 7));
    EXPECT_EQ(label->m_nFormat, UINT(DT_RIGHT));
    EXPECT_EQ(label->m_nCurve, 0);
    EXPECT_TRUE(label->m_bBorder);
    EXPECT_FALSE(label->m_bTransparent);
}

// First checks that Apply writes the alignment while the dialog stays open, then that each kind of
// change wakes the Apply button.
TEST_F(ChartDialogsTest, LabelDialogAlignmentFontAndApply)
{
    CXGraphLabel* label = chart.AddLabel(60, 60, 160, 100, "12.5 Nm");
    const UINT formats[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    // Each pick moves the selection away from the label's current alignment.
    for (int i : {2, 1, 0})
    {
        // A new dialog for each pass fills its controls from the label as the last pass left it:
        // right after the first pass, centred after the second.
        CLabelDlg dlg(*label, &prompt, &parent);
        OnNextModal(
            [&](CDialog&)
            {
                Pick(CLabelDlg::IDC_ALIGNMENT, i);
                EXPECT_TRUE(Enabled(CLabelDlg::IDC_APPLY));
                Click(CLabelDlg::IDC_APPLY);
                EXPECT_FALSE(Enabled(CLabelDlg::IDC_APPLY));
                // Checked before Cancel, so the value can only have come from Apply and not from
                // closing the dialog.
                EXPECT_EQ(label->m_nFormat, formats[i]) << i;
                Click(IDCANCEL);
            });
        dlg.DoModal();
    }

    // Every kind of change enables Apply again: boxes, lists, the colour button's SELCHANGE and
    // the font chooser's answer, which sets the label's font and text colour at once.
    LOGFONT chosen;
    // A negative height asks for a character height of 20 rather than a cell height, as usual for
    // LOGFONT.
    chosen.lfHeight = -20;
    chosen.lfWeight = FW_BOLD;
    std::strcpy(chosen.lfFaceName, "DejaVu Serif");
    // Queued before the dialog opens; the last change in the table, the click on the font button,
    // uses it up.
    prompt.QueueFont(chosen, RGB(0, 128, 0));
    CLabelDlg dlg(*label, &prompt, &parent);
    OnNextModal(
        [&](CDialog& d)
        {
            // The changes are run one at a time by the loop below. The colour entry sends the
            // message that the picker would send, with the button's id in lParam, so no popup has
            // to be opened.
            const std::function<void()> changes[] = {
                [&] { Click(CLabelDlg::IDC_BORDER); },
                [&] { Click(CLabelDlg::IDC_TRANSPARENT); },
                [&] { Pick(CLabelDlg::IDC_CURVE, 2); },
                [&] { Pick(CLabelDlg::IDC_ALIGNMENT, 1); },
                [&] { d.SendMessage(WM_COLOURPOPUP_SELCHANGE, RGB(1, 1, 1), CLabelDlg::IDC_BKCOLOR); },
                [&] { Click(CLabelDlg::IDC_FONT); },
            };
            for (size_t k = 0; k < std::size(changes); ++k)
            {
                // Greys the button again before the next change. Without this, change 1 would pass
                // merely because change 0 had left Apply enabled.
                Click(CLabelDlg::IDC_APPLY);
                ASSERT_FALSE(Enabled(CLabelDlg::IDC_APPLY)) << k;
                changes[k]();
                EXPECT_TRUE(Enabled(CLabelDlg::IDC_APPLY)) << k;
            }
            Click(IDCANCEL);
        });
    dlg.DoModal();
    ASSERT_EQ(prompt.m_fontRequests.size(), 1u);
    // Masked, so the chooser may be asked with further flags as long as these two are among them.
    EXPECT_EQ(prompt.m_fontRequests[0].flags & (CF_SCREENFONTS | CF_EFFECTS), CF_SCREENFONTS | CF_EFFECTS);
    LOGFONT now;
    // The font change came after the last Apply and the dialog was then cancelled, so finding it
    // here proves that it went to the label at once.
    label->m_Font.GetLogFont(&now);
    EXPECT_STREQ(now.lfFaceName, "DejaVu Serif");
    EXPECT_EQ(now.lfWeight, FW_BOLD);
    EXPECT_EQ(label->m_crTextColor, RGB(0, 128, 0));
}

// Opens the colour popup from inside a modal dialog, keeps a picture of both, and checks which of
// the two windows takes Esc.
TEST_F(ChartDialogsTest, PictureOfThePopupOverTheLabelDialog)
{
    CXGraphLabel* label = chart.AddLabel(60, 60, 160, 100, "12.5 Nm");
    label->m_crBackColor = RGB(255, 0, 0);
    CLabelDlg dlg(*label, &prompt, &parent);
    OnNextModal(
        [&](CDialog& d)
        {
            auto& l = dynamic_cast<CLabelDlg&>(d);
            Activate(d);
            Click(CLabelDlg::IDC_BKCOLOR);
            Flush();
            CColourPopup* popup = l.m_BkColor.GetPopup();
            ASSERT_NE(popup, nullptr);
            // The label was made pure red above, and red is cell 16 of the picker's table.
            EXPECT_EQ(popup->GetChosenCell(), 16);
            // The picture has to be taken while the popup is open; Esc below removes it.
            const QImage shot = Composed(d, {popup});
            EXPECT_TRUE(shot.save(QDir(ArtifactDir()).filePath("label_dialog_colour_popup.png")));
            PressKey(Qt::Key_Escape);
            Flush();
            EXPECT_EQ(l.m_BkColor.GetPopup(), nullptr);
            // Esc went to the popup, not to the dialog.
            EXPECT_FALSE(d.IsEnding());
            // Still needed, because Esc closed the popup alone and DoModal would otherwise not
            // return.
            Click(IDCANCEL);
        });
    dlg.DoModal();
}

// Follows one choice through the whole sheet: a pick on the chart page changes the sheet's current
// object, the page that edits it, and the selection flags in the chart.
TEST_F(ChartDialogsTest, SheetShowsThreePagesAndRetargetsFromTheChartPage)
{
    ShowSheet();
    CTabCtrl* tabs = sheet->GetTabCtrl();
    ASSERT_EQ(tabs->GetItemCount(), 3);
    EXPECT_EQ(tabs->GetItemText(0), CString("Diagramm"));
    EXPECT_EQ(tabs->GetItemText(1), CString("Achse"));
    EXPECT_EQ(tabs->GetItemText(2), CString("Meßkurve"));
    EXPECT_TRUE(chartPage->IsWindowVisible());
    EXPECT_FALSE(axisPage->IsWindowVisible());
    // Y axis 0 and curve 0 when nothing was chosen.
    EXPECT_EQ(axisPage->Axis(), chart.GetYAxis(0));
    EXPECT_EQ(curvePage->Curve(), chart.GetCurve(0));

    SetPage(chartPage);
    // Numbers count from one and are followed by the label, so y axis index 1, labelled "1/min",
    // reads "2 1/min".
    EXPECT_EQ(chartPage->m_cbYAxis.GetLBText(1), CString("2 1/min"));
    EXPECT_EQ(chartPage->m_cbCurve.GetLBText(2), CString("3 Angle"));
    EXPECT_EQ(CurSel(CChartDlg::IDC_YAXIS), 0);
    // The x and y lists share one current axis. Picking in one clears the other to -1, here and in
    // the opposite direction below.
    Pick(CChartDlg::IDC_XAXIS, 0);
    EXPECT_EQ(sheet->GetCurrentAxis(), chart.GetXAxis(0));
    EXPECT_EQ(CurSel(CChartDlg::IDC_YAXIS), -1);
    Pick(CChartDlg::IDC_YAXIS, 1);
    EXPECT_EQ(sheet->GetCurrentAxis(), chart.GetYAxis(1));
    EXPECT_EQ(axisPage->Axis(), chart.GetYAxis(1));
    // The axis page is hidden at this moment and must be refilled all the same.
    EXPECT_EQ(axisPage->GetDlgItem(CAxisDlg::IDC_TITLE)->GetWindowText(), CString("1/min"));
    // Choosing an axis also moves the chart's own selection, so the old axis has to lose its flag.
    EXPECT_TRUE(chart.GetYAxis(1)->m_bSelected);
    EXPECT_FALSE(chart.GetYAxis(0)->m_bSelected);
    EXPECT_EQ(CurSel(CChartDlg::IDC_XAXIS), -1);
    Pick(CChartDlg::IDC_CURVE, 2);
    EXPECT_EQ(curvePage->Curve(), chart.GetCurve(2));
    EXPECT_EQ(curvePage->GetDlgItem(CCurveDlg::IDC_NAME)->GetWindowText(), CString("Angle"));
    EXPECT_TRUE(chart.GetCurve(2)->m_bSelected);
    EXPECT_FALSE(chart.GetCurve(0)->m_bSelected);

    // A tab change shows that tab's page only.
    ShowTab(CChartPage::kAxisPage, axisPage);
    EXPECT_TRUE(axisPage->IsWindowVisible());
    EXPECT_FALSE(chartPage->IsWindowVisible());
    EXPECT_FALSE(curvePage->IsWindowVisible());
}

// Covers the way from the controls to the chart: nothing is written until Apply or OK, and Cancel
// drops what is pending.
TEST_F(ChartDialogsTest, ChartPageWritesTheChartOnApply)
{
    ShowSheet();
    SetPage(chartPage);
    EXPECT_FALSE(Enabled(CChartSheetPage::IDC_APPLY));
    // Setting the button's colour and telling the page about it are two steps here. The message,
    // with the button's id in lParam, is what the picker sends after a user's choice.
    chartPage->m_InnerColor.SetColor(RGB(10, 20, 30));
    chartPage->SendMessage(WM_COLOURPOPUP_SELCHANGE, RGB(10, 20, 30), CChartDlg::IDC_INNERCOLOR);
    EXPECT_TRUE(Enabled(CChartSheetPage::IDC_APPLY));
    // The legend position follows the legend box.
    const bool legend = chart.m_bShowLegend;
    Click(CChartDlg::IDC_LEGEND);
    // The position control reacts to the box at once, before anything is applied.
    EXPECT_EQ(Enabled(CChartDlg::IDC_LEGENDPOS), !legend);
    SetText(CChartDlg::IDC_SNAPRADIUS, "25");
    Click(CChartSheetPage::IDC_APPLY);
    EXPECT_FALSE(Enabled(CChartSheetPage::IDC_APPLY));
    EXPECT_EQ(chart.m_crInnerColor, RGB(10, 20, 30));
    EXPECT_EQ(chart.m_bShowLegend, !legend);
    EXPECT_EQ(chart.m_nSnapRange, 25);
    // OK applies and closes the sheet; Cancel only closes it.
    SetText(CChartDlg::IDC_SNAPRADIUS, "30");
    // The pending 30 is dropped and the chart keeps 25 from the last Apply. The sheet is hidden,
    // not destroyed, so it can be shown again below.
    Click(IDCANCEL);
    EXPECT_FALSE(sheet->IsWindowVisible());
    EXPECT_EQ(chart.m_nSnapRange, 25);
    sheet->ShowWindow(SW_SHOW);
    // Typed anew, so the OK step does not depend on whether the text outlived Cancel.
    SetText(CChartDlg::IDC_SNAPRADIUS, "30");
    Click(IDOK);
    EXPECT_FALSE(sheet->IsWindowVisible());
    EXPECT_EQ(chart.m_nSnapRange, 30);
}

// The pages are dialogs, where Enter and Esc would normally mean OK and Cancel. In the sheet both
// keys must leave the window open and the edit pending.
TEST_F(ChartDialogsTest, EnterAndEscOnAPageNeitherApplyNorClose)
{
    ShowSheet();
    SetPage(chartPage);
    Activate(*sheet);
    SetText(CChartDlg::IDC_SNAPRADIUS, "42");
    // A pending change is the precondition: without one, a key that wrongly applied would leave no
    // trace.
    ASSERT_TRUE(Enabled(CChartSheetPage::IDC_APPLY));
    Item(CChartDlg::IDC_SNAPRADIUS)->SetFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape})
    {
        PressKey(key);
        Flush();
        EXPECT_TRUE(sheet->IsWindowVisible()) << key;
        EXPECT_TRUE(Enabled(CChartSheetPage::IDC_APPLY)) << key;
        EXPECT_NE(chart.m_nSnapRange, 42) << key;
    }
}

// Sends axis settings through the page and back. For a date axis it checks how the step splits
// into count and unit, for a plain axis which number format Apply chooses.
TEST_F(ChartDialogsTest, AxisPageDateTimeStepAndLabelFormat)
{
    ShowSheet();
    ShowTab(CChartPage::kAxisPage, axisPage);
    CXGraphAxis* axis = chart.GetYAxis(0);
    // Date values count in days, so day + 1.0 is 24 hours later and a step in seconds is divided
    // by 86400.
    const double day = COleDateTime(2026, 3, 1, 8, 0, 0);
    struct StepCase
    {
        // The unit shown is the largest that divides the step evenly: 7200 s is 2 hours and not
        // 120 minutes, while 90 s is no whole number of minutes and stays in seconds.
        int seconds;
        const char* count;
        const char* unit;
    } steps[] = {
        {7200, "2", "Hours"}, {90, "90", "Seconds"}, {3 * 86400, "3", "Days"}, {600, "10", "Minutes"}};
    for (const StepCase& c : steps)
    {
        axis->m_bDateTime = true;
        axis->SetAutoScale(false);
        axis->SetCurrentRange(day, day + 1.0, c.seconds / 86400.0);
        // Fills the page again from y axis 0; the axis was changed behind the page's back.
        axisPage->SetAxis(false, 0);
        SetPage(axisPage);
        EXPECT_EQ(Text(CAxisDlg::IDC_STEPCOUNT), CString(c.count)) << c.seconds;
        EXPECT_EQ(axisPage->m_cbStepUnit.GetLBText(CurSel(CAxisDlg::IDC_STEPUNIT)), CString(c.unit))
            << c.seconds;
        EXPECT_FALSE(Enabled(CAxisDlg::IDC_MIN));
        EXPECT_TRUE(Enabled(CAxisDlg::IDC_STEPCOUNT));
        EXPECT_TRUE(Enabled(CAxisDlg::IDC_FORMAT));
        EXPECT_FALSE(Enabled(CAxisDlg::IDC_DECIMALS));
        // Applied without an edit, so count times unit must give back the same step: 2 hours
        // become 7200 / 86400 of a day again.
        axisPage->Apply();
        double min = 0, max = 0, step = 0;
        axis->GetRange(&min, &max, &step);
        EXPECT_NEAR(step * 86400.0, c.seconds, 1e-3) << c.seconds;
        // The tolerance is in days: 1e-6 is about 0.09 seconds.
        EXPECT_NEAR(min, day, 1e-6);
        EXPECT_NEAR(max, day + 1.0, 1e-6);
    }

    // The tick-label format of a plain axis: exponential for tiny or huge ends, else fixed.
    struct FormatCase
    {
        // Both ends count by magnitude: a minimum of 0.0000005 or -2000000 gives the exponential
        // form, while an end of exactly 0 does not count as tiny.
        double min, max, step;
        const char* format;
    } formats[] = {{0.0000005, 2, 0.5, "%5.3e"},
                   {0, 2, 0.5, "%5.3f"},
                   {-2000000, 0, 500000, "%5.3e"},
                   {-5, 5, 1, "%5.3f"}};
    for (const FormatCase& c : formats)
    {
        axis->m_bDateTime = false;
        axis->SetCurrentRange(c.min, c.max, c.step);
        // Set back for each case, since the first one leaves "%5.3e" on the axis.
        axis->m_strFormat = "%5.3f";
        axisPage->SetAxis(false, 0);
        EXPECT_TRUE(Enabled(CAxisDlg::IDC_MIN));
        EXPECT_FALSE(Enabled(CAxisDlg::IDC_STEPCOUNT));
        // The number of decimals is read out of the format, and Apply keeps the 3 when it changes
        // the final letter.
        EXPECT_EQ(Text(CAxisDlg::IDC_DECIMALS), CString("3"));
        axisPage->Apply();
        EXPECT_EQ(axis->m_strFormat, CString(c.format)) << c.min << ".." << c.max;
    }

    // Autoscale leaves the range to the axis.
    Click(CAxisDlg::IDC_AUTOSCALE);
    EXPECT_FALSE(Enabled(CAxisDlg::IDC_MIN));
    EXPECT_TRUE(Enabled(CChartSheetPage::IDC_APPLY));
}

// Curve 0 is edited throughout. The test follows the controls that depend on the fill and marker
// boxes, then reads the applied values from the curve.
TEST_F(ChartDialogsTest, CurvePageFillTargetAndEnabling)
{
    ShowSheet();
    ShowTab(CChartPage::kCurvePage, curvePage);
    // The edited curve is not offered as its own target, so three curves give two entries, and
    // entry numbers are not curve indexes.
    ASSERT_EQ(curvePage->m_cbFillTarget.GetCount(), 2);
    EXPECT_EQ(curvePage->m_cbFillTarget.GetLBText(0), CString("2 Speed"));
    EXPECT_EQ(curvePage->m_cbFillTarget.GetLBText(1), CString("3 Angle"));
    // The default target, curve index 1, is the first entry.
    EXPECT_EQ(CurSel(CCurveDlg::IDC_FILLTARGET), 0);
    EXPECT_FALSE(Enabled(CCurveDlg::IDC_FILLTARGET));
    EXPECT_FALSE(Enabled(CCurveDlg::IDC_TRANSPARENT));
    Click(CCurveDlg::IDC_FILL);
    EXPECT_TRUE(Enabled(CCurveDlg::IDC_FILLTARGET));
    EXPECT_TRUE(Enabled(CCurveDlg::kFillStyleIds[3]));
    // Entry 1 is "3 Angle", so the curve must store index 2 and not the list position.
    Pick(CCurveDlg::IDC_FILLTARGET, 1);
    Click(CCurveDlg::kFillStyleIds[2]);
    Click(CChartSheetPage::IDC_APPLY);
    EXPECT_TRUE(chart.GetCurve(0)->GetFillBeneath());
    EXPECT_EQ(chart.GetCurve(0)->GetFillCurve(), 2);
    EXPECT_EQ(chart.GetCurve(0)->GetFillStyle(), 2);

    // Markers: the type radios follow the box, the symbol list the "Symbol" type.
    if (Checked(CCurveDlg::IDC_MARKERS))
        Click(CCurveDlg::IDC_MARKERS);
    // The box was cleared first if it was on, so the checks start from a known state.
    EXPECT_FALSE(Enabled(CCurveDlg::IDC_MARKERTYPE));
    EXPECT_FALSE(Enabled(CCurveDlg::IDC_SYMBOL));
    Click(CCurveDlg::IDC_MARKERS);
    EXPECT_TRUE(Enabled(CCurveDlg::IDC_MARKERTYPE));
    Click(CCurveDlg::IDC_MARKERSYMBOLRADIO);
    EXPECT_TRUE(Enabled(CCurveDlg::IDC_SYMBOL));
    Click(CChartSheetPage::IDC_APPLY);
    EXPECT_TRUE(chart.GetCurve(0)->GetShowMarker());
    // Picking the symbol radio is stored as marker type 1.
    EXPECT_EQ(chart.GetCurve(0)->GetMarkerType(), 1);
}

// Makes new curves from curve 0 through the dialogs. The tests count on indexes handed out in
// order, so the steps below depend on one another.
TEST_F(ChartDialogsTest, MovingAverageAndTrendCurves)
{
    ShowSheet();
    OnNextModal(
        [&](CDialog& dlg)
        {
            auto& d = dynamic_cast<CMovingAvgDlg&>(dlg);
            int lo = 0, hi = 0;
            d.m_Spin.GetRange(lo, hi);
            EXPECT_EQ(lo, 1);
            // Whole-number division: 11 / 2 gives 5.
            EXPECT_EQ(hi, 5); // half of 11 points
            EXPECT_EQ(Text(CMovingAvgDlg::IDC_WINDOW), CString("5"));
            EXPECT_EQ(CurSel(CMovingAvgDlg::IDC_TYPE), 0);
            SetText(CMovingAvgDlg::IDC_WINDOW, "3");
            Click(IDOK);
        });
    const int avg = curvePage->OnMovingAverage();
    // The call returns the new curve's index, which is 3 because the chart held curves 0 to 2.
    ASSERT_EQ(avg, 3);
    EXPECT_EQ(chart.GetCurve(3)->GetLabel(), CString("Torque AVG, simple"));
    // The average has as many points as its source, even with a window of 3.
    EXPECT_EQ(chart.GetCurve(3)->GetCount(), 11);
    EXPECT_EQ(chart.GetCurve(3)->GetYAxis(), chart.GetCurve(0)->GetYAxis());

    OnNextModal(
        [&](CDialog&)
        {
            EXPECT_EQ(Text(CTrendDlg::IDC_DEGREE), CString("5"));
            SetText(CTrendDlg::IDC_EXTRA, "4");
            SetText(CTrendDlg::IDC_DEGREE, "3");
            Click(IDOK);
        });
    // Taken before the trend is made, so that the formula label shows as exactly one more object.
    const size_t objects = chart.Objects().size();
    const int poly = curvePage->OnPolynomialTrend();
    ASSERT_EQ(poly, 4);
    EXPECT_EQ(chart.GetCurve(4)->GetLabel(), CString("Torque Trend (poly.) "));
    // The 11 source points plus the 4 extra ones entered in the dialog.
    EXPECT_EQ(chart.GetCurve(4)->GetCount(), 15);
    ASSERT_EQ(chart.Objects().size(), objects + 1);
    auto* formula = dynamic_cast<CXGraphLabel*>(chart.Objects().back());
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->GetText().Left(5), CString("f(x)="));
    EXPECT_NE(std::string(formula->GetText().GetString()).find("*X^1"), std::string::npos);

    for (const bool linear : {true, false})
    {
        const char* name = linear ? " Trend (lin.)" : " Trend (cub.)";
        // Accepts the dialog's defaults; the callback is registered anew for each trend.
        OnNextModal([&](CDialog&) { Click(IDOK); });
        const int index = linear ? curvePage->OnLinearTrend() : curvePage->OnCubicTrend();
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(chart.GetCurve(index)->GetLabel(), CString("Torque") + name);
    }
    // Cancel makes nothing.
    OnNextModal([&](CDialog&) { Click(IDCANCEL); });
    EXPECT_EQ(curvePage->OnLinearTrend(), -1);
    // Three original curves, the average, and the polynomial, linear and cubic trends make 7; the
    // cancelled call added none.
    EXPECT_EQ(chart.GetCurveCount(), 7);
}

// Saves a picture of the sheet with each page in front.
TEST_F(ChartDialogsTest, PicturesOfTheThreePages)
{
    parent.ShowWindow(SW_SHOW);
    ShowSheet();
    const std::pair<CWnd*, const char*> pages[] = {
        {chartPage, "chart_sheet_chart"}, {axisPage, "chart_sheet_axis"}, {curvePage, "chart_sheet_curve"}};
    for (int k = 0; k < 3; ++k)
    {
        // The loop index serves as tab number too, so the table has to keep the order of the tabs.
        ShowTab(k, pages[k].first);
        EXPECT_TRUE(pages[k].first->IsWindowVisible());
        EXPECT_FALSE(SaveWindowPng(sheet->Host(), pages[k].second).isEmpty());
    }
}
