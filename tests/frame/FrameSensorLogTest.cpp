// The frame's sensor log: the switch the protocol asks, and what the entry reads of the frame,
// the protocol's block table, the measurement-settings page and the displays.
#include "FrameTestSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace
{
class FrameSensorLogTest : public GuiFixture
{
protected:
    FrameSensorLogTest() : h(m_queue, m_clock, dir.Path()) {}
    ~FrameSensorLogTest() override
    {
        h.Stop();
        Flush();
    }

    CTempDir dir;
    CFrameHarness h;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST_F(FrameSensorLogTest, TheEntryReadsTheFramesStateThroughItsHost)
{
    CMainFrame* frame = h.Start();
    ASSERT_NE(frame, nullptr);
    Flush();
    frame->RestoreWindowAndBars();
    Flush();
    IComPortHost& host = *frame;
    SensorInfoRecord sensor;
    sensor.uStatorSerialNr = 90210;
    const std::string path = dir.Path() + "/data/Varnholt/Sensors/90210.txt";

    // Off at creation: the protocol's question and the entry agree.
    EXPECT_EQ(frame->m_bWriteLogFile, 1);
    EXPECT_FALSE(host.IsSensorLogActive());
    host.WriteSensorLog(sensor, CString(), CString());
    EXPECT_FALSE(std::ifstream(path).good());

    frame->m_bWriteLogFile = 0;
    EXPECT_TRUE(host.IsSensorLogActive());
    ASSERT_NE(frame->m_sPointer.pDlgMeasureAdjust, nullptr);
    CWnd* angleBox = frame->m_sPointer.pDlgMeasureAdjust->GetDlgItem(1094);
    ASSERT_NE(angleBox, nullptr);
    angleBox->SendMessage(BM_SETCHECK, BST_CHECKED);
    frame->m_sPointer.pDlgMeasureAdjust->GetDlgItem(1093)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    // The angle display hidden, the others shown.
    frame->m_bViewsEnabled = 1;
    const int states[4] = {1, 0, 1, 1};
    std::copy(states, states + 4, frame->m_pTreeCtrlStruct->CheckState);
    frame->UpdateBarVisibility();
    ASSERT_TRUE(frame->m_sPointer.pTorque->IsWindowVisible());
    ASSERT_FALSE(frame->m_sPointer.pAngle->IsWindowVisible());
    host.WriteSensorLog(sensor, CString(), CString());

    const std::string text = ReadAll(path);
    const std::string info = frame->GetSystemInfoText().str();
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(text.substr(0, info.size()), info);
    // English from the user's locale: the date month first.
    EXPECT_NE(text.find("Stator Serien Nr.: 90210   \"Sensor Verbunden\""), std::string::npos) << text;
    EXPECT_NE(text.find("/"), std::string::npos);
    EXPECT_NE(text.find("READ  CHECK -2      Stator Header                 leer\n"), std::string::npos);
    EXPECT_NE(text.find("Checkbox:\n---------\n\t\tDrehmoment:  \n\t\tDrehwinkel: X\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Messanzeige:\n---------\n\t\tDrehmoment: X\n\t\tDrehwinkel:  \n\t\tDrehzahl:   X\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(frame->m_bLogAppStarted, 0);
}
