// A single measurement that the sensor does not answer, on the whole program against the
// simulated sensor: the user is told that the connection does not work, and the program no
// longer says that a sensor is connected.
#include "MainRoadDriver.h"

using namespace e2e;

TEST(SilentSensorRoad, ASingleMeasurementWithoutAnAnswerEndsTheConnectionWithAMessage)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--link",
                          std::string("/tmp/tormeda-silent-single-") + std::to_string(getpid())});
    ASSERT_FALSE(machine.tty.empty());
    const CString lost = LangText(5292, LANG_ENGLISH);
    const auto told = [&]
    {
        for (const auto& r : machine.prompt.Records())
            if (r.text.Find(lost) >= 0)
                return true;
        return false;
    };
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(200);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(page->m_btnSingle.IsWindowEnabled());
            // The sensor answers a single measurement while it speaks...
            Click(page->m_btnSingle);
            Wait(1000);
            EXPECT_FALSE(told());
            EXPECT_EQ(frame.m_strStatusText, LangText(5270, LANG_ENGLISH));
            // ...and not once it is silent.
            ASSERT_EQ(machine.sim.Command("silent on"), "ok silent on");
            Click(page->m_btnSingle);
            EXPECT_TRUE(PumpUntil(told, 5000)) << "no message";
            EXPECT_EQ(frame.m_strStatusText, LangText(5271, LANG_ENGLISH));
            EXPECT_FALSE(page->m_btnSingle.IsWindowEnabled());
            EXPECT_EQ(machine.sim.Command("silent off"), "ok silent off");
        });
    EXPECT_EQ(code, 0);
    for (const auto& r : machine.prompt.Records())
        printf("  message: %s\n", r.text.GetString());
}
