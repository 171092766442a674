// The start-up search dialog, the connection page and the diagnostic page against a recording
// frame and protocol.

#include "ComPortTestSupport.h"
#include "FakePortHost.h"
#include "GuiFixture.h"
#include "HexBytes.h"

#include "platform/CStringTable.h"
#include "ports/PortOpenError.h"
#include "ui/CXListCtrl.h"

#include <algorithm>
#include <cerrno>

namespace
{
// The list's cell records, for reading a progress cell.
struct CListPeek : CXListCtrl
{
    // Naming Cell through the derived struct passes the access check even for a protected member.
    // The resulting pointer still belongs to CXListCtrl, so it works on any such list and no
    // CListPeek object is ever made. The returned record is the list's own, so later progress
    // shows through the same pointer.
    static XListCellData* CellOf(const CXListCtrl& list, int row, int col)
    {
        return (list.*(&CListPeek::Cell))(row, col);
    }
};

// Overwrites only the fields named here. iOpenErrno is not among them, so a test that needs a
// refused port sets it separately. The range code used here appears in the port list as "10000
// cN·m".
void SetRecord(ComPortRecord& rec, const char* name, int state, int baud = 115200, DWORD serial = 210417)
{
    rec.strDspName = name;
    rec.iState = state;
    rec.iBaudrate = baud;
    rec.sSensorInfo.uStatorSerialNr = serial;
    rec.sSensorInfo.ucStatorType = 7;
    rec.sSensorInfo.ucStatorRev = 6;
    rec.sSensorInfo.uRangeCode = 0x4100;
}

class SensorPortPagesTest : public GuiFixture
{
protected:
    // Host and pages point at each other: the pages take the host's address when they are
    // constructed, and the host gets theirs here. The host is declared first, so it is built
    // before the pages and outlives them.
    SensorPortPagesTest()
    {
        XListRegisterMessages();
        host.startUp = &startUp;
        host.connection = &connection;
        host.diagnostic = &diagnostic;
        // The view is created without WS_VISIBLE and stays hidden until a test shows it.
        view.Create("", "", WS_POPUP, CRect(0, 0, 800, 600), nullptr, 0);
    }

    // Not part of the constructor, because some tests need no windows or build a dialog of their
    // own. The start-up dialog gets no parent, while the other two pages are children of the view.
    void CreatePages()
    {
        ASSERT_TRUE(startUp.Create(198, nullptr));
        ASSERT_TRUE(connection.Create(133, &view));
        ASSERT_TRUE(diagnostic.Create(139, &view));
    }

    CString Cell(int row, int col) { return connection.m_listPorts.GetItemText(row, col); }

