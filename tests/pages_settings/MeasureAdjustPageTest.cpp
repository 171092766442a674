// The measurement-settings page built on its template with a recording frame: typing, picking
// and clicking as a user does, and what the record, the labels and the frame make of it.
#include "DialogDriver.h"
#include "FakeAdjustHost.h"
#include "TempDir.h"

#include "pages/settings/CDlgMeasureAdjust.h"
#include "platform/CClipboard.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "ui/IBrowseChangeRoute.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <cstring>
#include <memory>

namespace
{
// The view the page lives in; as the main window it routes the browse controls' edits.
class CPageView : public CWnd, public IBrowseChangeRoute
{
public:
    void OnChangeMWTargetDirectory(CEdit*) override {}
    void OnChangeIONIOTargetDirectory(CEdit*) override {}
    void OnChangeDMTargetDirectory(CEdit*) override {}
    void OnChangeIDENTTargetDirectory(CEdit*) override {}
    void OnChangeMeasureStartAddProg(CEdit* edit) override { page->OnChangeMeasureStartAddProg(edit); }
    void OnChangeMeasureStopAddProg(CEdit* edit) override { page->OnChangeMeasureStopAddProg(edit); }
    void OnChangeExpFileDirectory(CEdit*) override {}
    CDlgMeasureAdjust* page = nullptr;
};

// Counts the moves and resizes of the widgets it watches.
class CMoveCounter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Move || e->type() == QEvent::Resize;
        return false;
    }
    int count = 0;
};

class MeasureAdjustPageTest : public DialogDriver
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_view.Create("View", "", WS_OVERLAPPED, CRect(0, 0, 700, 640), nullptr, 0));
        m_app.m_pMainWnd = &m_view;
        m_page = std::make_unique<CDlgMeasureAdjust>(m_host);
        m_view.page = m_page.get();
        ASSERT_TRUE(m_page->Create(135, &m_view));
        m_page->UpdateControls();
        // As the protocol does once a sensor is connected.
        m_page->EnableVariantCheckBoxes(true);
        m_page->ShowWindow(SW_SHOW);
        Activate(m_view);
        SetPage(m_page.get());
    }
    void TearDown() override
    {
        m_page->DestroyWindow();
        m_view.DestroyWindow();
        m_app.m_pMainWnd = nullptr;
    }
    MeasureAdjustStruct& Record() { return *m_page->m_psMeasureAdjust; }
    CString TextOf(UINT id) { return m_page->GetDlgItem(id)->GetWindowText(); }
    bool Visible(UINT id) { return (m_page->GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; }
    // Replaces an edit's text by typing, as a user selecting all and typing over it.
    void TypeOver(CEdit& edit, const QString& text)
    {
        edit.SetFocus();
        edit.SetSel(0, -1);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    int ItemOf(CKombiBox& list, int value) { return list.FindItemData(static_cast<DWORD>(value)); }
    void SetLanguage(int offset)
    {
        m_host.m_language = offset;
        m_page->UpdateControls();
    }

    CTempDir m_dir;
    CFakeAdjustHost m_host{CString(m_dir.File("settings.conf").c_str())};
    CWinApp m_app;
    CPageView m_view;
    std::unique_ptr<CDlgMeasureAdjust> m_page;
};
} // namespace

TEST_F(MeasureAdjustPageTest, StartDelayIsCorrectedWhileTyping)
{
    m_page->SetTriggerField(0, 1); // start on torque: the level and the delay are shown
    ASSERT_TRUE(Visible(1375));
    const struct
    {
        const char* typed;
        const char* text;
        int64_t stored;
    } rows[] = {{"5001", "5000", 5000}, {"01234", "1234", 1234}, {"12345", "5000", 5000}, {"2x5", "25", 25}};
    for (const auto& r : rows)
    {
        m_page->m_edStartDelay.SetWindowText("");
        Type(1375, r.typed);
        EXPECT_EQ(m_page->m_edStartDelay.GetWindowText(), CString(r.text)) << r.typed;
        EXPECT_EQ(Record().tStartTimeOrDelay, r.stored) << r.typed;
    }
}

