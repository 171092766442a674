// The digital displays and the IO/NIO lamp against a recording frame installed as the
// application's main window: unit texts, the automatic torque unit, the paced fields, TARE, MIN
// and MAX, the registration, Alt in a floating bar and the lamp's square layout.
#include "GuiFixture.h"

#include "display/CAFormDisplay.h"
#include "display/CAFormLight.h"
#include "pages/settings/records/IMeasureSettingsHost.h"
#include "platform/CControlBar.h"
#include "platform/CFrameWnd.h"
#include "platform/CImageList.h"
#include "platform/CStringTable.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// The frame's side: flags, unit ids and language it is given, the calls and the registrations
// it receives.
class CRecordingFrame : public CFrameWnd, public IDisplayViewHost
{
public:
    // The measurand indexes the four-element arrays directly with no range check, so every
    // measurand a view passes must lie between 0 and 3.
    int GetTareOffFlag(int measurand) override { return tareOff[measurand]; }
    void SetTareOffFlag(int measurand, int flag) override { tareOff[measurand] = flag; }
    int GetUnitStringId(int measurand) override { return unitId[measurand]; }
    int GetLanguageOffset() override { return language; }
    void OnTareTorque() override { Call("TareTorque", MV_TORQUE); }
    void OnTareAngle() override { Call("TareAngle", MV_ANGLE); }
    void OnTareSpeed() override { Call("TareSpeed", MV_SPEED); }
    void OnTarePower() override { Call("TarePower", MV_POWER); }
    // The resets pass -1 because they have no tare flag; Call then records -1 in flagAtCall
    // instead of reading the array.
    void ResetMinTorque() override { Call("MinTorque", -1); }
    void ResetMinAngle() override { Call("MinAngle", -1); }
    void ResetMinSpeed() override { Call("MinSpeed", -1); }
    void ResetMinPower() override { Call("MinPower", -1); }
    void ResetMaxTorque() override { Call("MaxTorque", -1); }
    void ResetMaxAngle() override { Call("MaxAngle", -1); }
    void ResetMaxSpeed() override { Call("MaxSpeed", -1); }
    void ResetMaxPower() override { Call("MaxPower", -1); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The range covers the five registration messages the tests expect, 1010 to 1325.
        // Recording comes before the base class runs and does not consume the message, so the
        // frame still handles it normally.
        if (message >= 1000 && message < 1400)
            posted.push_back({message, wParam, lParam});
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }

    // A call, with the tare-off flag its measurand has when the frame is called.
    void Call(const char* name, int measurand)
    {
        // Both lists grow by one entry per call, so equal indices describe the same call. That
        // pairing ends once a test clears only the names, as the TARE test does after its last
        // look at the flags.
        calls.push_back(name);
        flagAtCall.push_back(measurand >= 0 ? tareOff[measurand] : -1);
    }

    struct Posted
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // 1 means that no tare is set: a press on TARE turns it to 0, and ResetTare acts only while it
    // is 0.
    int tareOff[4] = {1, 1, 1, 1};
    int unitId[4] = {5092, 5099, 5101, 5106};
    // Added to the choice of texts and number format: 1000 writes a decimal point, as in "10.0
    // N·m", and 0 a decimal comma, as in "10,0 N·m".
    int language = 1000;
    std::vector<std::string> calls;
    std::vector<int> flagAtCall;
    std::vector<Posted> posted;
};

class DisplayViewsTest : public GuiFixture
{
protected:
    DisplayViewsTest() : app("TORMEDA")
    {
        // The frame has to exist as a window before Make runs, since it is the default parent of
        // the views.
        frame.LoadFrame(0);
        app.m_pMainWnd = &frame;
        frame.MainWindow()->resize(800, 600);
    }
    ~DisplayViewsTest() override
    {
        // The body runs before the members are destroyed, so the application drops its pointer
        // while the frame still exists. Flush then handles what is left in the queue while the
        // frame can still receive it.
        app.m_pMainWnd = nullptr;
        Flush();
    }

    // The caller owns the view. A failed Create gives null, which is why the tests check the
    // result before using it. The views are locals of the tests and so are gone before the
    // fixture's frame.
    template <class View> std::unique_ptr<View> Make(CWnd* parent = nullptr, CRect rect = CRect())
    {
        auto view = std::make_unique<View>();
        if (!view->Create("CAFormView", "", WS_CHILD | WS_VISIBLE, rect, parent ? parent : &frame, 59648))
            return nullptr;
        return view;
    }

