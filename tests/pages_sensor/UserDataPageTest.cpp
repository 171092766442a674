// The user-data page over the real protocol driver and the simulated sensor, on the virtual
// clock: the read block by block, the paced save, the faults of the replies and the writes, the
// hexadecimal cells and the character lines as a user edits them, the rows' stored view.

#include "ComPortTestSupport.h"
#include "DialogDriver.h"
#include "HexBytes.h"

#include "pages/sensor/CDlgUserData.h"
#include "platform/CStringTable.h"
#include "protocol/ZMFlow.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

namespace
{
// The driver's host as the frame is: the protocol's hand-overs go to the page.
class CUserDataBridge : public CRecordingHost, public IUserDataHost
{
public:
    explicit CUserDataBridge(CComPort& port) : m_port(port) {}
    CDlgUserData* page = nullptr;

    void OnUserDataBlock(const CString& chain) override
    {
        ++blockHandOvers;
        if (page)
            page->OnBlockReceived(chain);
    }
    void OnUserDataWriteReply(const CString& reply) override
    {
        if (page)
            page->OnWriteReply(reply);
    }
    int GetLanguageOffset() override { return language; }
    bool IsStartUpPending() override { return false; }
    void BeginBusyCursor() override { ++busy; }
    void EndBusyCursor() override { --busy; }
    void ShowMessage(const CString& text, UINT) override { messages.push_back(text.str()); }
    int GetUserDataRepresentationBits() override { return bits; }
    void SetUserDataRepresentationBits(int b) override { bits = b; }
    CComPort* Protocol() override { return &m_port; }

    int language = LANG_ENGLISH;
    int bits = 0;
    int busy = 0;
    int blockHandOvers = 0;

private:
    CComPort& m_port;
};

std::array<BYTE, 256> CountingUserData()
{
    std::array<BYTE, 256> data{};
    for (int i = 0; i < 256; ++i)
        data[static_cast<size_t>(i)] = static_cast<BYTE>(i);
    return data;
}

UserDataRow RowOf(const std::array<BYTE, 256>& data, int row)
{
    UserDataRow r{};
    std::copy_n(data.begin() + 32 * row, 32, r.begin());
    return r;
}

CString PageBlockReply(BYTE blockNr, const UserDataRow& data)
{
    std::vector<BYTE> payload{blockNr};
    payload.insert(payload.end(), data.begin(), data.end());
    return SensorReply('D', payload, 1);
}

class UserDataPageTest : public DialogDriver
{
protected:
    void Start(int bits = 0, const std::array<BYTE, 256>& userData = CountingUserData())
    {
        SensorSimIdentity id;
        id.userData = userData;
        bench = std::make_unique<CComPortBench>(id, false);
        bench->sim.SetRestartDelayMs(50);
        bridge = std::make_unique<CUserDataBridge>(bench->port);
        bridge->bits = bits;
        bench->port.m_pHost = bridge.get();
        page = std::make_unique<CDlgUserData>(bridge.get());
        bridge->page = page.get();
        ASSERT_TRUE(view.Create(226, nullptr));
        view.SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER);
        ASSERT_TRUE(page->Create(204, &view));
        page->SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER);
        page->SetTexts();
        view.ShowWindow(SW_SHOW);
        SetPage(page.get());
        Activate(view);
        bench->port.COM_ZMCOMConfgStartInit();
        ASSERT_TRUE(Run([&] { return Quiet(); }, 5000));
        bench->wire.writes.clear();
    }
    void TearDown() override
    {
        if (page)
            page->DestroyWindow();
        view.DestroyWindow();
    }
    bool Quiet() const { return bench->port.ZM_GetFlow() == ZM_STOP_MEASURE && !bench->port.m_bInitialising; }

    // The page's timers, the driver's and the sensor together, a millisecond at a time.
    bool Run(const std::function<bool()>& done, int ms)
    {
        for (int t = 0; t < ms; ++t)
        {
            if (done())
                return true;
            Step(1);
        }
        return done();
    }
    void Step(int ms)
    {
        for (int t = 0; t < ms; ++t)
        {
            Advance(1);
            bench->queue.AdvanceTime(bench->clock, 1);
            bench->sim.Poll();
            for (const CString& write : bench->sim.TakeOutput())
                bench->Deliver(write);
        }
    }
    // As Step, with the receive side held as on a machine too busy to run its thread: what the
    // sensor sends meanwhile waits, and reaches the driver as the hold ends.
    void StepHeld(int ms)
    {
        ASSERT_NE(bench->wire.port, nullptr);
        bench->wire.port->HoldReceive(true);
        CString waiting;
        for (int t = 0; t < ms; ++t)
        {
            Advance(1);
            bench->queue.AdvanceTime(bench->clock, 1);
            bench->sim.Poll();
            for (const CString& write : bench->sim.TakeOutput())
                waiting += write;
        }
        bench->Deliver(waiting);
        bench->wire.port->HoldReceive(false);
    }
    bool ReadAll()
    {
        page->ShowWindow(SW_SHOW);
        return Run([&] { return !page->m_bReading; }, 20000) && page->HasCompleteRead();
    }
    // The writes of a command so far, in order, as hex.
    std::vector<std::string> Writes(char cmd) const
    {
        std::vector<std::string> out;
        for (const CString& w : bench->wire.writes)
            if (w.GetLength() > 1 && w.GetAt(1) == cmd)
                out.push_back(ToHex(w));
        return out;
    }
    bool SaveEnabled() { return page->GetDlgItem(1362)->IsWindowEnabled(); }
    CEdit& Cell(int r, int c) { return page->m_editHex[r][c]; }
    // Empties a character line and types text into it, as a user does.
    void RetypeLine(int r, const QString& text)
    {
        QLineEdit* host = LineHost(Line(r));
        Line(r).SetFocus();
        host->selectAll();
        QTest::keyClick(host, Qt::Key_Backspace);
        Type(Line(r), text);
    }
    CEdit& Line(int r) { return page->m_editAscii[r]; }
    QLineEdit* LineHost(CEdit& e) { return qobject_cast<QLineEdit*>(e.Host()); }

    CDialog view{226};
    std::unique_ptr<CComPortBench> bench;
    std::unique_ptr<CUserDataBridge> bridge;
    std::unique_ptr<CDlgUserData> page;
};
} // namespace