    CFakePortHost host;
    CWnd view;
    CDlgStartUp startUp{&host};
    CDlgSensorConnection connection{&host};
    CDlgDiagnostic diagnostic{&host};
};

// ---- start-up dialog ----

TEST_F(SensorPortPagesTest, StartUpCaptionAndTheUsbLabelOfEachLanguage)
{
    EXPECT_EQ(CDlgStartUp::Caption(), CString("TORMEDA Varnholt") + CString(' ', 31) + "Version 2.19");
    struct Case
    {
        int language;
        bool label1297, label1298;
        const char* text;
    };
    // Offsets 0 and 1000 share label 1297 with different texts, while 2000 uses the separate
    // control 1298. Exactly one of the two may be visible.
    const Case cases[] = {
        {0, true, false, "Nur USB"}, {1000, true, false, "USB Only"}, {2000, false, true, "Seulement USB"}};
    for (const Case& c : cases)
    {
        // A host of its own for each language keeps the recorded calls apart, so the timer found
        // below was set by this dialog.
        CFakePortHost h;
        h.language = c.language;
        CDlgStartUp dlg(&h);
        ASSERT_TRUE(dlg.Create(198, nullptr));
        EXPECT_EQ(dlg.GetWindowText(), CDlgStartUp::Caption());
        // The dialog must be shown before the labels are checked, since a control in a hidden
        // window does not count as visible.
        dlg.ShowWindow(SW_SHOW);
        EXPECT_EQ(dlg.GetDlgItem(1297)->IsWindowVisible() != 0, c.label1297) << c.language;
        EXPECT_EQ(dlg.GetDlgItem(1298)->IsWindowVisible() != 0, c.label1298) << c.language;
        EXPECT_EQ(dlg.GetDlgItem(c.label1297 ? 1297 : 1298)->GetWindowText(), CString(c.text));
        // Showing the dialog starts one search.
        EXPECT_TRUE(h.Called("SetFrameTimer(44,200)"));
        dlg.DestroyWindow();
    }
}

TEST_F(SensorPortPagesTest, SearchProgressOverOneTwoAndManyPorts)
{
    CreatePages();
    startUp.ShowWindow(SW_SHOW);
    startUp.ProgressBegin(1);
    std::vector<int> pos;
    for (int i = 0; i < 3; ++i)
    {
        startUp.ProgressStep(0);
        pos.push_back(startUp.m_progress.GetPos());
    }
    // With a single port there are no finished ports to count, so each sub-step moves the bar by
    // 3. Finishing that port then sets it to 100.
    EXPECT_EQ(pos, (std::vector<int>{3, 6, 9}));
    startUp.ProgressPortDone(0);
    EXPECT_EQ(startUp.m_progress.GetPos(), 100);

    startUp.ProgressBegin(4);
    // With several ports the sub-steps leave the bar alone; only finished ports move it.
    for (int i = 0; i < 5; ++i)
        startUp.ProgressStep(0);
    EXPECT_EQ(startUp.m_progress.GetPos(), 0);
    startUp.ProgressPortDone(4); // nothing passed yet: the bar stays
    EXPECT_EQ(startUp.m_progress.GetPos(), 0);
    // The argument is the number of ports still to go: 3 left of 4 means one is done, which gives
    // 25.
    startUp.ProgressPortDone(3);
    EXPECT_EQ(startUp.m_progress.GetPos(), 25);
    startUp.ProgressPortDone(0);
    EXPECT_EQ(startUp.m_progress.GetPos(), 100);

    startUp.ProgressBegin(3);
    pos.clear();
    for (int k : {2, 1, 0})
    {
        startUp.ProgressPortDone(k);
        pos.push_back(startUp.m_progress.GetPos());
    }
    // The share of one port is rounded down before it is multiplied: 100 / 3 is 33, so three ports
    // end at 99 and not at 100.
    EXPECT_EQ(pos, (std::vector<int>{33, 66, 99}));
    EXPECT_TRUE(startUp.m_progress.IsWindowVisible());
    startUp.ProgressEnd();
    EXPECT_FALSE(startUp.m_progress.IsWindowVisible());
}

TEST_F(SensorPortPagesTest, RowProgressFollowsTheSubStepsUntilTheCellIsFull)
{
    CreatePages();
    SetRecord(host.current->at(0), "COM1", PORT_REC_AVAILABLE);
    SetRecord(host.current->at(1), "COM2", PORT_REC_AVAILABLE);
    connection.FillPortList(1);
    ASSERT_EQ(connection.m_listPorts.GetItemCount(), 2);
    // Row mode has to be chosen before the search begins; the progress then goes to a cell of the
    // port list.
    startUp.SetRowProgress(1);
    startUp.ProgressBegin(2);
    // One port left of two puts the progress in row 1, in the status column 5.
    startUp.ProgressPortDone(1);
    const XListCellData* cell = CListPeek::CellOf(connection.m_listPorts, 1, 5);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->bShowProgress);
    for (int i = 0; i < 3; ++i)
        startUp.ProgressStep(0);
    // The figures fit n * 100 / 29 rounded down: 3 steps give 10 and 28 steps give 96. Step 29
    // would give 100, which is left out.
    EXPECT_EQ(cell->nProgressPercent, 10);
    // Starting at 3 continues the count, so this loop adds 25 steps to reach 28.
    for (int i = 3; i < 28; ++i)
        startUp.ProgressStep(0);
    EXPECT_EQ(cell->nProgressPercent, 96);
    startUp.ProgressStep(0); // the 29th: 100 is never written by a sub-step
    EXPECT_EQ(cell->nProgressPercent, 96);
    startUp.ProgressEnd();
    EXPECT_FALSE(cell->bShowProgress);
    // The end of the search also leaves row mode, so the next search has to ask for it again.
    EXPECT_EQ(startUp.m_bRowProgress, 0);
}

