// The first start with fresh settings against a sensor that still stands in angle mode: the
// settings ask for speed, so the program switches the sensor at the end of its initialisation.
// The speed and power displays may show nothing until then, but never the angle counter read
// as a speed.
#include "MainRoadDriver.h"

#include <QLineEdit>

using namespace e2e;

namespace
{
struct CShownText
{
    const char* field;
    QString text;
};

// Records every text the value, minimum and maximum fields of a display show from now on.
void RecordFields(CAFormDisplay& view, std::vector<CShownText>& shown)
{
    const std::pair<const char*, CEdit*> fields[] = {
        {"value", &view.m_editValue}, {"minimum", &view.m_editMin}, {"maximum", &view.m_editMax}};
    for (const auto& field : fields)
    {
        const char* name = field.first;
        if (auto* line = qobject_cast<QLineEdit*>(field.second->Host()))
            QObject::connect(line, &QLineEdit::textChanged,
                             [&shown, name](const QString& text) {
                                 shown.push_back({name, text});
                             });
        else
            ADD_FAILURE() << "the " << name << " field is no line edit";
    }
}

// Every number shown ("83 1/min", "0.012 kW") must lie in [low, high]; answers how many numbers
// were shown.
int ExpectShownWithin(const std::vector<CShownText>& shown, double low, double high, const char* display)
{
    int numbers = 0;
    for (const CShownText& s : shown)
    {
        const QString number = s.text.trimmed().section(' ', 0, 0);
        if (number.isEmpty())
            continue;
        bool ok = false;
        const double v = number.toDouble(&ok);
        EXPECT_TRUE(ok) << display << " " << s.field << " shows '" << s.text.toStdString() << "'";
        if (!ok)
            continue;
        ++numbers;
        EXPECT_GE(v, low) << display << " " << s.field << " showed " << s.text.toStdString();
        EXPECT_LE(v, high) << display << " " << s.field << " showed " << s.text.toStdString();
    }
    return numbers;
}
} // namespace

TEST(StartupReadingRoad, SpeedAndPowerShowNoReadingOfTheAngleMode)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    std::vector<CShownText> speed, power;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            CAFormDisplay* views[4] = {};
            ASSERT_TRUE(PumpUntil(
                [&]
                {
                    for (int i = 0; i < 4; ++i)
                        views[i] = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(i));
                    return views[2] && views[3];
                },
                10000));
            ASSERT_FALSE(Connected(frame)) << "connected before the displays could be watched";
            printf("before the connection: speed '%s', power '%s'\n",
                   FieldText(views[2]->m_editValue).GetString(),
                   FieldText(views[3]->m_editValue).GetString());
            RecordFields(*views[2], speed);
            RecordFields(*views[3], power);
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            ASSERT_EQ(adjust->m_psMeasureAdjust->bSpeedOn, 1u) << "fresh settings measure speed";
            // The switch to speed, the sensor's restart and the reading after it.
            ASSERT_TRUE(PumpUntil([&] { return frame.m_sSensorInfo.uAngleSpeedTextId == 5032u; }, 5000));
            Wait(2000);

            printf("%zu speed texts before the measurement\n", speed.size());
            // A short measurement: the same fields then show the sensor's speed.
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            Wait(1500);
            if (Measuring(frame))
                Click(MeasurePage(frame)->m_btnStop);
            PumpUntil([&] { return !Measuring(frame); }, 5000);
            Wait(300);
        });
    EXPECT_EQ(code, 0);
    printf("%zu speed and %zu power texts shown\n", speed.size(), power.size());
    // The simulated shaft turns at 80 to 160 1/min under at most 10 N·m: under 0.17 kW.
    EXPECT_GT(ExpectShownWithin(speed, 75, 165, "speed"), 3) << "the speed display hardly showed a value";
    ExpectShownWithin(power, -0.2, 0.2, "power");
}