TEST_F(UserDataPageTest, ReadAsksForEachBlockAfterThePreviousReplyThenSaveAndFlowFive)
{
    Start();
    bench->wire.toSim = false; // the test plays the sensor
    const auto data = CountingUserData();
    page->ShowWindow(SW_SHOW);
    for (int row = 0; row < 8; ++row)
    {
        CVarnholt_Send send;
        send.VarnSend_SetAddress(1, 0xFF);
        CString expected;
        send.VarnSend_ReadConfig(expected, static_cast<BYTE>(0x40 + row));
        ASSERT_EQ(Writes('D').size(), static_cast<size_t>(row + 1)) << "one request per reply, row " << row;
        EXPECT_EQ(Writes('D').back(), ToHex(expected));
        EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_USERDATA_READ);
        Step(100);
        // The reply comes in two pieces; the first does not move the read on.
        const CString reply = PageBlockReply(static_cast<BYTE>(0x40 + row), RowOf(data, row));
        bench->Deliver(reply.Left(20));
        EXPECT_EQ(Writes('D').size(), static_cast<size_t>(row + 1));
        bench->Deliver(reply.Mid(20));
    }
    EXPECT_EQ(Writes('D').size(), 8u);
    EXPECT_EQ(Writes('D').front(), "02 44 01 FF 01 40 85 98");
    EXPECT_EQ(Writes('D').back(), "02 44 01 FF 01 47 8C 9F");
    for (int row = 0; row < 8; ++row)
    {
        EXPECT_EQ(page->m_byData[static_cast<size_t>(row)], RowOf(data, row)) << row;
    }
    // A block holding 0x02 arrived doubled and is stored single.
    EXPECT_EQ(page->m_byData[0][2], 0x02);
    EXPECT_EQ(page->m_strHex[0][2], CString("02"));
    Step(999);
    EXPECT_FALSE(SaveEnabled());
    EXPECT_TRUE(page->m_bReading);
    Step(1);
    EXPECT_TRUE(SaveEnabled());
    EXPECT_FALSE(page->m_bReading);
    EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_EQ(bridge->busy, 0);
    EXPECT_TRUE(bridge->messages.empty());
}