// A German user enters a decimal number, typed key by key or pasted. A field of whole numbers takes
// the whole part before the separator and refuses the rest, a field of numbers refuses from a second
// separator on: the record holds what the field shows, and the user is told why, once.
TEST_F(MeasureAdjustPageTest, ARefusedSeparatorEndsTheNumberAndTheUserIsTold)
{
    SetLanguage(LANG_GERMAN);
    m_page->SetMeasureRate(6);     // 200/sec
    m_page->SetTriggerField(0, 1); // start on torque: the level and the delay are shown
    m_page->SetTriggerField(1, 5); // stop after a duration
    const auto duration = [this] { return Record().dStopDuration; };
    const auto count = [this] { return Record().dStopCount; };
    const auto reduction = [this] { return double(Record().iRateReduction); };
    const auto delay = [this] { return double(Record().tStartTimeOrDelay); };
    const auto level = [this] { return Record().dStartLevel; };
    const struct
    {
        const char* what;
        int stopSource;
        CEdit* edit;
        bool paste;
        const char* entry;
        const char* shown;
        std::function<double()> stored;
        double value;
        int told; // the text id, 0 for none
    } cases[] = {
        {"duration typed", 5, &m_page->m_edStopDuration, false, "12,5", "12", duration, 12.0, 5533},
        {"duration pasted", 5, &m_page->m_edStopDuration, true, "12,5", "12", duration, 12.0, 5533},
        {"duration typed with a point", 5, &m_page->m_edStopDuration, false, "12.5", "12", duration, 12.0,
         5533},
        {"duration pasted with a letter", 5, &m_page->m_edStopDuration, true, "3x9", "3", duration, 3.0,
         5533},
        {"duration pasted between blanks", 5, &m_page->m_edStopDuration, true, " 42 ", "42", duration, 42.0,
         0},
        {"count typed", 6, &m_page->m_edStopCount, false, "12,5", "12", count, 12.0, 5533},
        {"count pasted", 6, &m_page->m_edStopCount, true, "12,5", "12", count, 12.0, 5533},
        {"reduction typed", 5, &m_page->m_edRateReduction, false, "4,5", "4", reduction, 4.0, 5533},
        {"reduction pasted", 5, &m_page->m_edRateReduction, true, "4,5", "4", reduction, 4.0, 5533},
        // Whole tens, which the delay's own check on leaving the edit passes.
        {"delay typed", 5, &m_page->m_edStartDelay, false, "30,5", "30", delay, 30.0, 5533},
        {"delay pasted", 5, &m_page->m_edStartDelay, true, "40,5", "40", delay, 40.0, 5533},
        {"level typed", 5, &m_page->m_edStartLevel, false, "12,5", "12,5", level, 12.5, 0},
        {"level typed with a second separator", 5, &m_page->m_edStartLevel, false, "1,2,5", "1,2", level, 1.2,
         5534},
        {"level pasted with a second separator", 5, &m_page->m_edStartLevel, true, "1,2,5", "1,2", level, 1.2,
         5534},
        {"level pasted with a sign inside", 5, &m_page->m_edStartLevel, true, "-12-5", "-12", level, -12.0,
         5534},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_page->SetTriggerField(1, c.stopSource);
        m_host.m_prompt.Clear();
        if (c.paste)
        {
            ASSERT_TRUE(SetClipboardText(c.entry));
            c.edit->SetFocus();
            c.edit->SetSel(0, -1);
            PressKey(Qt::Key_V, Qt::ControlModifier);
        }
        else
            TypeOver(*c.edit, c.entry);
        Flush();
        EXPECT_EQ(c.edit->GetWindowText(), CString(c.shown));
        EXPECT_DOUBLE_EQ(c.stored(), c.value);
        if (c.told == 0)
        {
            EXPECT_EQ(m_host.m_prompt.CountMessages(), 0);
            continue;
        }
        EXPECT_EQ(m_host.m_prompt.CountMessages(), 1);
        if (!m_host.m_prompt.Records().empty())
            EXPECT_EQ(m_host.m_prompt.Records()[0].text, LangText(c.told, LANG_GERMAN));
    }
    // Once told, typing goes on as usual, and the label of the duration counts what Start takes.
    m_page->SetTriggerField(1, 5);
    TypeOver(m_page->m_edStopDuration, "12,5");
    Flush();
    EXPECT_EQ(TextOf(1147), CString("sek (2400 Messpunkte)"));
    Type(1146, "0");
    EXPECT_EQ(m_page->m_edStopDuration.GetWindowText(), CString("120"));
    EXPECT_DOUBLE_EQ(Record().dStopDuration, 120.0);

    // A fraction the page shows itself (150 s in minutes) is no entry of the user's: it stays.
    m_page->SetMeasureRate(15); // 50/min
    Record().dStopDuration = 150.0;
    m_page->ShowStopDuration();
    ASSERT_EQ(m_page->m_edStopDuration.GetWindowText(), CString("2,5"));
    m_host.m_prompt.Clear();
    m_page->m_edStopDuration.SetFocus();
    PressKey(Qt::Key_End);
    PressKey(Qt::Key_0);
    Flush();
    EXPECT_EQ(m_page->m_edStopDuration.GetWindowText(), CString("2,50"));
    EXPECT_DOUBLE_EQ(Record().dStopDuration, 150.0);
    EXPECT_EQ(m_host.m_prompt.CountMessages(), 0);
}