TEST_F(SensorPortPagesTest, EscapeKeepsTheDialogExitAndCloseEndTheProgramEnterStartsNoSecondSearch)
{
    CreatePages();
    startUp.ShowWindow(SW_SHOW);
    // The dialog needs to be the active window for the simulated keys to reach it.
    Activate(startUp);
    startUp.ProgressBegin(2);
    // A dialog normally closes on Escape. Here it must neither hide nor ask the frame to close.
    PressKey(Qt::Key_Escape);
    Flush();
    EXPECT_TRUE(startUp.IsWindowVisible());
    EXPECT_FALSE(host.Called("PostCloseToFrame"));
    PressKey(Qt::Key_Return);
    Flush();
    // With the focus off the focus holder Enter goes to the hidden default button, which stays
    // disabled while hidden.
    startUp.m_chkUsbOnly.SetFocus();
    PressKey(Qt::Key_Return);
    Flush();
    EXPECT_FALSE(startUp.m_btnSearchAgain.IsWindowEnabled());
    // This is the call that the "Search again" button makes, so its absence proves that Enter did
    // not press the button.
    EXPECT_FALSE(host.Called("BuildPortTable(0)"));
    EXPECT_FALSE(host.Called("PostCloseToFrame"));

    // The count is compared instead of mere presence, so that each way out is shown to post
    // exactly one request: 1 after the button, 2 after the close message.
    startUp.OnBnClickedButtonExit();
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "PostCloseToFrame"), 1);
    startUp.SendMessage(WM_CLOSE);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "PostCloseToFrame"), 2);
}

TEST_F(SensorPortPagesTest, ACloseTheFrameRefusesLeavesTheDialogShownForTheSearchsResult)
{
    CreatePages();
    startUp.ShowWindow(SW_SHOW);
    Activate(startUp);
    startUp.ProgressBegin(1);
    // The close box during the search: the frame is told and, initialising, ignores it.
    startUp.SendMessage(WM_CLOSE);
    Flush();
    // The fake host only records the request and closes nothing, which stands for a frame that
    // ignores it. The dialog must not hide on its own account, or the result reported next would
    // have no window to appear in.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "PostCloseToFrame"), 1);
    EXPECT_TRUE(startUp.IsWindowVisible()) << "the program's only window stays";
    startUp.ShowSensorNotFound();
    EXPECT_TRUE(startUp.IsWindowVisible());
    EXPECT_TRUE(startUp.m_btnSearchAgain.IsWindowVisible());
}

TEST_F(SensorPortPagesTest, NotFoundOffersSearchAgainWhichSearchesAtOnce)
{
    CreatePages();
    startUp.ShowWindow(SW_SHOW);
    startUp.ProgressBegin(1);
    startUp.ShowSummary("1:0:1:0");
    startUp.ShowSensorNotFound();
    EXPECT_FALSE(startUp.m_progress.IsWindowVisible());
    // The status line is compared with the string table at offset 1000, the language in which this
    // fixture's host runs. Text 5303 belongs to the failed search, 5302 to the running one.
    EXPECT_EQ(startUp.GetDlgItem(1254)->GetWindowText(), LangText(5303, 1000));
    EXPECT_TRUE(startUp.m_btnSearchAgain.IsWindowVisible());
    EXPECT_TRUE(startUp.m_btnSearchAgain.IsWindowEnabled());
    EXPECT_EQ(startUp.m_btnSearchAgain.GetWindowText(), CString("Search again"));
    EXPECT_EQ(startUp.GetDlgItem(1294)->GetWindowText(), CString("1:0:1:0"));
    EXPECT_TRUE(startUp.GetDlgItem(1294)->IsWindowVisible());
    SaveWindowPng(startUp.Host(), "startup-not-found");

    // The handler is called directly and builds the port table within the call, whereas the first
    // show only sets a frame timer.
    startUp.OnBnClickedButtonSearchAgain();
    EXPECT_TRUE(host.Called("BuildPortTable(0)"));
    EXPECT_FALSE(startUp.m_btnSearchAgain.IsWindowVisible());
    // Hiding alone would not do: Enter goes to the default button even when it is hidden, so it
    // has to be disabled as well.
    EXPECT_FALSE(startUp.m_btnSearchAgain.IsWindowEnabled());
    EXPECT_EQ(startUp.GetDlgItem(1254)->GetWindowText(), LangText(5302, 1000));
}