TEST_F(UserDataPageTest, RepliesThatAreNotTheBlocksOwnAreNotStored)
{
    Start();
    bench->wire.toSim = false;
    const auto data = CountingUserData();
    page->ShowWindow(SW_SHOW);
    bench->Deliver(PageBlockReply(0x40, RowOf(data, 0)));
    ASSERT_EQ(page->m_iReadRow, 1);

    // An ACK ahead of the reply shifts nothing.
    bench->Deliver(SensorReply(0x06, {}, 1) + PageBlockReply(0x41, RowOf(data, 1)));
    EXPECT_EQ(page->m_byData[1], RowOf(data, 1));
    ASSERT_EQ(page->m_iReadRow, 2);

    // The reply of another block is not this one's data; the request goes out again after 500 ms.
    UserDataRow junk{};
    junk.fill(0xEE);
    bench->Deliver(PageBlockReply(0x43, junk));
    EXPECT_EQ(page->m_iReadRow, 2);
    EXPECT_NE(page->m_byData[2], junk);
    const size_t before = Writes('D').size();
    Step(499);
    EXPECT_EQ(Writes('D').size(), before);
    Step(1);
    EXPECT_EQ(Writes('D').size(), before + 1);
    EXPECT_EQ(Writes('D').back(), Writes('D')[2]);

    // A bad sum asks again at once.
    CString bad = PageBlockReply(0x42, junk);
    bad.SetAt(bad.GetLength() - 2, static_cast<char>(bad.GetAt(bad.GetLength() - 2) + 1));
    bench->Deliver(bad);
    EXPECT_EQ(Writes('D').size(), before + 2);
    EXPECT_NE(page->m_byData[2], junk);

    // A chain collapsing to 39 bytes stores nothing.
    const CString good = PageBlockReply(0x42, RowOf(data, 2));
    bench->Deliver(good.Left(good.GetLength() - 1));
    EXPECT_EQ(page->m_iReadRow, 2);
    bench->Deliver(good.Right(1));
    EXPECT_EQ(page->m_byData[2], RowOf(data, 2));
    EXPECT_EQ(page->m_iReadRow, 3);
}

TEST_F(UserDataPageTest, ABlockThatNeverComesEndsTheReadUnfinishedWithOneMessage)
{
    Start();
    ASSERT_TRUE(ReadAll());
    EXPECT_TRUE(SaveEnabled());
    bench->wire.writes.clear();
    // Every reply to block 0x43: the three before it pass, then the sensor keeps silent.
    page->ShowWindow(SW_HIDE);
    int seen = 0;
    page->ReadNextBlock();
    // The reply of 0x42 is on its way once it is asked for; every later one is lost.
    ASSERT_TRUE(Run([&] { return page->m_iReadRow == 2; }, 2000));
    bench->sim.DropNextReplies(100);
    EXPECT_TRUE(Run([&] { return !page->m_bReading; }, 5000)) << "ends within seconds";
    bench->sim.DropNextReplies(0);
    for (const std::string& w : Writes('D'))
        seen += w.find("01 43") != std::string::npos ? 1 : 0;
    EXPECT_EQ(seen, 1 + CDlgUserData::BLOCK_RETRIES);
    EXPECT_EQ(page->m_iReadRow, -1);
    EXPECT_FALSE(page->HasCompleteRead());
    EXPECT_FALSE(SaveEnabled());
    EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_EQ(bridge->busy, 0);
    ASSERT_EQ(bridge->messages.size(), 1u);
    EXPECT_EQ(bridge->messages[0], LangText(5975, LANG_ENGLISH).str());
    Step(3000);
    EXPECT_EQ(bridge->messages.size(), 1u);
}