TEST_F(MeasureAdjustPageTest, StartDelayCheckProposesAndStoresOrKeepsTheUserThere)
{
    m_page->SetTriggerField(0, 1);
    const UINT kAsk = MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2;
    const struct
    {
        const char* text;
        const char* message; // empty: passes silently
    } rows[] = {
        {"5", "Attention: The specified value of the start delay is replaced by the smallest possible value "
              "20 ms. "
              "Continue?"},
        {"", "Attention: The specified value of the start delay is replaced by the smallest possible value "
             "20 ms. "
             "Continue?"},
        {"25", "Attention: the specified value of the start delay is rounded to 20 ms. Continue?"},
        {"0", ""},
        {"20", ""},
        {"250", ""},
    };
    for (const auto& r : rows)
    {
        m_host.m_prompt.Clear();
        m_page->m_edStartDelay.SetWindowText(r.text);
        m_host.m_prompt.QueueAnswer(IDOK);
        EXPECT_TRUE(m_page->CheckStartDelay(TRUE)) << r.text;
        const auto& asked = m_host.m_prompt.Records();
        if (*r.message)
        {
            ASSERT_EQ(asked.size(), 1u) << r.text;
            EXPECT_EQ(asked[0].text, CString(r.message));
            EXPECT_EQ(asked[0].type, kAsk);
            EXPECT_EQ(m_page->m_edStartDelay.GetWindowText(), CString("20")) << r.text;
            EXPECT_EQ(Record().tStartTimeOrDelay, 20) << r.text;
        }
        else
        {
            EXPECT_TRUE(asked.empty()) << r.text;
            m_host.m_prompt = CRecordingPromptService(); // drop the unused answer
        }
    }

    // Cancel keeps the user on the page, refocuses the edit after 500 ms and asks nothing more
    // until then.
    m_host.m_prompt.Clear();
    m_page->m_edStartDelay.SetWindowText("7");
    Record().tStartTimeOrDelay = 7;
    m_host.m_prompt.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(m_page->CheckStartDelay(TRUE));
    EXPECT_EQ(Record().tStartTimeOrDelay, 7);
    EXPECT_TRUE(m_page->CheckStartDelay(TRUE));
    EXPECT_EQ(m_host.m_prompt.CountMessages(), 1);
    m_page->m_chkAutoUnit.SetFocus();
    Advance(500);
    Flush();
    EXPECT_EQ(CWnd::GetFocus(), &m_page->m_edStartDelay);
    EXPECT_EQ(m_page->m_bStartDelayCheckActive, 0);
}

TEST_F(MeasureAdjustPageTest, DurationAndCountLabelsFollowRateUnitAndLanguage)
{
    m_page->SetTriggerField(1, 5); // stop after a duration
    m_page->SetMeasureRate(6);     // 200/sec
    m_page->m_edStopDuration.SetWindowText("1");
    EXPECT_EQ(TextOf(1147), CString("sec (200 Measure points)"));
    m_page->SetMeasureRate(14); // 1/sec
    EXPECT_EQ(TextOf(1147), CString("sec (1 Measure point)"));

    m_page->SetMeasureRate(15); // 50/min
    TypeOver(m_page->m_edStopDuration, "2");
    EXPECT_DOUBLE_EQ(Record().dStopDuration, 120.0);
    EXPECT_EQ(TextOf(1147), CString("min (100 Measure points)"));
    // The edit shows the duration in the unit beside it, so a relabelling reads it back the same.
    SetLanguage(LANG_ENGLISH);
    EXPECT_EQ(m_page->m_edStopDuration.GetWindowText(), CString("2"));
    EXPECT_DOUBLE_EQ(Record().dStopDuration, 120.0);

    m_page->SetTriggerField(1, 6); // stop after a count
    TypeOver(m_page->m_edStopCount, "30");
    TypeOver(m_page->m_edRateReduction, "2");
    EXPECT_EQ(TextOf(1149), CString("Measure points (1.2 min)"));
    EXPECT_EQ(TextOf(1267), CString("values."));

    m_page->SetMeasureRate(6);
    TypeOver(m_page->m_edRateReduction, "1");
    TypeOver(m_page->m_edStopCount, "1");
    EXPECT_EQ(TextOf(1149), CString("Measure points (0.005 sec)"));
    SetLanguage(LANG_GERMAN);
    EXPECT_EQ(TextOf(1149), CString("Messpunkte (0,005 sek)"));
}

TEST_F(MeasureAdjustPageTest, LongDurationsCountInDoubleAndAbbreviate)
{
    m_page->SetTriggerField(1, 5);
    m_page->SetMeasureRate(1); // 2500/sec
    // 15 digits of seconds: far more samples than a 32-bit count holds.
    TypeOver(m_page->m_edStopDuration, "999999999999999");
    EXPECT_EQ(TextOf(1147), CString("sec (2499999999999997440 MV)"));
    TypeOver(m_page->m_edStopDuration, "40000000");
    EXPECT_EQ(TextOf(1147), CString("sec (100000000000 Measure points)"));
    // A duration typed as 0 becomes 1.
    TypeOver(m_page->m_edStopDuration, "0");
    EXPECT_EQ(m_page->m_edStopDuration.GetWindowText(), CString("1"));
    EXPECT_DOUBLE_EQ(Record().dStopDuration, 1.0);
}

