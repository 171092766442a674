// The sensor report end to end: the real protocol driver initialises the simulated sensor,
// switches its mode to the settings' variant and restarts it; the report's read of the user data
// waits for all of that, and the file's block lines are the sensor's bytes. A block that never
// comes ends the read without a report.

#include "ComPortTestSupport.h"
#include "GuiFixture.h"
#include "HexBytes.h"
#include "TempDir.h"

#include "pages/sensor/CDlgSensorInformation.h"
#include "pages/sensor/CDlgUserData.h"
#include "platform/CStringTable.h"
#include "protocol/ZMFlow.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// The frame as the protocol, the user-data page and the information page see it.
class CReportBridge : public CRecordingHost,
                      public IUserDataHost,
                      public ISensorInformationHost,
                      public ISensorReportHost
{
public:
    CReportBridge(CComPort& port, const IClock& clock) : m_port(port), m_clock(clock) {}
    // The two pages take this bridge in their constructors, so these pointers are filled in
    // afterwards by Start(). The callbacks below dereference them without a null check, so the
    // protocol must not run before they are set.
    CDlgUserData* userData = nullptr;
    CDlgSensorInformation* information = nullptr;

    // ---- IComPortHost ----
    void OnUserDataBlock(const CString& chain) override
    {
        // Blocks pass through to the page either way; the count records a hand-over made while the
        // port is still initialising, and the first test expects it to stay 0.
        if (m_port.m_bInitialising)
            ++handOversWhileInitialising;
        userData->OnBlockReceived(chain);
    }
    void OnUserDataWriteReply(const CString& reply) override { userData->OnWriteReply(reply); }
    // The protocol asks for the report with an int; a value other than 0 becomes true for the
    // page. The call is counted so that a second request in one start-up would show.
    void WriteSensorReport(int mode) override
    {
        ++reportCalls;
        information->WriteSensorReport(mode != 0);
    }
    int GetLanguageOffset() override { return LANG_GERMAN; }
    void BeginBusyCursor() override {}
    void EndBusyCursor() override {}
    void ShowMessage(const CString& text, UINT) override { messages.push_back(text.str()); }

    // ---- IUserDataHost ----
    bool IsStartUpPending() override { return false; }
    int GetUserDataRepresentationBits() override { return 0; }
    void SetUserDataRepresentationBits(int) override {}
    CComPort* Protocol() override { return &m_port; }

    // ---- ISensorInformationHost ----
    const SensorInfoRecord& GetSensorInfo() override { return m_port.m_sSensorInfo; }
    double GetActiveUncertainty(bool* valid) override
    {
        return m_port.COM_GetInaccuracy(valid, nullptr, nullptr);
    }
    bool IsUserCalibEqualFactory() override { return m_port.COM_IsUserCalibEqualFactory(); }
    CString GetChosenPortText() override { return "COM7"; }
    CString GetPortStatusText() override { return "OffLine"; }
    CString FormatTorqueWithUnit(const CString& valueCNm, CString*, CString*, int*) override
    {
        return valueCNm;
    }

    // ---- ISensorReportHost ----
    IUserDataPage* UserDataPage() override { return userData; }
    // Start() sets IdentStorageMode to 1; left at 0, the page would see the report as switched
    // off.
    bool IsSensorReportOn() override { return doc.IdentStorageMode != 0; }
    CString GetSensorReportDirectory() override { return directory; }
    CString GetSensorReportPrefix() override { return "ID_"; }
    CString GetReportColumnSeparator() override { return ";"; }
    CString GetReportEndOfLine() override { return "\r\n"; }
    const IClock& ReportClock() override { return m_clock; }
    CString ReportComputerName() override { return "BENCH"; }
    CString GetPortManagerStatusText() override { return m_port.PortMan()->GetStatusText(); }
    CString ReportFileInUseMessage(const CString& name) override { return "in use " + name; }

    CString directory;
    int reportCalls = 0;
    int handOversWhileInitialising = 0;

private:
    CComPort& m_port;
    const IClock& m_clock;
};