// A read and a save while the receive side is held longer than their waits: the sensor's answers
// wait in the driver, they are not missing. The read asks for each block once and completes; the
// save counts every ACK and keeps the edit; neither tells the user the sensor did not answer.
TEST_F(UserDataPageTest, AHeldReceiveSideIsNoSilenceToTheReadOrTheSave)
{
    Start();
    page->ShowWindow(SW_SHOW);
    ASSERT_EQ(Writes('D').size(), 1u);
    StepHeld(1200); // the first block's reply held beyond its 500 ms
    ASSERT_TRUE(Run([&] { return !page->m_bReading; }, 20000));
    EXPECT_TRUE(page->HasCompleteRead());
    EXPECT_EQ(Writes('D').size(), 8u) << "a block was asked for again";
    EXPECT_TRUE(bridge->messages.empty());

    Activate(view);
    RetypeLine(1, "Hi");
    ASSERT_TRUE(page->m_bModified);
    Click(1362u);
    ASSERT_TRUE(Run([&] { return Writes('F').size() == 7u; }, 3000));
    StepHeld(1200); // the last write, 200 ms on, and its ACK held beyond the save's 400 ms
    ASSERT_EQ(Writes('F').size(), 8u);
    ASSERT_TRUE(Run([&] { return !page->m_bSaving; }, 3000));
    EXPECT_FALSE(page->m_bModified) << "the save was taken for failed";
    EXPECT_TRUE(bridge->messages.empty());
}

TEST_F(UserDataPageTest, SaveSendsTheUnlockFrameAndTheEightBlocksPacedAndANewReadReturnsThem)
{
    Start();
    ASSERT_TRUE(ReadAll());
    bench->wire.writes.clear();
    // Row 2 changes through its character line; row 0 keeps 00..1F.
    Activate(view);
    RetypeLine(1, "Hi");
    EXPECT_TRUE(page->m_bModified);
    Click(1362u);
    ASSERT_EQ(bench->wire.writes.size(), 1u);
    std::string zeros;
    for (int i = 0; i < 22; ++i)
        zeros += " 00";
    EXPECT_EQ(ToHex(bench->wire.writes[0]), "02 4B 01 FF 17 4C" + zeros + " AE F6");
    EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_USERDATA_WRITE);
    EXPECT_FALSE(page->IsWindowEnabled());
    Step(999);
    EXPECT_TRUE(Writes('F').empty());
    Step(1);
    ASSERT_EQ(Writes('F').size(), 1u);
    std::string block0;
    for (int i = 3; i < 32; ++i)
        block0 += CString::Formatted(" %02X", i).str();
    EXPECT_EQ(Writes('F')[0], "02 46 01 FF 21 40 00 01 02 02" + block0 + " 97 24");
    for (int i = 1; i < 8; ++i)
    {
        Step(199);
        EXPECT_EQ(Writes('F').size(), static_cast<size_t>(i));
        Step(1);
        ASSERT_EQ(Writes('F').size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(Writes('F').back().substr(15, 2), CString::Formatted("%02X", 0x40 + i).str());
    }
    Step(399);
    EXPECT_FALSE(page->IsWindowEnabled());
    EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_USERDATA_WRITE);
    Step(1);
    EXPECT_TRUE(page->IsWindowEnabled());
    EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_FALSE(page->m_bModified);
    EXPECT_TRUE(bridge->messages.empty());
    EXPECT_EQ(bench->wire.writes.size(), 9u);

    // The sensor holds the new bytes: a new read returns them.
    UserDataRow expected{};
    expected[0] = 'H';
    expected[1] = 'i';
    EXPECT_EQ(ToHex(bench->sim.Block(0x41)), ToHex(CString(expected.data(), 32)));
    page->m_byData[1].fill(0x77);
    page->ShowWindow(SW_HIDE);
    ASSERT_TRUE(ReadAll());
    EXPECT_EQ(page->m_byData[1], expected);
    EXPECT_EQ(page->m_byData[0], RowOf(CountingUserData(), 0));
}