TEST_F(MeasureAdjustPageTest, AutomaticUnitsFollowTheUpperRangeOfANewPort)
{
    struct Row
    {
        double range;
        int torqueUnit, torqueDecimals, powerUnit, powerDecimals;
    };
    const Row rows[] = {{50, 3, 1, 2, 3},   {500, 2, 1, 2, 2},    {999, 1, 2, 2, 1},
                        {5000, 1, 2, 1, 3}, {150000, 0, 3, 0, 2}, {99999, 0, 3, 0, 2}};
    Record().bAutoUnit = 1;
    int port = 0;
    for (const Row& r : rows)
    {
        m_host.m_range = r.range;
        m_host.m_port = CString::Formatted("COM%d", ++port);
        m_page->AutoConfigureUnits();
        const MeasurandRow* rows = Record().sRows;
        EXPECT_EQ(rows[ROW_TORQUE].iUnitIndex, static_cast<DWORD>(r.torqueUnit)) << r.range;
        EXPECT_EQ(rows[ROW_TORQUE].iDecimals, static_cast<DWORD>(r.torqueDecimals)) << r.range;
        EXPECT_EQ(rows[ROW_POWER].iUnitIndex, static_cast<DWORD>(r.powerUnit)) << r.range;
        EXPECT_EQ(rows[ROW_POWER].iDecimals, static_cast<DWORD>(r.powerDecimals)) << r.range;
        EXPECT_EQ(m_page->m_cbUnit[0].GetCurSel(), ItemOf(m_page->m_cbUnit[0], r.torqueUnit)) << r.range;
    }
    EXPECT_EQ(m_host.m_unitIds[MV_TORQUE], CMeasureAdjustSettings::GetUnitTextId(0, MEASURAND_TORQUE));

    // An unchanged port, a negative range and the switch off change nothing.
    const MeasureAdjustStruct before = Record();
    m_host.m_range = 50;
    m_page->AutoConfigureUnits();
    m_host.m_port = "COM99";
    m_host.m_range = -1;
    m_page->AutoConfigureUnits();
    Record().bAutoUnit = 0;
    m_host.m_range = 50;
    m_page->AutoConfigureUnits();
    EXPECT_EQ(Record().sRows[ROW_TORQUE].iUnitIndex, before.sRows[ROW_TORQUE].iUnitIndex);
    EXPECT_EQ(Record().sRows[ROW_POWER].iDecimals, before.sRows[ROW_POWER].iDecimals);

    // The angle variant: only torque changes, and the angle leaves its raw unit.
    m_page->m_chkAngle.SetCheck(BST_CHECKED);
    m_page->OnBnClickedCheckAngle();
    m_page->SetRowField(1, 2, ROW_SECOND); // ADU
    const DWORD powerUnit = Record().sRows[ROW_POWER].iUnitIndex;
    Record().bAutoUnit = 1;
    m_host.m_port = "COM100";
    m_host.m_range = 500;
    m_page->AutoConfigureUnits();
    EXPECT_EQ(Record().sRows[ROW_TORQUE].iUnitIndex, 2u);
    EXPECT_EQ(Record().sRows[ROW_SECOND].iUnitIndex, 0u);
    EXPECT_EQ(Record().sRows[ROW_POWER].iUnitIndex, powerUnit);
}

