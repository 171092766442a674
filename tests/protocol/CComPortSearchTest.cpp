// The port tables and the sensor search against the simulated sensor behind in-process ports,
// under virtual time: the classification of the ports, the order of the baud rates, the probe,
// the end of the search and the refresh that connects; the list marking and the port texts.

#include "SearchTestHost.h"
#include "TempDir.h"

#include "CStringTable.h"
#include "CThreadMsgDamagedPort.h"
#include "ports/PortOpenError.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace
{
// Ports that open but have nothing behind them; every open is noted by its device path.
std::vector<std::string>& DeadOpens()
{
    static std::vector<std::string> opens;
    return opens;
}

class CDeadPort : public CPort
{
public:
    using CPort::CPort;
    static CPort* Create(CPortMan* owner, bool flag) { return new CDeadPort(owner, flag); }
    static CPort* CreateBroken(CPortMan* owner, bool flag)
    {
        auto* p = new CDeadPort(owner, flag);
        p->m_bWriteFails = true;
        return p;
    }
    // A device node the account may not open.
    static CPort* CreateDenied(CPortMan* owner, bool flag)
    {
        auto* p = new CDeadPort(owner, flag);
        p->m_iOpenErrno = EACCES;
        return p;
    }
    bool Open(const CString& path, const DCB*, CPortDataSink*, unsigned, CPortEventSink*,
              unsigned long) override
    {
        DeadOpens().push_back(path.str());
        m_bOpen = m_iOpenErrno == 0;
        return m_bOpen;
    }
    int LastOpenErrno() const override { return m_iOpenErrno; }
    bool Close(bool) override
    {
        m_bOpen = false;
        return true;
    }
    bool SetTimeouts(const COMMTIMEOUTS*) override { return true; }
    bool Write(const unsigned char*, unsigned) override { return m_bOpen && !m_bWriteFails; }
    bool WriteByte(unsigned char) override { return m_bOpen && !m_bWriteFails; }

private:
    bool m_bOpen = false;
    bool m_bWriteFails = false;
    int m_iOpenErrno = 0;
};

enum class Behind
{
    Sensor,
    Nothing,
    BrokenWrites,
    Denied
};

struct PortSpec
{
    const char* com;
    const char* description;
    Behind behind;
    const char* displayName = nullptr; // set: a row that names no port
};

class CListSource : public IPortDiscoverySource
{
public:
    explicit CListSource(std::vector<PortSpec> ports) : m_ports(std::move(ports)) {}
    void Discover(CPortList& list) override
    {
        for (const PortSpec& p : m_ports)
        {
            auto e = std::make_unique<CPortDetailsEx>();
            e->strPortName = p.com;
            e->strDescription = p.description;
            e->strFriendlyName = p.description;
            if (p.displayName)
                e->strDisplayName = p.displayName;
            e->strDevicePath = CString("sim:") + p.com;
            e->pfnFactory = p.behind == Behind::Sensor         ? &CSimPort::Create
                            : p.behind == Behind::Nothing      ? &CDeadPort::Create
                            : p.behind == Behind::BrokenWrites ? &CDeadPort::CreateBroken
                                                               : &CDeadPort::CreateDenied;
            list.Add(std::move(e));
        }
    }

private:
    std::vector<PortSpec> m_ports;
};

struct SearchBench
{
    explicit SearchBench(std::vector<PortSpec> ports, const SensorSimIdentity& id = {})
        : queue(clock), portServices{list, clock, nullptr, {}, {}}, sim(clock, id), wire(&sim),
          host(queue), damaged{CString(dir.Path().c_str()), "Tormeda",
                               [this](const CString&) { return ++launches, true; }},
          port(&host, CComPortServices{queue, &portServices, &clock, &damaged})
    {
        DeadOpens().clear();
        list.AddSource(std::make_unique<CListSource>(std::move(ports)));
        wire.matchBaud = true;
        host.Attach(&port);
        port.COM_CreatePortManager(frame.GetSafeHwnd());
        sim.SetRestartDelayMs(50);
    }
    bool Run(const std::function<bool()>& done, uint64_t ms)
    {
        for (uint64_t t = 0; t < ms; ++t)
        {
            if (done())
                return true;
            queue.AdvanceTime(clock, 1);
            sim.Poll();
            for (const CString& write : sim.TakeOutput())
                port.COM_OnDataReceived(static_cast<WPARAM>(write.GetLength()),
                                        reinterpret_cast<LPARAM>(write.bytes()));
        }
        return done();
    }
    // The start-up search from the start-up dialog's timer to its end (found or not).
    bool Search()
    {
        host.SetFrameTimer(44, 200);
        return Run(
            [&]
            {
                return host.Calls("SetFrameTimer") > 0 &&
                       host.Calls("ShowSensorNotFound") + host.Calls("SetSensorInitialised") > 0;
            },
            120000);
    }
    void RunTimers(uint64_t ms) { queue.AdvanceTime(clock, ms); }
    std::vector<DWORD> SearchBauds() const
    {
        // Every open after the test open.
        return std::vector<DWORD>(wire.openBauds.begin() + (wire.openBauds.empty() ? 0 : 1),
                                  wire.openBauds.end());
    }

    CTempDir dir;
    CVirtualClock clock;
    CMessageQueue queue;
    CMsgTarget frame{queue};
    CPortList list;
    CPortServices portServices;
    CSensorSim sim;
    CSimWire wire;
    CSearchHost host;
    int launches = 0;
    DamagedPortSettings damaged;
    CComPort port;
};
} // namespace