TEST_F(UserDataPageTest, ARefusedOrFailedSaveKeepsTheEditsAndSaysSo)
{
    struct Case
    {
        const char* name;
        bool nack;
        bool failWrites;
        bool silent;
        bool loseOneAck; // the ACK of the third block write
    };
    for (const Case c :
         {Case{"NACK", true, false, false, false}, Case{"failed write", false, true, false, false},
          Case{"silent sensor", false, false, true, false},
          Case{"one block unanswered", false, false, false, true}})
    {
        Start();
        ASSERT_TRUE(ReadAll());
        Activate(view);
        RetypeLine(2, "x");
        ASSERT_TRUE(page->m_bModified);
        if (c.nack)
            bench->sim.SetForcedNack(SIM_NACK_READ_ONLY);
        bench->wire.failWrites = c.failWrites;
        bench->sim.SetSilent(c.silent);
        Click(1362u);
        if (c.loseOneAck)
        {
            Step(1000 + 200 + 100);
            bench->sim.DropNextReplies(1);
            Step(6 * 200 + 300);
        }
        else
            Step(1000 + 7 * 200 + 400);
        EXPECT_TRUE(page->m_bModified) << c.name;
        EXPECT_TRUE(page->IsWindowEnabled()) << c.name;
        EXPECT_EQ(bench->port.ZM_GetFlow(), ZM_STOP_MEASURE) << c.name;
        ASSERT_EQ(bridge->messages.size(), 1u) << c.name;
        EXPECT_EQ(bridge->messages[0], LangText(5976, LANG_ENGLISH).str());
        EXPECT_EQ(page->m_byData[2][0], 'x') << "the edit stays";
        EXPECT_EQ(bridge->busy, 0);
        TearDown();
        page.reset();
        bridge.reset();
        bench.reset();
    }
}

TEST_F(UserDataPageTest, SaveWritesNothingWithoutACompleteReadOfTheSensorNowConnected)
{
    Start();
    // No read yet.
    page->CreateEditor();
    Click(1362u);
    Step(3000);
    EXPECT_TRUE(Writes('K').empty()) << "before any read";

    ASSERT_TRUE(ReadAll());
    // Another sensor on the port, not read yet.
    bench->port.m_sSensorInfo.uStatorSerialNr += 1;
    page->OnBnClickedButtonSave();
    Step(3000);
    EXPECT_TRUE(Writes('K').empty()) << "another sensor";
    bench->port.m_sSensorInfo.uStatorSerialNr -= 1;

    // During a read.
    page->ReadNextBlock();
    Step(5);
    ASSERT_TRUE(page->m_bReading);
    page->OnBnClickedButtonSave();
    Step(3000);
    EXPECT_TRUE(Writes('K').empty()) << "during a read";
}

TEST_F(UserDataPageTest, ASaveThatWouldWriteRowsNotReadFromThisSensorSaysWhy)
{
    struct Case
    {
        const char* name;
        bool read;
        bool otherSensor;
    };
    for (const Case c :
         {Case{"before any read", false, false}, Case{"another sensor since the read", true, true}})
    {
        Start();
        page->CreateEditor();
        if (c.read)
        {
            ASSERT_TRUE(ReadAll());
        }
        if (c.otherSensor)
            bench->port.m_sSensorInfo.uRotorSerialNr += 1;
        // As the measurement page leaves it once a sensor is connected.
        page->GetDlgItem(1362)->EnableWindow(TRUE);
        Click(1362u);
        Step(3000);
        EXPECT_TRUE(Writes('K').empty()) << c.name;
        EXPECT_EQ(bridge->messages, std::vector<std::string>{LangText(5974, LANG_ENGLISH).str()}) << c.name;
        EXPECT_FALSE(LangText(5974, LANG_ENGLISH).IsEmpty());
        TearDown();
        page.reset();
        bridge.reset();
        bench.reset();
    }
}