    CWinApp app;
    CRecordingFrame frame;
};

CString Text(CWnd& w)
{
    return w.GetWindowText();
}
} // namespace

TEST_F(DisplayViewsTest, AutomaticTorqueUnitFollowsTheDecade)
{
    auto view = Make<CAFormTorque>();
    ASSERT_NE(view, nullptr);
    struct Case
    {
        int language;
        const char* value;
        const char* text; // "n.a." writes no output
        int unitId;
    };
    // The input counts hundredths of a N·m: 1000 / 100 gives 10.0 N·m, 250000 / 100000 gives 2.50
    // kN·m and 1 * 10 gives 10.0 mN·m. The unit is chosen before rounding, so 9.999 stays in cN·m
    // and reads 10.00. The ends of the accepted range are covered from both sides: 0.01 and
    // 9999999999 have a text, 0.009 and 10000000000 have none.
    const Case cases[] = {
        {1000, "1000", "10.0 N·m", 5092},    {0, "1000", "10,0 N·m", 5092},
        {1000, "250000", "2.50 kN·m", 5091}, {1000, "100000", "1.00 kN·m", 5091},
        {1000, "9.999", "10.00 cN·m", 5093}, {1000, "1", "10.0 mN·m", 5094},
        {1000, "0.5", "5.0 mN·m", 5094},     {1000, "0.01", "0.10 mN·m", 5094},
        {1000, "50", "50 cN·m", 5093},       {1000, "9999999999", "100000.0 kN·m", 5091},
        {1000, "0.009", "n.a.", 0},          {1000, "-3", "n.a.", 0},
        {1000, "10000000000", "n.a.", 0},    {1000, "abc", "n.a.", 0},
    };
    for (const Case& c : cases)
    {
        frame.language = c.language;
        // The marker texts and the id -1 are values the formatter does not produce, so an output
        // that was left alone can be told from one that was written.
        CString number = "untouched", unit = "untouched";
        int unitId = -1;
        // The second argument 1 asks for the automatic unit; with 0 the view takes the unit id
        // that the frame reports.
        const CString text = view->FormatWithUnit(c.value, 1, &number, &unit, &unitId);
        EXPECT_STREQ(text.GetString(), c.text) << c.value;
        if (c.unitId == 0)
        {
            EXPECT_STREQ(number.GetString(), "untouched") << c.value;
            EXPECT_STREQ(unit.GetString(), "untouched") << c.value;
            EXPECT_EQ(unitId, -1) << c.value;
        }
        else
        {
            // The two parts joined by one blank must give the returned text, so a caller may show
            // number and unit in separate places without a difference.
            EXPECT_STREQ((number + " " + unit).GetString(), c.text) << c.value;
            EXPECT_EQ(unitId, c.unitId) << c.value;
        }
    }
    // "N·m" in UTF-8.
    EXPECT_EQ(CString(view->FormatWithUnit("1000", 1, nullptr, nullptr, nullptr)).Right(4),
              CString("N\xC2\xB7m"));
}

TEST_F(DisplayViewsTest, OnlyBothTextOutputsAreWrittenTheUnitIdAlone)
{
    auto view = Make<CAFormTorque>();
    ASSERT_NE(view, nullptr);
    CString number = "untouched";
    int unitId = 0;
    // The unit pointer is null here, so the number is held back as well, although the returned
    // text is complete and the id is written.
    EXPECT_STREQ(view->FormatWithUnit("1000", 1, &number, nullptr, &unitId).GetString(), "10.0 N·m");
    EXPECT_STREQ(number.GetString(), "untouched");
    EXPECT_EQ(unitId, 5092);
    CString unit = "untouched";
    // The mirrored case: a unit without a number is not written either, and a null id pointer is
    // accepted.
    EXPECT_STREQ(view->FormatWithUnit("250000", 1, nullptr, &unit, nullptr).GetString(), "2.50 kN·m");
    EXPECT_STREQ(unit.GetString(), "untouched");
}