TEST(CComPortSearch, FindsTheSensorAtItsRateAndConnects)
{
    struct Row
    {
        DWORD sensorBaud;
        std::vector<DWORD> opens; // the probes' and the connection's
    };
    for (const Row& r : {Row{115200, {115200, 115200}}, Row{230400, {115200, 230400, 230400}},
                         Row{921600, {115200, 230400, 921600, 921600}}})
    {
        SensorSimIdentity id;
        id.baudRate = r.sensorBaud;
        SearchBench b({{"COM7", "Simulated sensor", Behind::Sensor}}, id);
        ASSERT_TRUE(b.Search()) << r.sensorBaud;
        EXPECT_EQ(b.host.Calls("SetSensorInitialised"), 1) << r.sensorBaud;
        EXPECT_EQ(b.wire.openBauds.front(), 44444u); // the test open takes no rate
        EXPECT_EQ(b.SearchBauds(), r.opens) << r.sensorBaud;
        const ComPortRecord& rec = b.port.m_sComPortAkt[0];
        EXPECT_EQ(rec.iState, PORT_REC_ACTIVE);
        EXPECT_EQ(rec.iBaudrate, static_cast<int>(r.sensorBaud));
        EXPECT_EQ(rec.sSensorInfo.uStatorSerialNr, 210417u);
        EXPECT_EQ(b.port.m_iSensorsFound, 1);
        EXPECT_EQ(b.port.m_bStartUpSearch, 0);
        EXPECT_EQ(b.host.Calls("HideStartupDialog"), 1);
        EXPECT_EQ(b.port.m_iLastBaudByPortNo[7], static_cast<int>(r.sensorBaud));
        EXPECT_EQ(b.port.m_strCurrentDspName, "COM7   Simulated sensor");
        EXPECT_EQ(b.host.rows.size(), 1u);
        EXPECT_EQ(b.launches, 0);
    }
}