TEST_F(UserDataPageTest, HexCellsAsTheUserTypes)
{
    Start(0xFF); // every row shows its cells
    ASSERT_TRUE(ReadAll());
    Activate(view);
    CEdit& cell = Cell(0, 5);
    QLineEdit* host = LineHost(cell);
    ASSERT_NE(host, nullptr);
    auto setPrevious = [&](const char* text)
    {
        page->m_bToggling = 1;
        cell.SetWindowText(text);
        page->m_bToggling = 0;
        page->m_strHex[0][5] = text;
        cell.SetFocus();
    };
    struct Case
    {
        const char* name;
        int caret;         // -1: everything selected
        const char* typed; // null: Backspace
        const char* shown;
        BYTE value;
    };
    const Case cases[] = {
        {"a digit before a full cell replaces the digit after it", 0, "7", "75", 0x75},
        {"a digit in the middle replaces the last", 1, "7", "a7", 0xA7},
        {"a third digit at the end is undone", 2, "7", "a5", 0xA5},
        {"no hexadecimal digit", -1, "g", "a5", 0xA5},
        {"an emptied cell is zero", -1, nullptr, "", 0x00},
        {"one digit", -1, "7", "7", 0x07},
        {"upper case arrives lower", -1, "B", "b", 0x0B},
    };
    for (const Case& c : cases)
    {
        setPrevious("a5");
        page->m_byData[0][5] = 0xA5;
        page->m_bModified = 0;
        if (c.caret < 0)
            host->selectAll();
        else
            host->setCursorPosition(c.caret);
        if (c.typed)
            QTest::keyClicks(host, c.typed);
        else
            QTest::keyClick(host, Qt::Key_Backspace);
        EXPECT_EQ(cell.GetWindowText(), CString(c.shown)) << c.name;
        EXPECT_EQ(page->m_byData[0][5], c.value) << c.name;
        EXPECT_EQ(page->m_bModified != 0, c.value != 0xA5) << c.name;
        EXPECT_TRUE(cell.IsWindowEnabled()) << c.name;
    }
    // The character text of the row follows the cells: 0x00 shows as a blank.
    setPrevious("41");
    host->selectAll();
    QTest::keyClick(host, Qt::Key_Backspace);
    std::string bytes;
    ASSERT_TRUE(Cp1252OfUtf8(page->m_strAscii[0], bytes));
    EXPECT_EQ(bytes[5], ' ');
}

// A cell reached with Tab or Shift+Tab holds its digits selected, as in a hex editor: what is
// typed replaces them, so a single digit is the low one.
TEST_F(UserDataPageTest, ACellReachedByTabTakesTypedDigitsInPlaceOfItsOwn)
{
    Start(0xFF);
    ASSERT_TRUE(ReadAll());
    Activate(view);
    struct Case
    {
        const char* name;
        int from;
        Qt::KeyboardModifiers mods;
        const char* typed;
        int to;
        const char* shown;
        BYTE value;
    };
    const Case cases[] = {
        {"Tab, one digit", 3, Qt::NoModifier, "3", 4, "3", 0x03},
        {"Tab, two digits", 9, Qt::NoModifier, "e0", 10, "e0", 0xE0},
        {"Shift+Tab, one digit", 21, Qt::ShiftModifier, "a", 20, "a", 0x0A},
    };
    for (const Case& c : cases)
    {
        Cell(0, c.from).SetFocus();
        PressKey(Qt::Key_Tab, c.mods);
        ASSERT_EQ(CWnd::GetFocus(), &Cell(0, c.to)) << c.name;
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        EXPECT_EQ(Cell(0, c.to).GetWindowText(), CString(c.shown)) << c.name;
        EXPECT_EQ(page->m_byData[0][c.to], c.value) << c.name;
    }
}

TEST_F(UserDataPageTest, UpperCaseDigitsThatCameWithoutAKeyReachTheSensorAsShown)
{
    Start(0xFF);
    ASSERT_TRUE(ReadAll());
    Activate(view);
    struct Case
    {
        const char* name;
        int col;
        std::function<void(QLineEdit*)> put;
        const char* shown;
        BYTE value;
    };
    const Case cases[] = {
        {"the context menu's paste", 3,
         [](QLineEdit* e)
         {
             QApplication::clipboard()->setText("A5");
             e->selectAll();
             e->paste();
         },
         "a5", 0xA5},
        {"a middle click's insert", 4,
         [](QLineEdit* e)
         {
             e->selectAll();
             e->insert("Fc");
         },
         "fc", 0xFC},
        {"one pasted digit before the cell's", 5,
         [](QLineEdit* e)
         {
             e->setCursorPosition(0);
             e->insert("D");
         },
         "d5", 0xD5},
    };
    for (const Case& c : cases)
    {
        CEdit& cell = Cell(0, c.col);
        cell.SetFocus();
        c.put(LineHost(cell));
        EXPECT_EQ(cell.GetWindowText(), CString(c.shown)) << c.name;
        EXPECT_EQ(page->m_byData[0][static_cast<size_t>(c.col)], c.value) << c.name;
    }
    Click(1362u);
    Step(1000 + 7 * 200 + 400);
    EXPECT_TRUE(bridge->messages.empty());
    const CString stored = bench->sim.Block(0x40);
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<BYTE>(stored.GetAt(c.col)), c.value) << c.name;
}