TEST_F(DisplayViewsTest, FixedUnitTextsAndTheTextsForAnUnknownUnit)
{
    auto torque = Make<CAFormTorque>();
    auto angle = Make<CAFormAngle>();
    auto speed = Make<CAFormSpeed>();
    auto power = Make<CAFormPower>();
    ASSERT_TRUE(torque && angle && speed && power);
    struct Case
    {
        int measurand;
        int unitId;
        int language;
        const char* value;
        const char* text;
    };
    // Without a number to show, "---" passes through bare as long as the unit is known. An unknown
    // unit replaces the value altogether, and here the views differ: torque answers "n.a.", the
    // other three " n.a." with a leading blank. An id known to one view can be unknown to another:
    // 5091 is kN·m for torque but nothing for the angle.
    const Case cases[] = {
        {MV_TORQUE, 5092, 1000, "12.50", "12.50 N·m"},
        {MV_TORQUE, 5092, 1000, "---", "---"},
        {MV_TORQUE, 5319, 0, "7", "7 ADU"},
        {MV_TORQUE, 5099, 1000, "12.50", "n.a."},
        {MV_TORQUE, 5099, 1000, "---", "n.a."},
        {MV_ANGLE, 5099, 1000, "1.5", "1.5 °"},
        {MV_ANGLE, 5091, 1000, "1.5", " n.a."},
        {MV_SPEED, 5168, 1000, "3000", "3000 rpm"},
        {MV_SPEED, 5105, 1000, "3000", " n.a."},
        {MV_POWER, 5106, 1000, "2,5", "2,5 kW"},
        {MV_POWER, 5101, 1000, "---", " n.a."},
    };
    for (const Case& c : cases)
    {
        // The views are created once and the id is changed underneath them, so each call has to
        // ask the frame again. Every row sets both id and language, which keeps the rows
        // independent of their order.
        frame.unitId[c.measurand] = c.unitId;
        frame.language = c.language;
        CString text;
        switch (c.measurand)
        {
        case MV_TORQUE:
            text = torque->FormatWithUnit(c.value, 0, nullptr, nullptr, nullptr);
            break;
        case MV_ANGLE:
            text = angle->FormatWithUnit(c.value);
            break;
        case MV_SPEED:
            text = speed->FormatWithUnit(c.value);
            break;
        default:
            text = power->FormatWithUnit(c.value);
            break;
        }
        EXPECT_STREQ(text.GetString(), c.text) << c.measurand << " " << c.unitId << " " << c.value;
    }
}

TEST_F(DisplayViewsTest, AFieldRestsFor100MsAfterEachTextAndStillShowsEveryText)
{
    auto torque = Make<CAFormTorque>();
    auto power = Make<CAFormPower>();
    ASSERT_TRUE(torque && power);
    torque->OnInitialUpdate();
    power->OnInitialUpdate();
    CMessageQueue& q = CWnd::Queue();

    torque->SetValueText("12.50");
    // Index 0 belongs to the value field and index 3 to the maximum; a false entry means that the
    // field is resting.
    EXPECT_FALSE(torque->m_bReady[0]);
    EXPECT_TRUE(torque->m_bReady[1] && torque->m_bReady[2] && torque->m_bReady[3]);
    EXPECT_TRUE(q.HasTimer(torque->GetSafeHwnd(), 13));
    EXPECT_STREQ(Text(torque->m_editValue).GetString(), "12.50 N·m");
    // A text the frame pushes while the field rests is written all the same.
    torque->SetValueText("13.00");
    EXPECT_STREQ(Text(torque->m_editValue).GetString(), "13.00 N·m");
    // 99 ms and then 1 ms pin the limit exactly: the flag is still down just before 100 ms and up
    // at 100 ms.
    Advance(99);
    EXPECT_FALSE(torque->m_bReady[0]);
    Advance(1);
    EXPECT_TRUE(torque->m_bReady[0]);
    // The timer has to be stopped when it fires; left running, it would keep ticking with nothing
    // to release.
    EXPECT_FALSE(q.HasTimer(torque->GetSafeHwnd(), 13));

    // Each field has its own flag, edit and timer: the power view's maximum uses timer 28.
    power->SetMaxText("4.20");
    EXPECT_FALSE(power->m_bReady[3]);
    EXPECT_TRUE(power->m_bReady[0] && power->m_bReady[1] && power->m_bReady[2]);
    EXPECT_TRUE(q.HasTimer(power->GetSafeHwnd(), 28));
    EXPECT_STREQ(Text(power->m_editMax).GetString(), "4.20 kW");
    EXPECT_STREQ(Text(power->m_editValue).GetString(), "");
    Advance(100);
    EXPECT_TRUE(power->m_bReady[3]);
    EXPECT_FALSE(q.HasTimer(power->GetSafeHwnd(), 28));
    struct Field
    {
        // A pointer to a member of the base class lets one loop drive both setters through the
        // power view.
        void (CAFormDisplay::*set)(const CString&);
        UINT timer;
    } fields[] = {{&CAFormDisplay::SetTareText, 26}, {&CAFormDisplay::SetMinText, 27}};
    for (const Field& f : fields)
    {
        (power.get()->*f.set)("1");
        // No time passes between the two rounds, so the minimum is written while the tare field is
        // still resting.
        EXPECT_TRUE(q.HasTimer(power->GetSafeHwnd(), f.timer)) << f.timer;
    }
    EXPECT_STREQ(Text(power->m_editTare).GetString(), "1 kW");
    EXPECT_STREQ(Text(power->m_editMin).GetString(), "1 kW");
}