TEST(CComPortSearch, RateOrderRemembersTheLastRateAndTriesAForcedRateAlone)
{
    struct Row
    {
        int remembered;
        int forced;
        std::vector<DWORD> tried;
    };
    for (const Row& r :
         {Row{9600, 0, {9600, 115200, 230400, 921600}}, Row{230400, 0, {230400, 115200, 921600}},
          Row{-3, 0, {115200, 230400, 921600}}, Row{9600, 230400, {230400}}})
    {
        SearchBench b({{"COM7", "Simulated sensor", Behind::Sensor}});
        b.sim.SetSilent(true);
        b.port.m_iLastBaudByPortNo[7] = r.remembered;
        if (r.forced)
        {
            b.port.m_iUserCustomBaudrate = r.forced;
            b.port.m_iForcedPortIdx = 0;
        }
        ASSERT_TRUE(b.Search()) << r.remembered;
        EXPECT_EQ(b.SearchBauds(), r.tried) << r.remembered << " " << r.forced;
        EXPECT_EQ(b.port.m_sComPortAkt[0].iState, PORT_REC_NO_ANSWER);
        EXPECT_EQ(b.host.summaries, (std::vector<std::string>{"1:0:1:0"}));
        EXPECT_EQ(b.port.m_iUserCustomBaudrate, -1);
    }
    // A sensor at 9600 is found only where 9600 is remembered.
    for (int remembered : {-3, 9600})
    {
        SensorSimIdentity id;
        id.baudRate = 9600;
        SearchBench b({{"COM7", "Simulated sensor", Behind::Sensor}}, id);
        b.port.m_iLastBaudByPortNo[7] = remembered;
        ASSERT_TRUE(b.Search());
        EXPECT_EQ(b.host.Calls("SetSensorInitialised"), remembered == 9600 ? 1 : 0);
    }
}

TEST(CComPortSearch, PortsAreClassifiedBeforeTheSearch)
{
    for (bool onlyUsb : {false, true})
    {
        SearchBench b({{"COM5", "LANTRONIX CPR Port", Behind::Nothing},
                       {"COM6", "USB Serial Port", Behind::Nothing},
                       {"COM8", "Varnholt USB Adapter", Behind::Nothing},
                       {"", "", Behind::Nothing, "Bluetooth keyboard"},
                       {"COM9", "Simulated sensor", Behind::Sensor}});
        b.host.onlyUsb = onlyUsb;
        ASSERT_TRUE(b.Search()) << onlyUsb;
        const ComPortTable& t = b.port.m_sComPortAkt;
        // The row that names no port has no record and does not end the table.
        ASSERT_EQ(b.port.m_iPortCount, 4);
        EXPECT_EQ(t[0].strDspName, "COM5   LANTRONIX CPR Port");
        EXPECT_EQ(t[0].iState, PORT_REC_REDIRECTOR);
        EXPECT_EQ(t[1].iState, onlyUsb ? PORT_REC_NOT_AVAILABLE : PORT_REC_NO_ANSWER);
        EXPECT_EQ(t[2].iState, PORT_REC_NO_ANSWER); // probed, nothing answered
        EXPECT_EQ(t[3].strDspName, "COM9   Simulated sensor");
        // Only-USB passes over the sensor behind a port that is not the maker's adapter.
        EXPECT_EQ(b.host.Calls("SetSensorInitialised"), onlyUsb ? 0 : 1);
        const auto opens = [&](const char* path)
        { return std::count(DeadOpens().begin(), DeadOpens().end(), std::string(path)); };
        EXPECT_EQ(opens("sim:COM5"), 0);
        EXPECT_EQ(opens("sim:COM6"), onlyUsb ? 0 : 4); // the test open and three rates
        EXPECT_EQ(opens("sim:COM8"), 4);
    }
}

TEST(CComPortSearch, EmptyPortListEndsAtOnce)
{
    SearchBench b({});
    ASSERT_TRUE(b.Search());
    EXPECT_EQ(b.port.m_bPortsToSearch, 0);
    EXPECT_EQ(b.host.summaries, (std::vector<std::string>{"0:0:1:0"}));
    EXPECT_EQ(b.host.Calls("ShowSensorNotFound"), 1);
    EXPECT_EQ(b.host.Calls("StartupProgressBegin"), 0);
    EXPECT_TRUE(b.wire.openBauds.empty());
}

TEST(CComPortSearch, FailedProbeWriteMovesOnOnce)
{
    SearchBench b({{"COM3", "Broken adapter", Behind::BrokenWrites}});
    ASSERT_TRUE(b.Search());
    EXPECT_EQ(DeadOpens().size(), 4u); // the test open, then one open per rate
    EXPECT_EQ(b.host.Calls("ShowSensorNotFound"), 1);
    b.RunTimers(5000);
    EXPECT_EQ(b.host.Calls("ShowSensorNotFound"), 1);
    EXPECT_EQ(DeadOpens().size(), 4u);
}