TEST_F(UserDataPageTest, WhatIsTypedWhileAReadRunsIsNotShownAsIfItWereKept)
{
    Start(0x01); // row 0 shows its cells, row 1 its character line
    ASSERT_TRUE(ReadAll());
    Activate(view);
    // A new read: the blocks are in, the read ends a second later.
    page->ReadNextBlock();
    ASSERT_TRUE(Run([&] { return page->m_iReadRow == -1; }, 2000));
    ASSERT_TRUE(page->m_bReading);
    Type(Cell(0, 3), "7");
    RetypeLine(1, "Hi");
    ASSERT_TRUE(Run([&] { return !page->m_bReading; }, 2000));
    // What the page shows is what it holds.
    EXPECT_EQ(Cell(0, 3).GetWindowText(), HexCellText(page->m_byData[0][3]));
    EXPECT_EQ(Line(1).GetWindowText(), UserDataRowText(page->m_byData[1]));

    // And Save writes it.
    Click(1362u);
    Step(1000 + 7 * 200 + 400);
    ASSERT_TRUE(bridge->messages.empty());
    std::string stored;
    ASSERT_TRUE(Cp1252OfUtf8(Line(1).GetWindowText(), stored));
    EXPECT_EQ(ToHex(bench->sim.Block(0x41)).substr(0, 5), ToHex(CString(stored.substr(0, 2).c_str())))
        << "the line shows \"" << Line(1).GetWindowText().str() << "\"";
    EXPECT_EQ(CString::Formatted("%02x", static_cast<BYTE>(bench->sim.Block(0x40).GetAt(3))),
              Cell(0, 3).GetWindowText());
}

TEST_F(UserDataPageTest, CharacterLinesOneBytePerCharacter)
{
    auto data = CountingUserData();
    std::fill_n(data.begin() + 96, 32, BYTE(0));
    data[96] = 0x41;
    data[98] = 0x01;
    Start(0, data);
    ASSERT_TRUE(ReadAll());
    Activate(view);
    // 41 00 01 shows "A", a blank and "¤".
    EXPECT_EQ(Line(3).GetWindowText(), CString("A \xC2\xA4") + CString(' ', 29));
    EXPECT_FALSE(page->m_bModified) << "a read is no edit";

    // Shortening the line clears the bytes behind it to 0.
    QLineEdit* host = LineHost(Line(3));
    Line(3).SetFocus();
    host->setCursorPosition(32);
    for (int i = 0; i < 29; ++i)
        QTest::keyClick(host, Qt::Key_Backspace);
    EXPECT_EQ(page->m_byData[3][0], 0x41);
    EXPECT_EQ(page->m_byData[3][1], 0x20) << "the blank of the zero byte is typed text now";
    EXPECT_EQ(page->m_byData[3][2], 0x20) << "\"¤\" turns into a blank";
    for (int i = 3; i < 32; ++i)
    {
        EXPECT_EQ(page->m_byData[3][static_cast<size_t>(i)], 0) << i;
        EXPECT_EQ(page->m_strHex[3][i], CString("00")) << i;
    }
    EXPECT_TRUE(page->m_bModified);

    // A 33rd character is refused; so is a character outside the code page.
    const UserDataRow full = page->m_byData[4];
    Type(Line(4), "q");
    EXPECT_EQ(Utf8CharCount(Line(4).GetWindowText()), 32);
    EXPECT_EQ(page->m_byData[4], full);
    RetypeLine(5, QString::fromUtf8("\xE2\x82\xAC"));
    EXPECT_EQ(page->m_byData[5][0], 0x80) << "the euro sign is cp1252's 0x80";
    Type(Line(5), QString::fromUtf8("\xCE\xA9"));
    EXPECT_EQ(Line(5).GetWindowText(), CString("\xE2\x82\xAC"));
    EXPECT_EQ(page->m_byData[5][1], 0);
}