TEST_F(DisplayViewsTest, TareTogglesTheFlagBeforeTheFrameTaresAndResetTareOnlyRemovesATare)
{
    auto torque = Make<CAFormTorque>();
    auto speed = Make<CAFormSpeed>();
    ASSERT_TRUE(torque && speed);
    torque->OnInitialUpdate();
    speed->OnInitialUpdate();
    frame.MainWindow()->show();
    Flush();

    frame.language = 0;
    Click(torque->m_btnTare);
    EXPECT_EQ(frame.tareOff[MV_TORQUE], 0);
    EXPECT_STREQ(Text(torque->m_btnTare).GetString(), "TARA=0");
    ASSERT_EQ(frame.calls, (std::vector<std::string>{"TareTorque"}));
    // The flag as the frame saw it: 0 shows that the view had already toggled it. Had the view
    // called first and toggled afterwards, 1 would stand here.
    EXPECT_EQ(frame.flagAtCall[0], 0);

    frame.language = 1000;
    Click(torque->m_btnTare);
    EXPECT_EQ(frame.tareOff[MV_TORQUE], 1);
    EXPECT_STREQ(Text(torque->m_btnTare).GetString(), "TARE");
    EXPECT_EQ(frame.flagAtCall[1], 1);

    // Without a tare ResetTare does nothing; with one it acts as a press.
    frame.calls.clear();
    torque->ResetTare();
    EXPECT_TRUE(frame.calls.empty());
    EXPECT_EQ(frame.tareOff[MV_TORQUE], 1);
    // The tare is set on the frame's side without a press, so ResetTare can notice it only by
    // reading the frame's flag, not a state kept in the view.
    frame.tareOff[MV_TORQUE] = 0;
    torque->ResetTare();
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"TareTorque"}));
    EXPECT_EQ(frame.tareOff[MV_TORQUE], 1);
    EXPECT_STREQ(Text(torque->m_btnTare).GetString(), "TARE");

    // The resets reach the frame's operation of their own measurand only.
    frame.calls.clear();
    Click(speed->m_btnMinReset);
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"MinSpeed"}));
    Click(speed->m_btnMaxReset);
    Click(speed->m_btnTare);
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"MinSpeed", "MaxSpeed", "TareSpeed"}));
    // The presses on the speed view toggled its own flag from 1 to 0 and must leave the torque
    // flag at 1.
    EXPECT_EQ(frame.tareOff[MV_TORQUE], 1);
    EXPECT_EQ(frame.tareOff[MV_SPEED], 0);
}