TEST_F(SensorPortPagesTest, UsbOnlyMidSearchCancelsTheSearchAndStartsAnewOtherwiseOnlyTheFlag)
{
    CreatePages();
    startUp.ShowWindow(SW_SHOW);
    // Showing the dialog has already recorded its timer. Without the clear, the check for an empty
    // list below would fail.
    host.calls.clear();
    // SetCheck only changes the box, so the click handler is called by hand after it.
    startUp.m_chkUsbOnly.SetCheck(1);
    startUp.OnBnClickedCheckUsbOnly();
    EXPECT_EQ(startUp.m_bSearchForOnlyUSBPorts, 1);
    EXPECT_TRUE(host.calls.empty());

    // From here on a search counts as running, and the same click now does more than store the
    // flag.
    startUp.ProgressBegin(3);
    SaveWindowPng(startUp.Host(), "startup-searching");
    startUp.m_chkUsbOnly.SetCheck(0);
    startUp.OnBnClickedCheckUsbOnly();
    EXPECT_EQ(startUp.m_bSearchForOnlyUSBPorts, 0);
    // The old search ends through the protocol; no other frame timer is touched.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"CancelSearch", "SetFrameTimer(44,200)"}));
}

TEST_F(SensorPortPagesTest, PermissionRefusalIsExplainedOnceWhenNoSensorWasFound)
{
    CreatePages();
    SetRecord(host.current->at(0), "COM1   ttyS0", PORT_REC_NOT_AVAILABLE);
    host.current->at(0).iOpenErrno = EACCES;
    SetRecord(host.current->at(1), "COM2   ttyS1", PORT_REC_NOT_AVAILABLE);
    host.current->at(1).iOpenErrno = EACCES;
    startUp.ShowSensorNotFound();
    // Two ports were refused, yet there is one message, and it names the first of them.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], PortOpenFailureText(EACCES, "COM1   ttyS0", 1000));
}

// ---- baud-rate vocabulary ----