// Members are destroyed in reverse order of declaration, so the pages go before the bridge they
// call, and the bridge before the bench whose port it refers to. Keep that order when adding
// members.
class SensorReportSimTest : public GuiFixture
{
protected:
    void Start()
    {
        SensorSimIdentity id;
        // Byte i holds 255 - i, so the 256 values are all different and a swapped, shifted or
        // repeated block shows up in the report: block 1 starts with 255, block 2 with 223.
        for (int i = 0; i < 256; ++i)
            id.userData[static_cast<size_t>(i)] = static_cast<BYTE>(255 - i);
        id.angleSpeedMode = 4; // angle; the settings ask for speed
        bench = std::make_unique<CComPortBench>(id, false);
        // The delay keeps the sensor away for a while in simulated time, which gives a read that
        // did not wait for the restart a chance to go wrong.
        bench->sim.SetRestartDelayMs(300);
        bridge = std::make_unique<CReportBridge>(bench->port, m_clock);
        // The folder is only named here, not created; its first appearance is therefore a result
        // of the report being written.
        bridge->directory = (temp.Path() + "/ident").c_str();
        bridge->doc.IdentStorageMode = 1;
        // With speed on, the settings differ from the identity's mode 4, which is what forces the
        // switch to mode 3 and the restart.
        bridge->adjust.bSpeedOn = 1;
        bench->port.m_pHost = bridge.get();
        userData = std::make_unique<CDlgUserData>(bridge.get());
        information = std::make_unique<CDlgSensorInformation>(bridge.get(), bridge.get());
        bridge->userData = userData.get();
        bridge->information = information.get();
        ASSERT_TRUE(userData->Create(204, nullptr));
        ASSERT_TRUE(information->Create(134, nullptr));
    }
    void TearDown() override
    {
        // The pointers are tested because a failure early in Start() can leave a page uncreated.
        if (information)
            information->DestroyWindow();
        if (userData)
            userData->DestroyWindow();
    }
    // Lets simulated time pass in steps of 1 ms until done() holds or ms steps are used up. The
    // condition is tested before the first step and once more after the last, so a result reached
    // in the final step still counts.
    bool Run(const std::function<bool()>& done, int ms)
    {
        for (int t = 0; t < ms; ++t)
        {
            if (done())
                return true;
            // The page timers and the protocol queue run on separate clocks, m_clock and
            // bench->clock. Both move by the same millisecond, otherwise the page's polling and
            // the protocol's timeouts would drift apart.
            Advance(1);
            bench->queue.AdvanceTime(bench->clock, 1);
            bench->sim.Poll();
            // What the sensor sent during this step goes to the port before the next condition
            // test, so done() sees its effect.
            for (const CString& write : bench->sim.TakeOutput())
                bench->Deliver(write);
        }
        return done();
    }
    std::vector<std::string> Reports() const
    {
        std::vector<std::string> out;
        // directory_iterator throws on a missing folder, and before the first report the folder is
        // missing.
        if (std::filesystem::exists(temp.Path() + "/ident"))
            for (const auto& e : std::filesystem::directory_iterator(temp.Path() + "/ident"))
                out.push_back(e.path().string());
        return out;
    }
    // Index of the first user-data block request on the wire; -1 when there is none.
    int FirstUserDataRequest() const
    {
        for (size_t i = 0; i < bench->wire.writes.size(); ++i)
        {
            const CString& w = bench->wire.writes[i];
            // A block request is 8 bytes with the command at index 1 and the block number at index
            // 5, as in 02 44 01 FF 01 40 85 98; 0x40 is the first block.
            if (w.GetLength() == 8 && w.GetAt(1) == 'D' && static_cast<BYTE>(w.GetAt(5)) == 0x40)
                return static_cast<int>(i);
        }
        return -1;
    }

    CTempDir temp;
    std::unique_ptr<CComPortBench> bench;
    std::unique_ptr<CReportBridge> bridge;
    std::unique_ptr<CDlgUserData> userData;
    std::unique_ptr<CDlgSensorInformation> information;
};
} // namespace

TEST_F(SensorReportSimTest, TheReportWaitsForTheModeSwitchAndHoldsTheSensorsUserData)
{
    Start();
    bench->port.COM_ZMCOMConfgStartInit();
    ASSERT_TRUE(Run([&] { return !Reports().empty(); }, 20000)) << "no report written";
    EXPECT_EQ(bridge->reportCalls, 1);
    EXPECT_EQ(bench->sim.AngleSpeedMode(), 3) << "switched to speed";
    EXPECT_EQ(bridge->handOversWhileInitialising, 0);

    // The switch, the restart and its raw-value request all went out before the first block
    // request.
    const int first = FirstUserDataRequest();
    // Without this check a result of -1 would leave the loop below empty and the failure would be
    // reported as a missing restart.
    ASSERT_GE(first, 0);
    std::string before;
    // Collects one command letter per write, in the order sent, so that the order of commands
    // becomes a text search.
    for (int i = 0; i < first; ++i)
        before += bench->wire.writes[static_cast<size_t>(i)].GetAt(1);
    // Searching from the back finds the last 'K' ahead of the block request, and the 'A' must
    // follow that one; an 'A' sent earlier in the initialisation does not satisfy the test.
    const size_t restart = before.rfind('K');
    ASSERT_NE(restart, std::string::npos) << before;
    EXPECT_NE(before.find('A', restart), std::string::npos)
        << "raw-value request after the restart: " << before;

    ASSERT_EQ(Reports().size(), 1u);
    std::ifstream in(Reports()[0], std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    for (int block = 1; block <= 8; ++block)
    {
        // Block 1 is expected as 255;254; down to 224; and block 8 as 31; down to 0;. Matching
        // with the line end attached also rules out extra columns.
        std::string line = "Block " + std::to_string(block) + ":;";
        for (int i = 0; i < 32; ++i)
            line += std::to_string(255 - (32 * (block - 1) + i)) + ";";
        EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line << "\n" << text;
    }
    EXPECT_NE(text.find("Seriennummer:;210417;"), std::string::npos);
    EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_TRUE(bridge->messages.empty());
}

TEST_F(SensorReportSimTest, ABlockThatNeverComesEndsTheReadWithoutAReport)
{
    Start();
    bench->port.COM_ZMCOMConfgStartInit();
    // Every reply from block 0x43 on is lost.
    ASSERT_TRUE(Run([&] { return userData->m_bReading && userData->m_iReadRow == 2; }, 20000));
    // The count is far larger than the number of blocks left, so repeated requests go unanswered
    // too.
    bench->sim.DropNextReplies(1000);
    EXPECT_TRUE(Run([&] { return !userData->m_bReading; }, 5000)) << "the read ends within seconds";
    // The condition is never true, so this simply lets 3 more seconds pass; a report written late
    // by the page's timer would be found below.
    Run([] { return false; }, 3000);
    EXPECT_TRUE(Reports().empty());
    // Comparing the whole list also fails if the message is shown twice.
    EXPECT_EQ(bridge->messages, std::vector<std::string>{LangText(5977, LANG_GERMAN).str()});
    EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_STOP_MEASURE);
}