TEST_F(DisplayViewsTest, TheFirstInitialUpdateRegistersWithTheMainWindowOnce)
{
    std::vector<std::unique_ptr<CFormView>> views;
    views.push_back(Make<CAFormTorque>());
    views.push_back(Make<CAFormAngle>());
    views.push_back(Make<CAFormSpeed>());
    views.push_back(Make<CAFormPower>());
    views.push_back(Make<CAFormLight>());
    // In the order of the views above, since the loop pairs both lists by index.
    const UINT messages[] = {1010, 1014, 1018, 1022, 1325};
    for (size_t i = 0; i < views.size(); ++i)
    {
        ASSERT_NE(views[i], nullptr) << i;
        // Emptied for each view, so that the count of one below belongs to this view alone.
        frame.posted.clear();
        views[i]->OnInitialUpdate();
        Flush();
        ASSERT_EQ(frame.posted.size(), 1u) << i;
        EXPECT_EQ(frame.posted[0].message, messages[i]);
        // An integer carries no type, so the address must be that of the CWnd base. A pointer to a
        // derived class or another base of the same object may have a different value.
        EXPECT_EQ(frame.posted[0].wParam, reinterpret_cast<WPARAM>(static_cast<CWnd*>(views[i].get())));
        EXPECT_EQ(frame.posted[0].lParam, 222);
        views[i]->OnInitialUpdate();
        Flush();
        EXPECT_EQ(frame.posted.size(), 1u) << i;
    }
}

TEST_F(DisplayViewsTest, AltInAFloatingBarGivesTheFocusToTheMainWindow)
{
    CControlBar bar;
    ASSERT_TRUE(bar.Create("Torque", &frame, 123));
    bar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT);
    auto view = Make<CAFormTorque>(&bar);
    ASSERT_NE(view, nullptr);
    bar.SetChild(view.get());
    view->OnInitialUpdate();
    frame.ShowWindow(SW_SHOW);
    Activate(frame);

    // Windows reports the Alt key as a system key message with VK_MENU, not as WM_KEYDOWN.
    MSG alt{};
    alt.message = WM_SYSKEYDOWN;
    alt.wParam = VK_MENU;
    // Docked comes first because the bar starts docked; the second round floats it and nothing
    // docks it again.
    for (bool floating : {false, true})
    {
        if (floating)
        {
            bar.SetFloatRect(CRect(100, 100, 400, 220));
            Flush();
        }
        ASSERT_EQ(bar.IsFloating(), floating);
        // The focus goes back to the edit in each round, so that where it ends up is the effect of
        // this Alt alone.
        view->m_editValue.SetFocus();
        Flush();
        ASSERT_EQ(CWnd::GetFocus(), &view->m_editValue);
        // The view's own handling runs on: it answers as the form alone would.
        alt.hwnd = view->m_editValue.GetSafeHwnd();
        // The qualified call bypasses the view's override and gives the base class's answer as the
        // reference for the next line.
        const BOOL formResult = view->CFormView::PreTranslateMessage(&alt);
        EXPECT_EQ(view->PreTranslateMessage(&alt), formResult) << floating;
        Flush();
        EXPECT_EQ(CWnd::GetFocus(), floating ? static_cast<CWnd*>(&frame) : &view->m_editValue) << floating;
    }
    // Other keys leave the focus alone.
    view->m_editValue.SetFocus();
    // The bar is still floating at this point, so only the key differs from the case that moved
    // the focus.
    MSG other = alt;
    other.wParam = 'A';
    view->PreTranslateMessage(&other);
    EXPECT_EQ(CWnd::GetFocus(), &view->m_editValue);
}

namespace
{
// The picture's image equals the program's bitmap of that id.
bool Shows(CWnd* lamp, UINT bitmapId)
{
    auto* picture = dynamic_cast<CStatic*>(lamp);
    if (!picture || !picture->GetBitmap())
        return false;
    // QImage treats images of different formats as unequal even when their pixels match, so the
    // reference is converted to the format of the shown image first.
    return picture->GetBitmap()->Image() ==
           LoadBitmapResource(bitmapId).toImage().convertToFormat(picture->GetBitmap()->Image().format());
}

QRect Geometry(CWnd* w)
{
    return w && w->Host() ? w->Host()->geometry() : QRect();
}
} // namespace