TEST(CComPortSearch, LateLongStatusAfterTheTimeoutCountsNoSensor)
{
    SearchBench b({{"COM7", "Simulated sensor", Behind::Sensor}});
    b.port.m_pPortMan->m_sDcb.BaudRate = 115200;
    ASSERT_TRUE(b.port.m_pPortMan->Open("COM7"));
    b.port.m_iSearchIdx = 0;
    b.port.m_iPortCount = 0;
    b.port.ZM_GetStatusLong("COM7", false);
    b.port.COM_PortFailedContinueSearch(); // the reply timeout
    EXPECT_NE(b.port.ZM_GetFlow(), ZM_CHECK_OF_THE_LONG_STATUS);
    b.Run([] { return false; }, 100);
    EXPECT_EQ(b.port.m_iSensorsFound, 0);
    for (const auto& call : b.host.calls["SetFrameTimer"])
        EXPECT_NE(call[0], 39);
}

TEST(CComPortSearch, RefreshWithoutAChoiceActivatesNothing)
{
    SearchBench b({{"COM7", "Simulated sensor", Behind::Sensor}});
    b.port.m_bStartUpSearch = 0;
    b.port.m_sComPortAkt[0].strDspName = "COM7   Simulated sensor";
    b.port.m_sComPortAkt[0].iState = PORT_REC_NO_ANSWER;
    b.port.m_sComPortAkt[1].strDspName.Empty();
    // Two sensors counted but none in the table; then a selected name no record carries.
    b.port.m_iSensorsFound = 2;
    b.port.COM_UpdatePortTables(3);
    b.port.m_strCurrentDspName = "COM4   Gone";
    b.port.m_strSelectedDspName = "COM4   Gone";
    b.port.m_iSelectedIdx = -1;
    b.port.COM_UpdatePortTables(3);
    EXPECT_TRUE(b.wire.openBauds.empty());
    EXPECT_EQ(b.port.m_sComPortAkt[0].iState, PORT_REC_NO_ANSWER);
    EXPECT_EQ(b.host.rows.size(), 1u);
}

TEST(CComPortSearch, PortTextsAndListMarking)
{
    EXPECT_EQ(CComPort::COM_FormatPortNameFirst("COM7 USB Serial Port"), "COM7   [USB Serial Port]");
    EXPECT_EQ(CComPort::COM_FormatFriendlyNameFirst("COM7   [USB Serial Port]"),
              "COM7    USB Serial Port   ");
    EXPECT_EQ(CComPort::COM_FormatFriendlyNameFirst("USB Serial Port (COM3)"), "COM3)   USB Serial Port (");

    SearchBench b({});
    // A display name of the port library, shown in the list through the formatter, is found.
    const CString name = "COM12   Sensor Sim (/dev/pts/3)";
    b.host.AddConnectionPortRow(0, 0, 0, CComPort::COM_FormatPortNameFirst("COM3   Other port"));
    b.host.AddConnectionPortRow(1, 0, 0, CComPort::COM_FormatPortNameFirst(name));
    b.port.m_sComPortAkt[1].sSensorInfo.uStatorSerialNr = 0;
    EXPECT_EQ(b.port.COM_SetPortListState(name, 1), 1);
    EXPECT_EQ(b.host.rows[1][2], "n.a.");
    EXPECT_EQ(b.host.rows[1][5], LangText(5125, 0));
    EXPECT_EQ(b.port.m_sComPortAkt[1].iState, PORT_REC_ACTIVE);
    EXPECT_TRUE(b.host.rows[0][5].IsEmpty());

    b.port.m_sComPortAkt[1].sSensorInfo.uStatorSerialNr = 210417;
    EXPECT_EQ(b.port.COM_SetPortListState(name, 2), 1);
    EXPECT_EQ(b.host.rows[1][2], "210417");
    EXPECT_EQ(b.host.rows[1][5], LangText(5126, 0));
    EXPECT_EQ(b.port.m_sComPortAkt[1].iState, PORT_REC_AVAILABLE);
    EXPECT_EQ(b.port.COM_SetPortListState(name, 3), 0);
}