TEST_F(SensorPortPagesTest, BaudrateConversionsBothWaysAndTheirFallbacks)
{
    struct Row
    {
        int rate;
        const char* label;
        int code;
        int index;
    };
    // The code and the array index are separate numberings: 9600 has code 4 but index 3. The label
    // of 9600 is padded with underscores to the six characters of the others, so the plain text
    // "9600" is not a valid label.
    const Row rows[] = {{115200, "115,2k", 9, 0},
                        {230400, "230,4k", 16, 1},
                        {921600, "921,6k", 18, 2},
                        {9600, "__9,6k", 4, 3}};
    for (const Row& r : rows)
    {
        EXPECT_EQ(CDlgSensorConnection::BaudrateLabel(r.rate), CString(r.label));
        EXPECT_EQ(connection.BaudrateLutCode(r.label), r.code);
        EXPECT_EQ(connection.BaudrateLutValue(r.code), r.rate);
        EXPECT_EQ(connection.BaudrateArrayIndex(r.rate), r.index);
        EXPECT_EQ(connection.BaudrateArrayValue(r.index), r.rate);
        EXPECT_EQ(connection.BaudrateOfLabel(r.label), r.rate);
    }
    // Valid conversions report nothing, so the messages compared below come from the fallbacks
    // alone.
    EXPECT_TRUE(host.messages.empty());

    // Unknown input falls back instead of failing. A wrong label gives code 9 and a wrong code
    // gives 115200, which belong together in the table. A wrong rate gives index 0, again the
    // place of 115200, but a wrong index gives the rate 0.
    EXPECT_EQ(CDlgSensorConnection::BaudrateLabel(57600), CString("unknown(error)"));
    EXPECT_EQ(connection.BaudrateLutCode("9600"), 9);
    EXPECT_EQ(connection.BaudrateLutValue(5), 115200);
    EXPECT_EQ(connection.BaudrateArrayValue(4), 0);
    EXPECT_EQ(connection.BaudrateArrayIndex(57600), 0);
    // Four messages for five calls, in the order of the calls: BaudrateLabel is called without an
    // object and reports nothing.
    const std::vector<CString> expected = {
        "Fehler 321KLM4354\n\n9600",
        "The code LUT 5 of the baud rate is incorrect.\nThe default value 115200 is applied.",
        "int CDlgSensorConnection::BaudrateArrayValue( int )Error: iBaudIndex = 4",
        "int CDlgSensorConnection::BaudrateArrayIndex( int )Error: Baudrate = 57600"};
    EXPECT_EQ(host.messages, expected);
}

// ---- connection page ----

TEST_F(SensorPortPagesTest, FillPortListShowsEachRecordByItsState)
{
    CreatePages();
    ComPortTable& t = *host.current;
    SetRecord(t[0], "COM1   Varnholt USB", PORT_REC_AVAILABLE, 9600);
    SetRecord(t[1], "COM2   ttyS1", PORT_REC_WRONG_DEVICE);
    SetRecord(t[2], "COM3   ttyS2", 0);
    SetRecord(t[3], "COM4   ttyS3", PORT_REC_ACTIVE);
    SetRecord(t[4], "COM4   ttyS3", PORT_REC_AVAILABLE); // the same port text again
    SetRecord(t[5], "COM5   ttyS4", PORT_REC_NOT_AVAILABLE);
    connection.FillPortList(0);
    // Six records give five rows, because the second "COM4   ttyS3" is dropped. The first one
    // wins, so row 3 shows "active", and COM5 moves up to row 4.
    ASSERT_EQ(connection.m_listPorts.GetItemCount(), 5);

    // The list puts the text after the port name in brackets, so a cell is not equal to the name
    // in its record.
    EXPECT_EQ(Cell(0, 0), CString("COM1   [Varnholt USB]"));
    // The record says 9600, but that rate is not among the three offered for this row, and the
    // cell shows 115,2k.
    EXPECT_EQ(Cell(0, 1), CString("115,2k"));
    EXPECT_EQ(connection.m_saBaudrates[0], (std::vector<CString>{"115,2k", "230,4k", "921,6k"}));
    EXPECT_EQ(Cell(0, 2), CString("210417"));
    EXPECT_EQ(Cell(0, 3), CString("10000 cN·m"));
    EXPECT_EQ(Cell(0, 4).Find("(Rev.: 6)") > 0, true);
    EXPECT_EQ(Cell(0, 5), CString("available"));
    EXPECT_EQ(Cell(1, 2), CString("n.a."));
    EXPECT_EQ(Cell(1, 3), CString("n.a."));
    EXPECT_EQ(Cell(1, 5), CString("not supported"));
    // State 0 matches none of the named states used above and is shown as an error text instead of
    // being skipped.
    EXPECT_EQ(Cell(2, 5), CString("ERROR DSC2636"));
    EXPECT_EQ(Cell(2, 4), CString("n.a."));
    EXPECT_EQ(Cell(3, 5), CString("active"));
    EXPECT_EQ(Cell(4, 0), CString("COM5   [ttyS4]"));
    EXPECT_EQ(Cell(4, 5), CString("not available"));

    // In mode 1 the status is a placeholder in every row, whatever state the record holds.
    connection.FillPortList(1);
    EXPECT_TRUE(host.Called("CopyPrevPortValue"));
    for (int row = 0; row < connection.m_listPorts.GetItemCount(); ++row)
        EXPECT_EQ(Cell(row, 5), CString(" . . . ")) << row;

    // Nothing is listed while the start-up dialog shows.
    startUp.ShowWindow(SW_SHOW);
    connection.FillPortList(0);
    EXPECT_EQ(connection.m_listPorts.GetItemCount(), 0);
}