TEST_F(DisplayViewsTest, LampStatesPickTheirBitmapsAndUnknownStatesChangeNothing)
{
    auto lamp = Make<CAFormLight>(nullptr, CRect(0, 0, 200, 100));
    ASSERT_NE(lamp, nullptr);
    frame.MainWindow()->show();
    lamp->OnInitialUpdate();
    ASSERT_NE(lamp->m_pLamp, nullptr);
    EXPECT_TRUE(lamp->m_pLamp->IsWindowVisible());
    struct Case
    {
        // State 2 is set twice and -1 comes back at the end, so repeating a state and returning to
        // an earlier one are covered too.
        int state;
        UINT bitmap;
    } cases[] = {{-1, 212}, {0, 213}, {1, 215}, {2, 214}, {2, 214}, {-1, 212}};
    for (const Case& c : cases)
    {
        lamp->SetState(c.state);
        EXPECT_TRUE(Shows(lamp->m_pLamp, c.bitmap)) << c.state;
        EXPECT_TRUE(lamp->m_pLamp->IsWindowVisible()) << c.state;
    }
    lamp->SetState(2);
    auto* picture = dynamic_cast<CStatic*>(lamp->m_pLamp);
    ASSERT_NE(picture, nullptr);
    const HBITMAP shown = picture->GetBitmap();
    // 3 and -2 are the nearest values outside the known states -1 to 2. Both the handle and the
    // pixels are compared, so neither a new bitmap nor a repainted one would pass.
    for (int state : {3, -2})
    {
        lamp->SetState(state);
        EXPECT_EQ(picture->GetBitmap(), shown) << state;
        EXPECT_TRUE(Shows(lamp->m_pLamp, 214)) << state;
    }
    // The hidden test button steps red, yellow, green.
    for (UINT bitmap : {214u, 215u, 213u, 214u})
    {
        // The lamp already shows 214 from SetState(2), and the first step gives 214 again: the
        // steps keep their own position instead of continuing from the state shown.
        lamp->OnTestNextLamp();
        EXPECT_TRUE(Shows(lamp->m_pLamp, bitmap)) << bitmap;
    }
    EXPECT_FALSE(lamp->m_btnTestNextLamp.IsWindowVisible());
    EXPECT_FALSE(lamp->m_btnTestNextLamp.IsWindowEnabled());
}

TEST_F(DisplayViewsTest, LampIsASquareCentredInItsViewOnceUpdated)
{
    auto lamp = Make<CAFormLight>(nullptr, CRect(0, 0, 300, 300));
    ASSERT_NE(lamp, nullptr);
    frame.MainWindow()->show();
    Flush();
    CWnd* picture = lamp->GetDlgItem(1050);
    ASSERT_NE(picture, nullptr);
    const QRect before = Geometry(picture);
    lamp->MoveWindow(0, 0, 200, 100);
    Flush();
    // Before the first initial update a resize must not move the picture; the layout starts only
    // with that update.
    EXPECT_EQ(Geometry(picture), before);

    // Disabled on purpose, so that the enabled state checked below can come only from the initial
    // update.
    lamp->EnableWindow(FALSE);
    lamp->OnInitialUpdate();
    EXPECT_TRUE(lamp->IsWindowEnabled());
    struct Case
    {
        int cx, cy;
        // The side is the shorter edge and the rest is split in half, rounded down: for 100 x 151
        // the side is 100 and the top is (151 - 100) / 2 = 25; for 200 x 100 the left is (200 -
        // 100) / 2 = 50.
        QRect lampRect;
    } cases[] = {{100, 151, QRect(0, 25, 100, 100)},
                 {200, 100, QRect(50, 0, 100, 100)},
                 {120, 120, QRect(0, 0, 120, 120)}};
    for (const Case& c : cases)
    {
        lamp->MoveWindow(0, 0, c.cx, c.cy);
        Flush();
        EXPECT_EQ(Geometry(picture), c.lampRect) << c.cx << "x" << c.cy;
    }
    // A state change lays out again in the current client area.
    picture->MoveWindow(0, 0, 5, 5);
    lamp->SetState(0);
    // The view still has the 120 x 120 of the last case, so the square shrunk to 5 x 5 has to
    // return to the full area.
    EXPECT_EQ(Geometry(picture), QRect(0, 0, 120, 120));
    // The bitmap fills the square.
    EXPECT_EQ(picture->Host()->grab().toImage().pixelColor(60, 60).name(),
              LoadBitmapResource(213)
                  .toImage()
                  .scaled(120, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .pixelColor(60, 60)
                  .name());
    // Every initial update leaves the view enabled, the first one's registration is not repeated.
    lamp->EnableWindow(FALSE);
    frame.posted.clear();
    lamp->OnInitialUpdate();
    Flush();
    EXPECT_TRUE(lamp->IsWindowEnabled());
    EXPECT_TRUE(frame.posted.empty());
}