// A port the account may not open keeps the reason in its record, and the text the sensor pages
// show for it names the device, its group and the fix, never the "already in use" text.
// A sensor that falls silent after the search is named by its own port, whichever record the
// search looked at last.
TEST(CComPortSearch, ALostSensorIsNamedByTheLineItWasFoundOn)
{
    for (const bool sensorFirst : {true, false})
    {
        std::vector<PortSpec> ports = {{"COM1", "Serial port", Behind::Nothing},
                                       {"COM7", "Simulated sensor", Behind::Sensor}};
        if (sensorFirst)
            std::swap(ports[0], ports[1]);
        SearchBench b(ports);
        ASSERT_TRUE(b.Search()) << sensorFirst;
        ASSERT_EQ(b.host.Calls("SetSensorInitialised"), 1) << sensorFirst;
        b.host.messages.clear();
        b.sim.SetSilent(true);
        b.port.COM_ZMCOMConfgStartInit();
        ASSERT_TRUE(b.Run([&] { return !b.host.messages.empty(); }, 10000)) << sensorFirst;
        EXPECT_EQ(b.host.messages[0].rfind("COM7   Simulated sensor:\n", 0), 0u)
            << sensorFirst << ": " << b.host.messages[0];
        EXPECT_NE(b.host.messages[0].find(LangText(5292, 0).str()), std::string::npos);
    }
}

TEST(CComPortSearch, APortThatMayNotBeOpenedKeepsTheReason)
{
    SearchBench b({{"COM3", "Serial port", Behind::Denied}, {"COM7", "Simulated sensor", Behind::Sensor}});
    ASSERT_TRUE(b.Search());
    EXPECT_EQ(b.host.Calls("SetSensorInitialised"), 1);
    const ComPortRecord& denied = b.port.m_sComPortAkt[0];
    EXPECT_EQ(denied.strDspName.Left(4), "COM3");
    EXPECT_EQ(denied.iState, PORT_REC_NOT_AVAILABLE);
    EXPECT_EQ(denied.iOpenErrno, EACCES);
    EXPECT_EQ(b.port.m_sComPortAkt[1].iOpenErrno, 0);
    EXPECT_EQ(b.port.COM_GetLastOpenError(), 0); // the connection's open
    EXPECT_FALSE(b.port.COM_TestOpenComPort(denied.strDspName));
    EXPECT_EQ(b.port.COM_GetLastOpenError(), EACCES);
    EXPECT_EQ(b.port.COM_GetLastOpenDevice(), "sim:COM3");
    for (int offset : {LANG_GERMAN, LANG_ENGLISH, LANG_FRENCH})
    {
        const CString text = PortOpenFailureText(denied.iOpenErrno, "/dev/ttyUSB0", offset);
        EXPECT_NE(text, LangText(13136, offset));
        EXPECT_GE(text.Find("/dev/ttyUSB0"), 0) << text.str();
        EXPECT_GE(text.Find("sudo usermod -aG dialout " + CurrentUserName()), 0) << text.str();
    }
}