TEST_F(SensorPortPagesTest, ConnectPortConnectsDisconnectsAndRefusesABusyPort)
{
    CreatePages();
    ComPortTable& t = *host.current;
    SetRecord(t[0], "COM1   ttyS0", PORT_REC_AVAILABLE);
    SetRecord(t[1], "COM2   ttyS1", PORT_REC_NOT_AVAILABLE);
    t[1].iOpenErrno = EBUSY;
    SetRecord(t[2], "COM3   ttyS2", PORT_REC_NOT_AVAILABLE);
    t[2].iOpenErrno = EACCES;
    connection.FillPortList(0);

    // The protocol and the port manager take the port by its record's own text.
    const std::string name = "COM1   ttyS0";
    connection.ConnectPort(0, 0);
    // The state is recorded before the port is activated, and both calls carry the name without
    // the brackets the list shows.
    EXPECT_EQ(host.ProtocolCalls(), (std::vector<std::string>{"SetPortListState(" + name + ",1)",
                                                              "ActivateComPort(" + name + ",0,5)"}));
    EXPECT_EQ(host.currentName.str(), name);
    EXPECT_EQ(startUp.m_bRowProgress, 0);

    host.calls.clear();
    // The fake protocol does not update the list, so the test writes the new status itself. The
    // same call on the same row now disconnects.
    connection.m_listPorts.SetItemText(0, 5, "active");
    host.offlineStatus = "OffLine";
    connection.ConnectPort(0, 0);
    // The port is closed first, and its state is reset to 0 after that.
    EXPECT_EQ(host.ProtocolCalls(),
              (std::vector<std::string>{"ClosePort", "SetPortListState(" + name + ",0)"}));
    // The chosen port takes the offline status, never a port name.
    EXPECT_EQ(host.currentName, CString("OffLine"));
    EXPECT_TRUE(host.Called("FillInformation"));
    EXPECT_TRUE(host.Called("ResetToDisconnected"));

    host.calls.clear();
    connection.ConnectPort(1, 0);
    EXPECT_TRUE(host.ProtocolCalls().empty());
    ASSERT_EQ(host.messages.size(), 1u);
    // The busy message quotes the bracketed text of the list, while the permission message below
    // uses the name from the record.
    EXPECT_EQ(host.messages[0],
              CString("The COM interface \"COM2   [ttyS1]\" is busy. Can not activate it."));
    connection.ConnectPort(2, 0);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1], PortOpenFailureText(EACCES, "COM3   ttyS2", 1000));

    // While an initialisation runs or a baud-rate wait is pending nothing reaches the protocol.
    connection.m_listPorts.SetItemText(0, 5, "available");
    host.flow = ZM_START_INIT;
    connection.ConnectPort(0, 1);
    // The flow is set back so that the pending baud-rate wait is the only thing left to block the
    // second call.
    host.flow = ZM_STOP_MEASURE;
    connection.m_bWaitBaudrate = 1;
    connection.ConnectPort(0, 0);
    // The calls were last cleared before the busy port was tried, so this covers both refused
    // ports and both blocked attempts.
    EXPECT_TRUE(host.ProtocolCalls().empty());
}