TEST_F(MeasureAdjustPageTest, VariantBoxesSwitchRecordViewsAndSensor)
{
    Click(1094);
    Flush();
    EXPECT_EQ(Record().bAngleOn, 1);
    EXPECT_EQ(Record().bSpeedOn, 0);
    EXPECT_EQ(Record().bPowerOn, 0);
    EXPECT_EQ(m_host.m_views, (std::vector<std::string>{"torque+angle"}));
    EXPECT_EQ(m_host.m_switches, (std::vector<std::string>{"angle"}));
    EXPECT_EQ(m_page->m_chkSpeed.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(TextOf(1244), LangText(5288, LANG_ENGLISH));
    EXPECT_FALSE(Visible(1105)); // the power row is gone

    // A 1000-pulse sensor has no speed variant.
    m_host.m_pulses = 1000;
    const MeasureAdjustStruct before = Record();
    Click(1095);
    Flush();
    ASSERT_EQ(m_host.m_prompt.CountMessages(), 1);
    EXPECT_EQ(m_host.m_prompt.Records()[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(m_host.m_prompt.Records()[0].text, LangText(5552, LANG_ENGLISH));
    EXPECT_EQ(m_page->m_chkSpeed.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(std::memcmp(&before, &Record(), sizeof before), 0);
    EXPECT_EQ(m_host.m_switches.size(), 1u);

    // The protocol's timer 2 ticks the angle box back; timer 3 ends the wait cursor 750 ms later.
    m_host.m_pulses = 1024;
    Click(1095);
    Flush();
    ASSERT_EQ(Record().bSpeedOn, 1);
    m_host.m_busy = 1;
    m_page->SetTimer(TIMER_INIT_REAPPLY_VIEW_CHECKBOX, 200);
    Advance(200);
    Flush();
    EXPECT_EQ(Record().bAngleOn, 1);
    EXPECT_EQ(m_page->m_chkAngle.GetCheck(), BST_CHECKED);
    EXPECT_EQ(m_host.m_switches.back(), "angle");
    Advance(749);
    Flush();
    EXPECT_EQ(m_host.m_busy, 1);
    Advance(1);
    Flush();
    EXPECT_EQ(m_host.m_busy, 0);
}

TEST_F(MeasureAdjustPageTest, EndlessBoxOnlyForAnAngleSensorAboveRevisionOne)
{
    // Speed variant: hidden whatever the sensor.
    m_page->ShowEndlessCheckBox(TRUE, MEASURAND_SPEED);
    EXPECT_FALSE(Visible(1293));
    Click(1094);
    Flush();
    m_host.m_revision = 1;
    m_page->ShowEndlessCheckBox(TRUE, MEASURAND_ANGLE);
    EXPECT_FALSE(Visible(1293));
    m_host.m_revision = 2;
    m_page->ShowEndlessCheckBox(TRUE, MEASURAND_ANGLE);
    EXPECT_TRUE(Visible(1293));
    EXPECT_EQ(m_page->m_chkEndless.GetCheck(), BST_CHECKED);
    // Its click writes the flag and the angle setting again.
    m_host.m_switches.clear();
    Click(1293);
    Flush();
    EXPECT_EQ(m_host.m_endless, 0);
    EXPECT_EQ(m_page->m_bAngleDisplayResetPending, 1);
    EXPECT_EQ(m_host.m_switches, (std::vector<std::string>{"angle"}));
    // Back to speed: hidden.
    Click(1094);
    Flush();
    EXPECT_FALSE(Visible(1293));
}

// The box an applied angle set shows at its end follows the same rule: a sensor lost meanwhile
// (its information reset, revision 0) or one without the endless angle gets no box, whatever the
// set said; a sensor above revision 1 gets it, ticked as the program's flag stands.
TEST_F(MeasureAdjustPageTest, TheEndlessBoxOfAnAppliedSetOnlyForASensorAboveRevisionOne)
{
    const struct
    {
        BYTE revision;
        BYTE endless;
        bool shown;
    } cases[] = {{0, 1, false}, {0, 0, false}, {1, 1, false}, {2, 1, true}, {2, 0, true}};
    Click(1094);
    Flush();
    for (const auto& c : cases)
    {
        m_page->m_chkEndless.ShowWindow(c.shown ? SW_HIDE : SW_SHOW);
        m_host.m_revision = c.revision;
        m_host.m_endless = c.endless;
        m_page->ShowEndlessBox();
        EXPECT_EQ(Visible(1293), c.shown) << "revision " << int(c.revision) << ", flag " << int(c.endless);
        if (c.shown)
            EXPECT_EQ(m_page->m_chkEndless.GetCheck(), c.endless ? BST_CHECKED : BST_UNCHECKED);
    }
}

TEST_F(MeasureAdjustPageTest, AxisTimeInTheAngleVariantFillsY1WithTorque)
{
    Click(1094);
    Flush();
    ASSERT_EQ(Record().sAxes[AXIS_X].iSource, 1u); // time
    m_page->SetAxisSource(AXIS_Y1, 0);
    m_page->SetAxisSource(AXIS_Y2, 0);
    const AxisSetting* a = Record().sAxes;
    EXPECT_EQ(a[AXIS_Y1].iSource, 2u);
    EXPECT_EQ(a[AXIS_Y2].bOffered[2], 0);
    EXPECT_EQ(a[AXIS_Y3].bOffered[2], 0);
    EXPECT_EQ(m_page->m_cbAxis[1].GetCurSel(), ItemOf(m_page->m_cbAxis[1], 2));
    EXPECT_EQ(ItemOf(m_page->m_cbAxis[2], 2), -1);
}

TEST_F(MeasureAdjustPageTest, RateListAndTheHighRateFlag)
{
    Record().iMeasureRate = 19;
    m_page->UpdateControls();
    EXPECT_EQ(m_page->m_cbRate.GetCurSel(), -1);
    EXPECT_EQ(Record().iMeasureRate, 19u);
    EXPECT_TRUE(m_host.m_highRate);
    Pick(1100, ItemOf(m_page->m_cbRate, 6)); // 200/sec
    EXPECT_FALSE(m_host.m_highRate);
    EXPECT_EQ(Record().iMeasureRate, 6u);
    EXPECT_TRUE(m_host.m_textsOutdated);
    Pick(1100, ItemOf(m_page->m_cbRate, 1)); // 2500/sec
    EXPECT_TRUE(m_host.m_highRate);
}

TEST_F(MeasureAdjustPageTest, LimitConditionsInTheSpeedVariant)
{
    Pick(1316, 2); // condition 2: power
    EXPECT_EQ(m_page->m_cbLimitMeasurand[1].GetCurSel(), 2);
    const CString powerUnit = m_page->m_cbUnit[2].GetLBText(m_page->m_cbUnit[2].GetCurSel());
    EXPECT_EQ(TextOf(1311), powerUnit);
    EXPECT_EQ(TextOf(1312), powerUnit);
    EXPECT_TRUE(Visible(1311));
    EXPECT_TRUE(Visible(1324));
    EXPECT_EQ(m_page->m_chkLimit[1].GetCheck(), BST_CHECKED);
    EXPECT_EQ(m_host.m_lampState, 1);
    EXPECT_EQ(m_page->m_iIndexOfLimitedMeasurand2, 2);

    Pick(1315, 0); // condition 1: torque
    Type(1318, "50");
    EXPECT_EQ(m_page->m_strIOUpperLimitOfMeasurand1, CString("50"));
    EXPECT_DOUBLE_EQ(Record().dLimit1High, 50.0);
    EXPECT_FALSE(m_page->IsIONIOConditionUnused(1));
    EXPECT_TRUE(m_page->IsIONIOConditionUnused(2));

    // With condition 2 set, removing condition 1 leaves the lamp.
    Click(1323);
    Flush();
    EXPECT_EQ(m_host.m_lampState, 1);
    EXPECT_EQ(m_page->m_iIndexOfLimitedMeasurand1, -1);
    EXPECT_TRUE(m_page->IsIONIOConditionUnused(0));
}

TEST_F(MeasureAdjustPageTest, RemovingTheLastConditionGraysTheLamp)
{
    Pick(1315, 1); // condition 1: speed
    Type(1317, "3");
    ASSERT_EQ(m_page->m_cbLimitMeasurand[1].GetCurSel(), -1);
    Click(1323);
    Flush();
    EXPECT_EQ(m_page->m_edLimit[0].GetWindowText(), CString(""));
    EXPECT_EQ(m_page->m_edLimit[1].GetWindowText(), CString(""));
    EXPECT_FALSE(m_page->m_edLimit[0].IsWindowEnabled());
    EXPECT_FALSE(m_page->m_edLimit[1].IsWindowEnabled());
    EXPECT_FALSE(Visible(1323));
    EXPECT_EQ(m_host.m_lampState, 2);
    EXPECT_EQ(m_page->m_strIOLowerLimitOfMeasurand1, CString(""));
}

TEST_F(MeasureAdjustPageTest, HidingRepairsTheRateReductionAndRefreshesOnTheNextShow)
{
    for (DWORD bad : {0u, 10000u})
    {
        Record().iRateReduction = bad;
        Record().iMeasureRate = bad == 0 ? 6 : 14;
        m_page->ShowWindow(SW_HIDE);
        EXPECT_EQ(Record().iRateReduction, 1u) << bad;
        m_page->ShowWindow(SW_SHOW);
        const int rate = static_cast<int>(Record().iMeasureRate);
        EXPECT_EQ(m_page->m_cbRate.GetCurSel(), ItemOf(m_page->m_cbRate, rate)) << bad;
    }
    // A count within range needs no refresh.
    Record().iMeasureRate = 3;
    m_page->ShowWindow(SW_HIDE);
    m_page->ShowWindow(SW_SHOW);
    EXPECT_NE(m_page->m_cbRate.GetCurSel(), ItemOf(m_page->m_cbRate, 3));
}

TEST_F(MeasureAdjustPageTest, UnitChangesReachTheTriggerLabelOfTheirSourceOnly)
{
    m_page->SetTriggerField(0, 1); // start on torque
    m_page->SetTriggerField(1, 3); // stop on speed
    const CString speedUnit = TextOf(1142);
    Pick(1112, ItemOf(m_page->m_cbUnit[0], 1)); // torque in N·m
    std::cerr << "SEL " << m_page->m_cbUnit[0].GetCurSel() << " count " << m_page->m_cbUnit[0].GetCount()
              << " vis " << Visible(1112) << "\n";
    EXPECT_EQ(Record().sRows[ROW_TORQUE].iUnitIndex, 1u);
    EXPECT_EQ(TextOf(1141),
              LangText(CMeasureAdjustSettings::GetUnitTextId(1, MEASURAND_TORQUE), LANG_ENGLISH));
    EXPECT_EQ(TextOf(1142), speedUnit);
    EXPECT_EQ(m_host.m_tareResets, (std::vector<int>{MV_TORQUE}));
    // A new sign removes the display's tare as a new unit does, and the power's with the speed's;
    // the store row follows the second row.
    Pick(1211, 1);
    EXPECT_EQ(m_host.m_tareResets, (std::vector<int>{MV_TORQUE, MV_SPEED, MV_POWER}));
    EXPECT_EQ(Record().sRows[ROW_SPEED_STORE].iSign, 1u);
}

// The power's sign follows the torque's and the speed's rows too: a power tare taken under one
// sign would be wrong under the other, and the button would still offer to remove it.
TEST_F(MeasureAdjustPageTest, ATorqueOrSpeedSignRemovesThePowersTareToo)
{
    Pick(1099, 1); // torque "-"
    EXPECT_EQ(m_host.m_tareResets, (std::vector<int>{MV_TORQUE, MV_POWER}));
    Pick(1211, 1); // speed "-"
    EXPECT_EQ(m_host.m_tareResets, (std::vector<int>{MV_TORQUE, MV_POWER, MV_SPEED, MV_POWER}));
    Pick(1212, 1); // power "-"
    EXPECT_EQ(m_host.m_tareResets, (std::vector<int>{MV_TORQUE, MV_POWER, MV_SPEED, MV_POWER, MV_POWER}));
}

TEST_F(MeasureAdjustPageTest, StartTimeIsNeverInThePast)
{
    Record().tStartTimeOrDelay = m_host.m_now - 3600;
    Record().iStartSource = 5;
    Record().bStartTimeShown = 1;
    Record().bStartLevelShown = 0;
    m_page->UpdateControls();
    int64_t shown = 0;
    m_page->m_dtStartTime.GetTime(shown);
    EXPECT_EQ(shown, m_host.m_now + 15);
    EXPECT_EQ(Record().tStartTimeOrDelay, m_host.m_now - 3600);
    // A picked time in the past becomes now + 15 s; a later one is taken.
    m_page->m_dtStartTime.SetTime(m_host.m_now - 60);
    m_page->OnDtnDatetimechangeStartTime(nullptr, nullptr);
    EXPECT_EQ(Record().tStartTimeOrDelay, m_host.m_now + 15);
    m_page->m_dtStartTime.SetTime(m_host.m_now + 600);
    m_page->OnDtnDatetimechangeStartTime(nullptr, nullptr);
    EXPECT_EQ(Record().tStartTimeOrDelay, m_host.m_now + 600);
}

TEST_F(MeasureAdjustPageTest, LeavingTheStartDelayEditChecksItToo)
{
    m_page->SetTriggerField(0, 1);
    TypeOver(m_page->m_edStartDelay, "5");
    m_host.m_prompt.QueueAnswer(IDOK);
    m_page->m_edStartLevel.SetFocus();
    Flush();
    ASSERT_EQ(m_host.m_prompt.CountMessages(), 1);
    EXPECT_EQ(m_page->m_edStartDelay.GetWindowText(), CString("20"));
    EXPECT_EQ(Record().tStartTimeOrDelay, 20);
}

TEST_F(MeasureAdjustPageTest, StoredLimitsComeBackIntoTheirEdits)
{
    Pick(1315, 1);
    Type(1317, "-2.5");
    Type(1318, "7");
    m_page->WriteSettingsToRegistry(m_host.m_store);

    CDlgMeasureAdjust again(m_host);
    m_view.page = &again;
    ASSERT_TRUE(again.Create(135, &m_view));
    again.UpdateControls();
    EXPECT_EQ(again.m_edLimit[0].GetWindowText(), CString("-2.5"));
    EXPECT_EQ(again.m_edLimit[1].GetWindowText(), CString("7"));
    EXPECT_EQ(again.m_cbLimitMeasurand[0].GetCurSel(), 1);
    EXPECT_EQ(again.m_strIOLowerLimitOfMeasurand1, CString("-2.5"));
    EXPECT_FALSE(again.IsIONIOConditionUnused(1));
    m_view.page = m_page.get();
    again.DestroyWindow();
}

TEST_F(MeasureAdjustPageTest, StartDelayLabelNamesItsUnitInEnglishOnly)
{
    m_page->SetTriggerField(0, 1);
    EXPECT_EQ(TextOf(1150), CString("Start delay (ms)"));
    EXPECT_FALSE(Visible(1161));
    SetLanguage(LANG_GERMAN);
    EXPECT_EQ(TextOf(1150), LangText(5551, LANG_GERMAN));
    EXPECT_TRUE(Visible(1150));
    EXPECT_TRUE(Visible(1161));
    EXPECT_EQ(TextOf(1161), CString("ms"));
}

TEST_F(MeasureAdjustPageTest, LayoutFollowsTheViewAndTheLanguage)
{
    auto groupWidth = [this](int viewWidth)
    {
        m_view.SetWindowPos(nullptr, 0, 0, viewWidth, 640, SWP_NOZORDER | SWP_NOACTIVATE);
        m_page->LayoutPage();
        CRect r;
        m_page->GetDlgItem(1085)->GetWindowRect(&r);
        return r.Width();
    };
    EXPECT_EQ(groupWidth(500), 530);
    EXPECT_EQ(groupWidth(700), 681);

    SetLanguage(LANG_FRENCH);
    for (const auto& [id, x] : {std::pair<UINT, int>{1094, 100}, {1095, 210}, {1293, 115}})
    {
        CRect r;
        m_page->GetDlgItem(id)->GetWindowRect(&r);
        m_page->ScreenToClient(&r);
        EXPECT_EQ(r.left, x) << id;
    }
    // Laid out once, a further layout (as the next paint runs it) moves nothing, so it causes no
    // further paint.
    Flush();
    CMoveCounter moves;
    for (QWidget* w : {m_page->Host(), m_page->GetDlgItem(1085)->Host(), m_page->m_chkAngle.Host(),
                       m_page->m_chkSpeed.Host(), m_page->m_chkEndless.Host()})
        w->installEventFilter(&moves);
    m_page->LayoutPage();
    Flush();
    EXPECT_EQ(moves.count, 0);
}

TEST_F(MeasureAdjustPageTest, ProgramPathsComeFromTheBrowseControls)
{
    m_page->m_browseStartProg.SetPathName("/usr/local/bin/prepare.sh");
    EXPECT_EQ(m_page->m_strMeasureStartAddProg, CString("/usr/local/bin/prepare.sh"));
    Type(m_page->m_browseStopProg.Edit(), "x");
    EXPECT_EQ(m_page->m_strMeasureStopAddProg, m_page->m_browseStopProg.Edit().GetWindowText());
    EXPECT_EQ(m_page->m_browseStopProg.GetIdCode(), 312u);
}

TEST_F(MeasureAdjustPageTest, PicturesInEnglishAndFrench)
{
    Pick(1315, 0);
    Type(1318, "50");
    m_page->SetTriggerField(0, 1);
    m_page->SetTriggerField(1, 5);
    Flush();
    EXPECT_FALSE(SaveWindowPng(m_view.Host(), "measure-adjust-page-en").isEmpty());
    SetLanguage(LANG_FRENCH);
    Flush();
    EXPECT_FALSE(SaveWindowPng(m_view.Host(), "measure-adjust-page-fr").isEmpty());
}

// With every trigger field shown, in each language: no two controls of the page lie on each
// other (a group box only frames others; a label or a check box covers its text), so each field
// stands beside its label.
TEST_F(MeasureAdjustPageTest, NoControlCoversAnotherInAnyLanguage)
{
    m_page->SetTriggerField(0, 1);
    m_page->SetTriggerField(1, 5);
    for (int language : {LANG_GERMAN, LANG_ENGLISH, LANG_FRENCH})
    {
        SetLanguage(language);
        Flush();
        struct Placed
        {
            int id;
            QRect rect;
        };
        std::vector<Placed> placed;
        for (CWnd* child : CWnd::ChildWindows(m_page.get()))
        {
            if (!(child->GetStyle() & WS_VISIBLE) || qobject_cast<QGroupBox*>(child->Host()))
                continue;
            QWidget* w = child->Host();
            QRect r = w->geometry();
            // A label or a check box covers only as much as its text takes.
            if (auto* label = qobject_cast<QLabel*>(w))
            {
                int wide = 0;
                for (const QString& line : label->text().split('\n'))
                    wide = std::max(wide, label->fontMetrics().horizontalAdvance(line));
                wide = std::min(wide, r.width());
                if (label->alignment() & Qt::AlignRight)
                    r.setLeft(r.right() - wide);
                else if (label->alignment() & Qt::AlignHCenter)
                    r = QRect(r.center().x() - wide / 2, r.top(), wide, r.height());
                else
                    r.setWidth(wide);
            }
            else if (auto* box = qobject_cast<QCheckBox*>(w))
                r.setWidth(std::min(r.width(), box->sizeHint().width()));
            placed.push_back({static_cast<int>(child->GetDlgCtrlID()), r});
        }
        ASSERT_GT(placed.size(), 20u);
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(placed[i].rect.intersects(placed[j].rect))
                    << language << ": " << placed[i].id << " and " << placed[j].id;
    }
}