// A cancel in the middle of the probe ends the search at once: the next search meets nothing of
// it and probes exactly as a search that was never interrupted.
TEST(CComPortSearch, CancelInTheProbeLeavesNothingForTheNextSearch)
{
    const std::vector<PortSpec> ports = {{"COM3", "Serial port", Behind::Nothing},
                                         {"COM7", "Simulated sensor", Behind::Sensor}};
    SearchBench clean(ports);
    ASSERT_TRUE(clean.Search());

    for (int flowAtCancel : {ZM_CHECK_OF_THE_LONG_STATUS, ZM_START_INIT})
    {
        SearchBench b(ports);
        b.host.SetFrameTimer(44, 200);
        ASSERT_TRUE(b.Run([&] { return b.port.ZM_GetFlow() == flowAtCancel; }, 60000)) << flowAtCancel;
        b.port.COM_CancelSearch();
        EXPECT_EQ(b.port.ZM_GetFlow(), ZM_STOP_MEASURE);
        EXPECT_EQ(b.port.m_pPortMan->GetStatusText(), b.port.m_strOfflineStatus);
        // Whatever the first search had pending runs out now: nothing of it may act.
        const auto opensAtCancel = b.wire.openBauds.size();
        const auto callsAtCancel = b.host.calls;
        b.RunTimers(5000);
        EXPECT_EQ(b.wire.openBauds.size(), opensAtCancel) << flowAtCancel;
        EXPECT_EQ(b.host.calls, callsAtCancel) << flowAtCancel;

        b.wire.openBauds.clear();
        b.host.calls.clear();
        ASSERT_TRUE(b.Search()) << flowAtCancel;
        EXPECT_EQ(b.host.Calls("SetSensorInitialised"), 1) << flowAtCancel;
        EXPECT_EQ(b.port.m_iSensorsFound, 1) << flowAtCancel;
        EXPECT_EQ(b.wire.openBauds, clean.wire.openBauds) << flowAtCancel;
        EXPECT_EQ(b.host.Calls("SetFrameTimer"), clean.host.Calls("SetFrameTimer")) << flowAtCancel;
        EXPECT_EQ(b.port.m_sComPortAkt[1].iState, PORT_REC_ACTIVE) << flowAtCancel;
    }
}

// A rebuild of the tables asked for by a device change or the Update button while a build, the
// search it starts or a command flow runs would share the port with it: it waits 2500 ms on the
// measurement page's timer and is asked again then.
TEST(CComPortSearch, ARebuildDuringABuildASearchOrACommandFlowWaits)
{
    const std::vector<PortSpec> ports = {{"COM7", "Simulated sensor", Behind::Sensor}};
    SearchBench b(ports);
    b.port.m_bStartUpSearch = 0;
    auto deferred = [&]
    {
        const auto& timers = b.host.calls["SetMeasurePageTimer"];
        return !timers.empty() && timers.back() == std::vector<int>{1, 2500};
    };

    b.host.SetFrameTimer(44, 200);
    ASSERT_TRUE(b.Run([&] { return b.port.ZM_GetFlow() == ZM_CHECK_OF_THE_LONG_STATUS; }, 60000));
    EXPECT_EQ(b.port.m_bPortTableBuilding, 1);
    b.host.calls.clear();
    b.port.COM_UpdatePortTables(0);
    EXPECT_TRUE(deferred());
    EXPECT_EQ(b.host.Calls("BeginBusyCursor"), 0); // no second build began

    // The refresh that ends the search ends the build; a cancel ends it too.
    ASSERT_TRUE(b.Run([&] { return b.port.m_bPortTableBuilding == 0; }, 60000));
    b.port.m_bPortTableBuilding = 1;
    b.port.COM_CancelSearch();
    EXPECT_EQ(b.port.m_bPortTableBuilding, 0);

    struct Row
    {
        int flow;
        BYTE initialising;
        bool waits;
    };
    for (const Row& r :
         {Row{ZM_START_INIT, 0, true}, Row{ZM_RESTART_SENSOR, 0, true}, Row{ZM_SET_TO_ANGLE, 0, true},
          Row{ZM_SET_TO_SPEED, 0, true}, Row{ZM_STOP_MEASURE, 1, true}, Row{ZM_STOP_MEASURE, 0, false},
          Row{ZM_START_MEASURE_SOSM, 0, false}, Row{ZM_TRIGGER_ACTIV, 0, false},
          Row{ZM_USERDATA_WRITE, 0, false}})
    {
        b.port.COM_CancelSearch();
        b.port.ZM_SetFlow(r.flow);
        b.port.m_bInitialising = r.initialising;
        b.host.calls.clear();
        b.port.COM_UpdatePortTables(0);
        EXPECT_EQ(deferred(), r.waits) << r.flow;
        EXPECT_EQ(b.port.m_bPortTableBuilding, r.waits ? 0 : 1) << r.flow;
    }
    b.port.m_bInitialising = 0;
    b.port.COM_CancelSearch();
}