TEST_F(SensorPortPagesTest, BaudRateComboRefusesAnUnsupportedRateAndWaitsForAChangeOnTheActiveRow)
{
    CreatePages();
    SetRecord(host.current->at(0), "COM1   ttyS0", PORT_REC_ACTIVE);
    host.sensor.ucStatorType = 7;
    connection.FillPortList(0);

    // Text and item data are set by hand to leave the cell as a finished choice in its combo box
    // would; the handler is then called directly.
    connection.m_listPorts.SetItemText(0, 1, "921,6k");
    connection.m_listPorts.SetItemData(0, 1, 1);
    connection.OnComboSelection(0, 1);
    // The refusal does not appear inside the handler. It comes only after time has advanced and
    // the pending messages have run.
    EXPECT_TRUE(host.messages.empty());
    Advance(100);
    Flush();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0],
              CString("The selected baud rate ( 921600 ) is not compatible with this sensor."));
    // A refused rate is taken back in the cell, so the list does not show a rate that was never
    // applied.
    EXPECT_EQ(Cell(0, 1), CString("115,2k"));
    EXPECT_TRUE(host.ProtocolCalls().empty());
    EXPECT_FALSE(host.Called("BeginBusyCursor"));

    // Active row and port status together make row 0 the connected port, the case in which a
    // change has to wait.
    host.activeRow = 0;
    host.portStatus = "COM1   ttyS0";
    connection.m_listPorts.SetItemText(0, 1, "230,4k");
    connection.OnComboSelection(0, 1);
    Flush();
    EXPECT_EQ(connection.m_bWaitBaudrate, 1);
    EXPECT_EQ(connection.m_iWaitRow, 0);
    // The handler only sets the wait flag, the row and a frame timer. The protocol stays untouched
    // until someone acts on that timer.
    EXPECT_TRUE(host.Called("SetFrameTimer(54,100)"));
    EXPECT_EQ(host.selectedName, CString("COM1   ttyS0"));
    EXPECT_TRUE(host.ProtocolCalls().empty());
    // The waiting row leads back to its cell text and from there to the code: "230,4k" gives 16.
    // The choice is thus kept in the list itself, and the cell must not change while the wait
    // lasts.
    EXPECT_EQ(connection.BaudrateLutCode(connection.GetPortListText(connection.GetBaudrateWaitRow(), 1)), 16);
    connection.ClearWaitBaudrate();
    EXPECT_EQ(connection.m_bWaitBaudrate, 0);
}

TEST_F(SensorPortPagesTest, LayoutAt800By600)
{
    CreatePages();
    CRect client;
    // The expected numbers hold only for this client size, so it is checked before the layout is.
    view.GetClientRect(&client);
    ASSERT_EQ(client.Width(), 800);
    ASSERT_EQ(client.Height(), 600);
    connection.LayoutControls();
    std::vector<int> widths;
    for (int col = 0; col < 6; ++col)
        widths.push_back(connection.m_listPorts.GetColumnWidth(col));
    EXPECT_EQ(widths, (std::vector<int>{209, 83, 83, 104, 125, 83}));
    CRect button;
    connection.m_btnUpdate.GetWindowRect(&button);
    // The button's position is taken relative to the view: its top at 555 lies 45 above the lower
    // edge of 600.
    view.ScreenToClient(&button);
    EXPECT_EQ(button.top, 555);
    EXPECT_EQ(button.left, 20);

    SetRecord(host.current->at(0), "COM1   ttyS0", PORT_REC_ACTIVE);
    connection.FillPortList(0);
    connection.SetTexts();
    connection.ShowWindow(SW_SHOW);
    // The page is a child of the hidden view, so showing the page alone would not make it visible.
    view.ShowWindow(SW_SHOW);
    SaveWindowPng(view.Host(), "connection-page-active-row");
}

// ---- diagnostic page ----

TEST_F(SensorPortPagesTest, RemoveNonPortEntriesKeepsOnlyComPorts)
{
    CreatePages();
    IPortComboBox& combo = diagnostic.PortCombo();
    // Sorted: the two non-port entries come first, one after the other.
    for (const char* s : {"USB Serial [COM12]", "Bluetooth", "Modem", "Simulated sensor [COM7]", "x [com5]"})
        combo.AddString(s);
    ASSERT_EQ(combo.GetCount(), 5);
    // Three of five entries go. Two of them are neighbours, so a loop that moved on after each
    // removal would miss "Modem". "x [com5]" goes as well, because the match is case-sensitive.
    diagnostic.RemoveNonPortEntries();
    ASSERT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.GetLBText(0), CString("Simulated sensor [COM7]"));
    EXPECT_EQ(combo.GetLBText(1), CString("USB Serial [COM12]"));
}