TEST_F(UserDataPageTest, TypingIntoALineOfBlanksInsertsAsInAnyTextField)
{
    auto data = CountingUserData();
    std::fill_n(data.begin() + 6 * 32, 32, BYTE(0));
    Start(0, data);
    ASSERT_TRUE(ReadAll());
    Activate(view);
    QLineEdit* host = LineHost(Line(6));
    Line(6).SetFocus();
    host->setCursorPosition(0);
    QTest::keyClicks(host, "Hi");
    EXPECT_EQ(Line(6).GetWindowText(), CString("Hi") + CString(' ', 30));
    host->setCursorPosition(1);
    QTest::keyClicks(host, "e");
    EXPECT_EQ(Line(6).GetWindowText(), CString("Hei") + CString(' ', 29));
    EXPECT_EQ(host->cursorPosition(), 2) << "the caret stays behind what was typed";
    EXPECT_EQ(page->m_byData[6][0], 'H');
    EXPECT_EQ(page->m_byData[6][1], 'e');
    EXPECT_EQ(page->m_byData[6][2], 'i');
    EXPECT_TRUE(page->m_bModified);
    // Text up to the line's end leaves no blank to take: the character is refused.
    host->setCursorPosition(3);
    QTest::keyClicks(host, QString(29, 'x'));
    EXPECT_EQ(Line(6).GetWindowText(), CString("Hei") + CString('x', 29));
    host->setCursorPosition(0);
    QTest::keyClicks(host, "q");
    EXPECT_EQ(Line(6).GetWindowText(), CString("Hei") + CString('x', 29));
    EXPECT_EQ(page->m_byData[6][0], 'H');
}

TEST_F(UserDataPageTest, RowsShowTheirLinesUntilSwitchedAndKeepTheSwitchInTheNextRun)
{
    Start(0);
    ASSERT_TRUE(ReadAll());
    for (int r = 0; r < 8; ++r)
    {
        EXPECT_TRUE(Line(r).IsWindowVisible()) << r;
        EXPECT_FALSE(Cell(r, 0).IsWindowVisible()) << r;
        EXPECT_EQ(page->m_btnToggle[r].GetWindowText(), CString("-> HEX"));
    }
    Click(page->m_btnToggle[2]);
    EXPECT_TRUE(Cell(2, 31).IsWindowVisible());
    EXPECT_FALSE(Line(2).IsWindowVisible());
    EXPECT_EQ(Cell(2, 31).GetWindowText(), CString("5f"));
    EXPECT_EQ(page->m_btnToggle[2].GetWindowText(), CString("-> ASCII"));
    EXPECT_EQ(bridge->bits, 0x04);
    SaveWindowPng(page->Host(), "user-data-page");

    // The next program run: a new page with the stored bits.
    const int stored = bridge->bits;
    TearDown();
    page.reset();
    bridge.reset();
    bench.reset();
    Start(stored);
    ASSERT_TRUE(ReadAll());
    EXPECT_TRUE(Cell(2, 0).IsWindowVisible());
    EXPECT_FALSE(Line(2).IsWindowVisible());
    EXPECT_TRUE(Line(1).IsWindowVisible());
}

TEST_F(UserDataPageTest, NoReadStartsWhileTheProtocolIsBusy)
{
    Start();
    page->CreateEditor();
    struct Case
    {
        const char* name;
        int flow;
        BYTE initialising;
        bool closePort;
    };
    const Case cases[] = {
        {"an initialisation", ZM_STOP_MEASURE, 1, false},   {"the mode switch", ZM_SET_TO_SPEED, 1, false},
        {"a measurement", ZM_START_MEASURE_SOSM, 0, false}, {"a save", ZM_USERDATA_WRITE, 0, false},
        {"no open port", ZM_STOP_MEASURE, 0, true},
    };
    for (const Case& c : cases)
    {
        bench->port.ZM_SetFlow(c.flow);
        bench->port.m_bInitialising = c.initialising;
        if (c.closePort)
            bench->port.m_pPortMan->Close(false);
        page->ReadNextBlock();
        EXPECT_FALSE(page->StartReportRead()) << c.name;
        EXPECT_FALSE(page->m_bReading) << c.name;
        EXPECT_TRUE(Writes('D').empty()) << c.name;
        EXPECT_EQ(bench->port.ZM_GetFlow(), c.flow) << c.name;
    }
}
