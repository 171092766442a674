// The user switches the kind of measurement on the settings page: the sensor is written, restarts
// and is read again. Angle and speed come from the same channel of the sensor, so each display
// must show only readings taken in its own kind: never the speed read as an angle, never the
// angle counter read as a speed, neither as the value nor as MIN or MAX.
#include "MainRoadDriver.h"

#include <QLineEdit>

using namespace e2e;

namespace
{
enum
{
    TORQUE = 0,
    ANGLE = 1,
    SPEED = 2,
};

// Every number the value, MIN and MAX fields of a display show from now on.
struct CShownNumbers
{
    std::vector<std::pair<std::string, double>> numbers;
};

double NumberOf(const QString& text, bool* ok)
{
    return text.trimmed().section(' ', 0, 0).toDouble(ok);
}

void Record(CAFormDisplay& view, CShownNumbers& shown)
{
    const std::pair<const char*, CEdit*> fields[] = {
        {"value", &view.m_editValue}, {"MIN", &view.m_editMin}, {"MAX", &view.m_editMax}};
    for (const auto& field : fields)
    {
        const char* name = field.first;
        if (auto* line = qobject_cast<QLineEdit*>(field.second->Host()))
            QObject::connect(line, &QLineEdit::textChanged,
                             [&shown, name](const QString& text)
                             {
                                 bool ok = false;
                                 const double v = NumberOf(text, &ok);
                                 if (ok)
                                     shown.numbers.push_back({name, v});
                             });
        else
            ADD_FAILURE() << "the " << name << " field is no line edit";
    }
}

struct CFields
{
    double value, min, max;
};

CFields Shown(CAFormDisplay& view)
{
    bool ok[3] = {};
    const CFields f{NumberOf(QString(FieldText(view.m_editValue).GetString()), &ok[0]),
                    NumberOf(QString(FieldText(view.m_editMin).GetString()), &ok[1]),
                    NumberOf(QString(FieldText(view.m_editMax).GetString()), &ok[2])};
    EXPECT_TRUE(ok[0] && ok[1] && ok[2])
        << FieldText(view.m_editValue).GetString() << " / " << FieldText(view.m_editMin).GetString() << " / "
        << FieldText(view.m_editMax).GetString();
    return f;
}

CAFormDisplay* DisplayView(CMainFrame& frame, int index)
{
    return dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(index));
}

// Ticks or unticks the angle box and waits for the sensor's restart and its first reading in
// the new kind.
void SwitchKind(CMainFrame& frame, bool toAngle)
{
    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
    Wait(100);
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    ASSERT_NE(adjust, nullptr);
    ASSERT_EQ(adjust->m_psMeasureAdjust->bAngleOn, toAngle ? 0u : 1u);
    Click(adjust->m_chkAngle);
    ASSERT_EQ(adjust->m_psMeasureAdjust->bAngleOn, toAngle ? 1u : 0u);
    // The sensor takes the write, restarts for 800 ms and is initialised again; the
    // initialisation ends with one reading.
    ASSERT_TRUE(PumpUntil([&] { return !Connected(frame); }, 2000)) << "the sensor was not switched";
    ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 10000));
    EXPECT_EQ(frame.m_sSensorInfo.uAngleSpeedTextId, toAngle ? 5031u : 5032u);
    Wait(1000);
}
} // namespace

// Connected in the speed kind, the angle box ticked, the sensor restarted: the angle display
// shows the angle read after the restart as its value, MIN and MAX, and at no time a speed as an
// angle. Started again in the angle kind and switched back, the speed display likewise shows the
// speed only, never the angle counter.
TEST(KindSwitchRoad, EachDisplayShowsOnlyReadingsOfItsOwnKind)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "speed"});
    ASSERT_FALSE(machine.tty.empty());

    // Speed to angle.
    CShownNumbers angleShown, speedShown;
    std::vector<double> speedReadings;
    int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(
                PumpUntil([&] { return DisplayView(frame, ANGLE) && DisplayView(frame, SPEED); }, 10000));
            Record(*DisplayView(frame, ANGLE), angleShown);
            Record(*DisplayView(frame, SPEED), speedShown);
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            ASSERT_EQ(adjust->m_psMeasureAdjust->bSpeedOn, 1u) << "fresh settings measure speed";
            Wait(1000);
            speedReadings.push_back(frame.m_dRawValue[1]);
            const CFields before = Shown(*DisplayView(frame, ANGLE));
            printf("connected in the speed kind: speed reading %.0f 1/min; the angle display shows %.2f, MIN "
                   "%.2f, MAX %.2f\n",
                   frame.m_dRawValue[1], before.value, before.min, before.max);

            SwitchKind(frame, true);
            if (::testing::Test::HasFatalFailure())
                return;
            const CFields after = Shown(*DisplayView(frame, ANGLE));
            const double reading = frame.m_dRawValue[1] * frame.m_dUnitFactor[1];
            printf("after the switch to angle: angle reading %.2f; the angle display shows %.2f, MIN %.2f, "
                   "MAX %.2f\n",
                   reading, after.value, after.min, after.max);
            // One reading since the restart: it is the value, the minimum and the maximum.
            EXPECT_NEAR(after.value, reading, 0.006);
            EXPECT_NEAR(after.min, reading, 0.006);
            EXPECT_NEAR(after.max, reading, 0.006);
        });
    EXPECT_EQ(code, 0);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_FALSE(speedReadings.empty());
    for (const auto& [field, v] : speedShown.numbers)
        if (v != 0.0)
            speedReadings.push_back(v);
    for (const auto& [field, v] : angleShown.numbers)
        for (double speed : speedReadings)
            EXPECT_GT(std::fabs(v - speed * 0.25), 0.006)
                << "the angle display's " << field << " showed the speed " << speed << " 1/min as " << v
                << " °";

    // Angle to speed, in a second start: the settings and the sensor now stand in angle.
    CShownNumbers speedAfter;
    std::vector<double> angleCounts;
    code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return DisplayView(frame, SPEED) != nullptr; }, 10000));
            Record(*DisplayView(frame, SPEED), speedAfter);
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            ASSERT_EQ(adjust->m_psMeasureAdjust->bAngleOn, 1u) << "the angle kind was kept";
            Wait(1000);
            angleCounts.push_back(frame.m_dRawValue[1]);
            printf("started in the angle kind: angle count %.0f\n", frame.m_dRawValue[1]);

            SwitchKind(frame, false);
            if (::testing::Test::HasFatalFailure())
                return;
            const CFields after = Shown(*DisplayView(frame, SPEED));
            printf(
                "after the switch to speed: speed reading %.0f; the speed display shows %.0f, MIN %.0f, MAX "
                "%.0f\n",
                frame.m_dRawValue[1], after.value, after.min, after.max);
            EXPECT_NEAR(after.value, frame.m_dRawValue[1], 0.5);
            EXPECT_NEAR(after.min, frame.m_dRawValue[1], 0.5);
            EXPECT_NEAR(after.max, frame.m_dRawValue[1], 0.5);
        });
    EXPECT_EQ(code, 0);
    // The simulated shaft turns at 80 to 160 1/min: anything else shown is no speed.
    for (const auto& [field, v] : speedAfter.numbers)
        if (v != 0.0)
        {
            EXPECT_GE(v, 75.0) << "the speed display's " << field << " showed " << v << " 1/min";
            EXPECT_LE(v, 165.0) << "the speed display's " << field << " showed " << v << " 1/min";
        }
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}