// The host the protocol reports to: keeps what the send/receive window would show.
class CTraceHost : public CRecordingHost
{
public:
    void AppendTraceLine(const CString& line) override { lines.push_back(line); }
    std::vector<CString> lines;
};

TEST_F(SensorPortPagesTest, DiagnosticButtonsSendTheirFramesAndTheLongStatusIsShown)
{
    CreatePages();
    CComPortBench bench({}, false);
    ASSERT_TRUE(bench.opened);
    CTraceHost trace;
    // A real protocol object is used here instead of the recording one. It reports to the trace
    // host, and the page reaches it through the fake host's protocol pointer.
    bench.port.m_pHost = &trace;
    host.protocol = &bench.port;

    diagnostic.OnBnClickedButtonReadStatusLong();
    ASSERT_EQ(bench.wire.HexWrites().size(), 1u);
    EXPECT_EQ(bench.wire.HexWrites()[0], "02 42 01 FF 00 42 0A");
    // The long status waits for an answer, so the flow leaves the stopped state at once and must
    // return to it within the time limit of the run below.
    EXPECT_EQ(bench.port.ZM_GetFlow(), ZM_DIAGNOSTIC_STATUS_LONG);
    ASSERT_TRUE(bench.Run([&] { return bench.port.ZM_GetFlow() == ZM_STOP_MEASURE; }, 2000));
    EXPECT_FALSE(trace.lines.empty());

    struct Case
    {
        void (CDlgDiagnostic::*press)();
        const char* frame;
    };
    const Case cases[] = {{&CDlgDiagnostic::OnBnClickedButtonAck, "02 06 01 FF 00 06 19"},
                          {&CDlgDiagnostic::OnBnClickedButtonNack, "02 15 01 FF 00 15 55"},
                          {&CDlgDiagnostic::OnBnClickedButtonRestartSensor, "02 4B 01 FF 00 4B 2E"}};
    for (const Case& c : cases)
    {
        // Clearing the record first lets each press be checked for exactly one frame.
        bench.wire.writes.clear();
        (diagnostic.*c.press)();
        ASSERT_EQ(bench.wire.HexWrites().size(), 1u) << c.frame;
        EXPECT_EQ(bench.wire.HexWrites()[0], c.frame);
        // These three commands expect no answer that the flow would have to wait for, so it stays
        // stopped.
        EXPECT_EQ(bench.port.ZM_GetFlow(), ZM_STOP_MEASURE) << c.frame;
    }
}
} // namespace

// A device change ends the filter on previously available ports: the mode and the box the user
// sees go back together, so that a tick shown always means the filter is on.
TEST_F(SensorPortPagesTest, ADeviceChangeClearsTheOnlyPreviousPortsFilterAndItsBox)
{
    CreatePages();
    struct Case
    {
        bool ticked;
        // A ticked box means mode 2, and the reset takes that to 1. An unticked box means mode 0,
        // which the reset leaves alone.
        int modeAfter;
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases)
    {
        connection.m_chkOnlyPrevious.SetCheck(c.ticked ? 1 : 0);
        // In the second pass this also brings the mode from the 1 left by the first pass back to
        // 0.
        connection.OnBnClickedCheckOnlyPrevious();
        ASSERT_EQ(connection.m_iListMode, c.ticked ? 2 : 0);
        connection.ResetPreviousPortsFilter();
        EXPECT_EQ(connection.m_iListMode, c.modeAfter) << "ticked " << c.ticked;
        EXPECT_EQ(connection.m_chkOnlyPrevious.GetCheck(), 0) << "ticked " << c.ticked;
    }
}
