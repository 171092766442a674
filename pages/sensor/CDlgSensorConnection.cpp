/*
 * Lists the serial ports from the host's port table and lets the user connect, disconnect or
 * change a sensor's baud rate. FillPortList turns the table's records into rows, and ConnectPort
 * later reads the state text of a row back to decide what a double-click or a new rate means. Work
 * that must wait for a port is split over several calls: this page keeps flags and row numbers,
 * and the host's frame timers pace the steps. A search starts in OnBnClickedButtonUpdate and ends
 * in OnSearchFinished, which releases the buttons again. The list mode shared by both is 0 for all
 * ports, 2 for the previous ports, and 1 for one full search that then returns to 2.
 */
#include "CDlgSensorConnection.h"

#include "CDlgDiagnostic.h"
#include "CDlgStartUp.h"

#include "app/SharedUtilities.h"
#include "platform/CMessageMap.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "ports/PortOpenError.h"
#include "protocol/CComPort.h"
#include "protocol/ZMFlow.h"

#include <algorithm>

namespace
{
// This timer and the next are set on the host's frame, not on this dialog. The dialog's own timers
// use a baud-rate index as their id, see OnComboSelection.
constexpr UINT kTimerReconnectPort = 52;
constexpr UINT kTimerWaitPortBaudrate = 54;
// The text of this column is control data too: ConnectPort and NoRowHasState compare it with the
// language strings, so it must be written from the same string ids they test.
constexpr int kStateColumn = 5;
const char* const kRowsPending = " . . . ";

// The position in the array counts as well: it is the selection index of the combo cell and the id
// of the refusal timer. New rates therefore must not shift the first three entries without a
// change to kComboRates.
struct BaudrateEntry
{
    int rate;
    const char* label;
    int code;
};
// The rate array: index, rate, the label the user sees and the sensor's code.
constexpr BaudrateEntry kBaudrates[] = {
    {115200, "115,2k", 9},
    {230400, "230,4k", 16},
    {921600, "921,6k", 18},
    {9600, "__9,6k", 4},
};
// The combo cell offers the first three: 9600 is never chosen from the page.
constexpr int kComboRates = 3;

// Several states share one text, so the text alone cannot tell them apart: a port that is not
// available and one that gave no answer both read 5129. An unknown state gives 0, which AddPortRow
// shows as an error text.
UINT RowStateStringId(int state)
{
    switch (state)
    {
    case PORT_REC_REDIRECTOR:
    case PORT_REC_WRONG_DEVICE:
        return 5133;
    case PORT_REC_NOT_AVAILABLE:
    case PORT_REC_NO_ANSWER:
        return 5129;
    case PORT_REC_AVAILABLE:
        return 5126;
    case PORT_REC_ACTIVE:
        return 5125;
    default:
        return 0;
    }
}
// Reduces each run of blanks to one and drops those at both ends: "  COM3   USB " becomes "COM3
// USB". A blank is only noted when met and written before the next other character, so trailing
// ones never reach the result.
CString CollapseBlanks(const CString& text)
{
    CString out;
    bool blank = false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char c = text[i];
        if (c == ' ')
        {
            blank = !out.IsEmpty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// The name the protocol and the port manager know a row's port by: the record's own text when it
// is the row's port, so that the port opened is exactly the one listed.
CString PortNameOfRow(const ComPortRecord& rec, const CString& rowText)
{
    // The row shows the port name first, so the text has to be turned back before it can be
    // compared with the record's name. Both sides are collapsed because the two conversions need
    // not keep the same spacing.
    const CString name = CComPort::COM_FormatFriendlyNameFirst(rowText);
    return CollapseBlanks(name) == CollapseBlanks(rec.strDspName) ? rec.strDspName : name;
}
} // namespace

CDlgSensorConnection::CDlgSensorConnection(ISensorPortHost* host) : CDialog(133), m_pMainFrame(host) {}

const CMessageMap* CDlgSensorConnection::GetMessageMap() const
{
    using M = MapOf<CDlgSensorConnection>;
    static const CMessageMap map{
        CDialog::GetMessageMap(),
        {M::Message(WM_WAIT_PORT_BAUDRATE, &CDlgSensorConnection::OnWaitPortBaudrate),
         M::Notify(1076, NM_DBLCLK, &CDlgSensorConnection::OnNMDblclkListPorts),
         M::Command(1080, BN_CLICKED, &CDlgSensorConnection::OnBnClickedButtonUpdate),
         M::Command(1350, BN_CLICKED, &CDlgSensorConnection::OnBnClickedCheckOnlyPrevious),
         M::Command(1351, BN_CLICKED, &CDlgSensorConnection::OnBnClickedCheckUsbOnly),
         M::Registered("WM_XLISTCTRL_COMBO_SELECTION", &CDlgSensorConnection::OnComboSelection)}};
    return &map;
}

void CDlgSensorConnection::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1078, m_grpConnection);
    DDX_Control(pDX, 1076, m_listPorts);
    DDX_Control(pDX, 1080, m_btnUpdate);
    DDX_Control(pDX, 1350, m_chkOnlyPrevious);
    DDX_Control(pDX, 1351, m_chkUsbOnly);
}

CString CDlgSensorConnection::Text(UINT id) const
{
    // Without a host the offset is 0, so texts can be asked for before the host is known.
    return LangText(id, m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0);
}

// ---- baud-rate vocabulary ----

CString CDlgSensorConnection::BaudrateLabel(int rate)
{
    // Unlike the other lookups this one shows no message. Its fallback text matches no entry, so
    // passing it on to BaudrateLutCode ends in that method's error message.
    for (const BaudrateEntry& e : kBaudrates)
        if (e.rate == rate)
            return e.label;
    return "unknown(error)";
}

int CDlgSensorConnection::BaudrateLutCode(const CString& label)
{
    for (const BaudrateEntry& e : kBaudrates)
        if (label == e.label)
            return e.code;
    if (m_pMainFrame)
        m_pMainFrame->ShowMessage(CString::Formatted("Fehler 321KLM4354\n\n%s", label.GetString()), MB_OK);
    // The code of 115200, so an unknown label still leads to a rate from the table.
    return 9;
}

int CDlgSensorConnection::BaudrateArrayValue(int index)
{
    // The check covers all four entries, 9600 included, not just the three the combo offers. A bad
    // index yields 0, which is no rate, after a message to the user.
    if (index >= 0 && index < static_cast<int>(std::size(kBaudrates)))
        return kBaudrates[index].rate;
    if (m_pMainFrame)
        m_pMainFrame->ShowMessage(
            CString::Formatted("int CDlgSensorConnection::BaudrateArrayValue( int )Error: iBaudIndex = %d",
                               index),
            MB_OK);
    return 0;
}

int CDlgSensorConnection::BaudrateArrayIndex(int rate)
{
    for (int i = 0; i < static_cast<int>(std::size(kBaudrates)); ++i)
        if (kBaudrates[i].rate == rate)
            return i;
    if (m_pMainFrame)
        m_pMainFrame->ShowMessage(
            CString::Formatted("int CDlgSensorConnection::BaudrateArrayIndex( int )Error: Baudrate = %d",
                               rate),
            MB_OK);
    // An unknown rate falls back to index 0, the entry of 115200. A caller cannot tell this from a
    // real match; only the message shows it.
    return 0;
}

int CDlgSensorConnection::BaudrateLutValue(int code)
{
    for (const BaudrateEntry& e : kBaudrates)
        if (e.code == code)
            return e.rate;
    if (m_pMainFrame)
        m_pMainFrame->ShowMessage(
            CString::Formatted(
                "The code LUT %d of the baud rate is incorrect.\nThe default value %d is applied.", code,
                115200),
            MB_OK);
    return 115200;
}

int CDlgSensorConnection::BaudrateOfLabel(const CString& label)
{
    // Goes through the sensor's code: "230,4k" gives 16, and 16 gives 230400. An unknown label is
    // reported once, since the fallback code 9 is then found and gives 115200.
    return BaudrateLutValue(BaudrateLutCode(label));
}

// ---- set-up, texts and layout ----

BOOL CDlgSensorConnection::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bFirstInit)
        InitPortList();
    return TRUE;
}

// Runs at the first initialisation and again from ClearPortList, which has removed the columns
// before. On any other call the columns would be inserted a second time.
void CDlgSensorConnection::InitPortList()
{
    // The cast leaves the host null when the main window does not offer the interface; the methods
    // here test for that before they use it.
    if (!m_pMainFrame)
        m_pMainFrame = dynamic_cast<ISensorPortHost*>(AfxGetMainWnd());
    m_listPorts.SetExtendedStyle(m_listPorts.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_listPorts.ModifyStyle(0, LVS_SHOWSELALWAYS);
    const std::vector<CString> headings = ColumnHeadings();
    for (int col = 0; col < static_cast<int>(headings.size()); ++col)
        m_listPorts.InsertColumn(col, headings[col].GetString(), LVCFMT_LEFT, 200);
    // While the start-up is pending the layout is left to OnShowWindow, which lays the page out
    // each time it is shown afterwards.
    if (m_pMainFrame && !m_pMainFrame->IsStartUpPending())
        LayoutControls();
    m_bFirstInit = 0;
}

BOOL CDlgSensorConnection::SetTexts()
{
    if (!IsCreated())
        return FALSE;
    BOOL ok = TRUE;
    // Keeps the first failure in ok but still delivers every text, so one missing string does not
    // stop the remaining captions from being set. The column headings are fetched by another way
    // and do not count in the result.
    auto text = [&](UINT id)
    {
        const CString s = Text(id);
        ok = ok && !s.IsEmpty();
        return s;
    };
    m_grpConnection.SetWindowText(text(5021));
    m_btnUpdate.SetWindowText(text(5130));
    // An offset of 2000 selects the French texts; the other languages get a leading blank before
    // the caption of this box.
    const bool french = m_pMainFrame && m_pMainFrame->GetLanguageOffset() == 2000;
    m_chkUsbOnly.SetWindowText(french ? text(5301) : " " + text(5301));
    m_chkOnlyPrevious.SetWindowText(text(5346));
    // The headings too, or a switched page reads half in the old language.
    if (CHeaderCtrl* header = m_listPorts.GetHeaderCtrl())
    {
        const std::vector<CString> headings = ColumnHeadings();
        for (int col = 0; col < static_cast<int>(headings.size()) && col < header->GetItemCount(); ++col)
        {
            HDITEM item;
            // The mask limits the change to the heading's text, so width and format of the column
            // stay as they are.
            item.mask = HDI_TEXT;
            item.text = headings[col];
            header->SetItem(col, &item);
        }
    }
    return ok;
}

// The order is the column order: the second entry heads the baud-rate combo and the last one the
// state, at kStateColumn. InsertColumn and SetTexts both rely on it. The stator word is lowered
// because it is joined to the end of another text.
std::vector<CString> CDlgSensorConnection::ColumnHeadings() const
{
    CString stator = Text(5116);
    stator.MakeLower();
    return {Text(5127), Text(5500), Text(5135), Text(5118), Text(5115) + stator, Text(5128)};
}

void CDlgSensorConnection::LayoutControls()
{
    CWnd* view = GetParent();
    if (!view || !IsCreated())
        return;
    CRect usb, previous;
    m_chkUsbOnly.GetWindowRect(&usb);
    m_chkOnlyPrevious.GetWindowRect(&previous);
    const int a = usb.Width();
    const int b = previous.Width();
    // The page is at least as large as its group's smallest size, and wide enough that the two
    // boxes leave the update button its room; below that the view scrolls instead of cutting.
    constexpr int kLeastButton = 80;
    // 39 is the group's margin of 19 plus the list's of 20, and 10 is the gap beside the button.
    // With boxes of 100 and 150 the least width is 379: the list gets 340, the boxes leave 90 and
    // the button is exactly 80 wide.
    const int leastW = std::max(369, 39 + a + b + 10 + kLeastButton);
    const int leastH = 365;
    SetLeastSize(leastW, leastH);
    CRect client;
    view->GetClientRect(&client);
    const int w = std::max(client.Width(), leastW);
    const int h = std::max(client.Height(), leastH);
    SetWindowPos(nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    const int groupW = w - 19;
    const int groupH = h - 15;
    m_grpConnection.SetWindowPos(nullptr, 10, 5, groupW, groupH, SWP_NOZORDER | SWP_NOACTIVATE);
    const int listW = groupW - 20;
    // The 65 leaves room for the list's top margin and the row of controls below it. At the least
    // height of 365 the group is 350 and the list 285 high, and the controls start at 320, inside
    // the group's lower edge at 355.
    const int listH = groupH - 65;
    m_listPorts.SetWindowPos(nullptr, 20, 25, listW, listH, SWP_NOZORDER | SWP_NOACTIVATE);
    // Column widths are twelfths of this unit and are rounded down. For a list 340 wide it is 111,
    // the columns become 92, 37, 37, 46, 55 and 37, and their sum of 304 fits without horizontal
    // scrolling.
    const int u = (listW * 3) / 9 - 2;
    const int twelfths[6] = {10, 4, 4, 5, 6, 4};
    for (int col = 0; col < 6; ++col)
        m_listPorts.SetColumnWidth(col, u * twelfths[col] / 12);

    const int y = 25 + listH + 10;
    // What the two boxes leave of the list's width. The boxes are placed from the right, so the
    // second one ends flush with the list's right edge.
    const int r = listW - a - b;
    m_btnUpdate.SetWindowPos(nullptr, 20, y, r - 10, 23, SWP_NOZORDER | SWP_NOACTIVATE);
    m_chkUsbOnly.SetWindowPos(nullptr, 20 + r - 1, y - 3, a, previous.Height(),
                              SWP_NOZORDER | SWP_NOACTIVATE);
    m_chkOnlyPrevious.SetWindowPos(nullptr, 20 + r + a, y - 3, b, previous.Height(),
                                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgSensorConnection::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // A pending language change is kept while the start-up runs, because the flag is cleared only
    // further down.
    if (!show || !m_pMainFrame || m_pMainFrame->IsStartUpPending())
        return;
    if (m_bLanguageChanged == 1)
    {
        // The rows have to be refilled along with the captions: their state cells hold text in the
        // old language, and ConnectPort would no longer recognise it.
        SetTexts();
        FillPortList(0);
        m_bLanguageChanged = 0;
    }
    LayoutControls();
    if (m_pMainFrame->IsPortRefreshNeeded())
        m_pMainFrame->UpdatePortTables(0);
}

// ---- the list ----

BOOL CDlgSensorConnection::ClearPortList()
{
    BOOL ok = TRUE;
    // From the right, so that removing a column does not renumber those still to be removed.
    for (int col = 5; col >= 0; --col)
        ok = m_listPorts.DeleteColumn(col) && ok;
    m_bFirstInit = 1;
    InitPortList();
    m_listPorts.DeleteAllItems();
    return ok;
}

// Mode 0 shows each record's own state; mode 1 first has the host copy the previous values and
// then shows every row as pending. The whole list is rebuilt each time, columns included.
void CDlgSensorConnection::FillPortList(int mode)
{
    if (!m_pMainFrame || !IsCreated())
        return;
    ClearPortList();
    m_listPorts.LockWindowUpdate();
    if (mode == 1)
        m_pMainFrame->CopyPrevPortValue();
    ComPortTable& table = m_pMainFrame->CurrentPortTable();
    const ComPortTable& previous = m_pMainFrame->PreviousPortTable();
    for (int i = 0; i < kRows; ++i)
    {
        // A reference on purpose: a name and state taken from the previous table below are stored
        // in the current one, where ConnectPort later looks the row up.
        ComPortRecord& rec = table[static_cast<size_t>(i)];
        if (m_iListMode == 2 && rec.strDspName.IsEmpty())
        {
            rec.strDspName = previous[static_cast<size_t>(i)].strDspName;
            rec.iState = previous[static_cast<size_t>(i)].iState;
        }
        // The first record without a name ends the list, so used records must stand at the front
        // of the table without gaps.
        if (rec.strDspName.IsEmpty())
            break;
        // 11 is not looked up as a port state; AddPortRow shows the pending text for it.
        AddPortRow(CComPort::COM_FormatPortNameFirst(rec.strDspName), i, mode == 0 ? rec.iState : 11,
                   static_cast<int>(rec.sSensorInfo.uStatorSerialNr));
    }
    m_listPorts.UnlockWindowUpdate();
}

bool CDlgSensorConnection::IsStartUpVisible() const
{
    CDlgStartUp* startUp = m_pMainFrame ? m_pMainFrame->StartUpDialog() : nullptr;
    return startUp && startUp->IsCreated() && startUp->IsWindowVisible();
}

BOOL CDlgSensorConnection::AddPortRow(const CString& text, int row, int state, int serial)
{
    // An empty list forgets the last row added. With -2 the next expected row would be -1, which
    // is refused below, so row 0 can never count as a repeat.
    if (m_listPorts.GetItemCount() == 0)
    {
        m_iLastRow = -2;
        m_strLastRowText = "patch";
    }
    // No rows are added while the start-up dialog is visible. A caller gets FALSE for this as well
    // as for a repeat, so FALSE need not mean that the list failed.
    if (IsStartUpVisible() || row < 0 || row >= kRows || !m_pMainFrame)
    {
        m_iLastRow = -2;
        return FALSE;
    }
    // The same text on the directly following row is taken as a double entry and left out. The row
    // is remembered all the same, so a third equal one in sequence is left out too.
    const bool repeat = row == m_iLastRow + 1 && text == m_strLastRowText;
    m_iLastRow = row;
    m_strLastRowText = text;
    if (repeat)
        return FALSE;

    const ComPortRecord& rec = m_pMainFrame->CurrentPortTable()[static_cast<size_t>(row)];
    const int item = m_listPorts.InsertItem(m_listPorts.GetItemCount(), text.GetString());
    if (item < 0)
        return FALSE;
    BOOL ok = TRUE;
    auto cell = [&](int col, const CString& s)
    { ok = m_listPorts.SetItemText(item, col, s.GetString()) && ok; };
    if (state == 11)
        cell(kStateColumn, kRowsPending);
    else if (const UINT id = RowStateStringId(state))
        cell(kStateColumn, Text(id));
    else
        cell(kStateColumn, "ERROR DSC2636");

    if (state == PORT_REC_AVAILABLE || state == PORT_REC_ACTIVE)
    {
        // The choices live in a member, one vector per row, because the list is given their
        // address; a local vector would be gone after this call.
        std::vector<CString>& rates = m_saBaudrates[static_cast<size_t>(row)];
        rates.clear();
        for (int i = 0; i < kComboRates; ++i)
            rates.push_back(kBaudrates[i].label);
        ok =
            m_listPorts.SetComboBox(item, 1, TRUE, &rates, 3, BaudrateArrayIndex(rec.iBaudrate), FALSE) && ok;
        ok = m_listPorts.SetItemColors(item, 1, RGB(0, 0, 0), RGB(255, 255, 255)) && ok;
        cell(2, CString::Formatted("%d", serial));
        CString coded;
        CVarnholt_Send::VarnSend_DecodeCodedDecimal(coded, rec.sSensorInfo.uRangeCode);
        cell(3, m_pMainFrame->FormatTorqueWithUnit(coded));
    }
    else if (state == PORT_REC_WRONG_DEVICE)
    {
        cell(2, "n.a.");
        cell(3, "n.a.");
    }
    // A wrong device still gets its type name here, while serial number and range were set to
    // "n.a." above. The remaining states, pending included, have no device data to show.
    if (state == PORT_REC_AVAILABLE || state == PORT_REC_ACTIVE || state == PORT_REC_WRONG_DEVICE)
    {
        const SensorInfoRecord& info = rec.sSensorInfo;
        const int offset = m_pMainFrame->GetLanguageOffset();
        CString name = CVarnholt_Send::VarnSend_GetDeviceName(
            info.ucStatorType, info.ucStatorRev, info.ucDeviceKind, info.ucNoDigitalInput, offset);
        FormatDeviceTypeName(static_cast<int>(info.uStatorModelNr), offset, name);
        cell(4, CString::Formatted("%s (Rev.: %d)", name.GetString(), static_cast<int>(info.ucStatorRev)));
    }
    else
    {
        cell(2, "n.a.");
        cell(3, "n.a.");
        cell(4, "n.a.");
    }
    return ok;
}

CString CDlgSensorConnection::GetPortListText(int row, int column)
{
    return m_listPorts.IsCreated() ? m_listPorts.GetItemText(row, column) : CString();
}

// The answer is inverted: 0 means a row with this text exists, 1 that none does. An empty state
// cell marks the end of the filled rows and stops the search.
int CDlgSensorConnection::NoRowHasState(const CString& text)
{
    for (int row = 0; row < kRows; ++row)
    {
        const CString cell = GetPortListText(row, kStateColumn);
        if (cell.IsEmpty())
            return 1;
        if (cell == text)
            return 0;
    }
    return 1;
}

void CDlgSensorConnection::MarkAllPortRecords(int value)
{
    if (!m_pMainFrame)
        return;
    for (ComPortRecord& rec : m_pMainFrame->CurrentPortTable())
        rec.iMark = value;
    for (ComPortRecord& rec : m_pMainFrame->PreviousPortTable())
        rec.iMark = value;
}

void CDlgSensorConnection::ResetCellMarks()
{
    if (!IsCreated())
        return;
    const int rows = m_listPorts.GetItemCount();
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < 6; ++col)
            m_listPorts.SetItemData(row, col, 0);
    m_listPorts.Invalidate(TRUE);
    m_listPorts.UpdateWindow();
    SetWindowText(RawText(57344));
}

// ---- connecting ----

void CDlgSensorConnection::SetRowProgress(int on)
{
    if (CDlgStartUp* startUp = m_pMainFrame ? m_pMainFrame->StartUpDialog() : nullptr)
        startUp->SetRowProgress(on);
}

// Mode 0 comes from a double-click and connects or disconnects; mode 1 comes from a newly chosen
// rate and always ends in the baud-rate wait when a port is opened. Paths that start a wait return
// early and leave the row progress on; the others switch it off at the end.
void CDlgSensorConnection::ConnectPort(int row, int mode)
{
    if (!m_pMainFrame)
        return;
    ISensorPortHost& host = *m_pMainFrame;
    SetRowProgress(1);
    // A wait already under way blocks every further request, the pending reconnection included.
    if (m_bWaitBaudrate == 1)
        return;
    // The stored row and name are used here, not the arguments, so it does not matter what this
    // second call passes.
    if (m_bReconnectPending)
    {
        // The second half of a change to another port: the first one is closed by now.
        host.SetSensorInitialised(0);
        host.ResetToDisconnected();
        host.SetCurrentPortName(m_strReconnectName);
        host.SetPortListState(m_strReconnectName, 1);
        host.ActivateComPort(m_strReconnectName, m_iReconnectRow, PORT_REC_AVAILABLE);
        host.BeginBusyCursor();
        PostMessage(WM_WAIT_PORT_BAUDRATE, static_cast<WPARAM>(m_iReconnectRow), 0);
        m_bReconnectPending = false;
        return;
    }
    m_iSelectedRow = row;
    // The sensor's initialisation is running, and no port may be changed under it.
    if (host.GetFlow() == ZM_START_INIT)
    {
        SetRowProgress(0);
        return;
    }
    if (row >= 0 && row < kRows)
    {
        const ComPortRecord& rec = host.CurrentPortTable()[static_cast<size_t>(row)];
        const CString status = host.GetPortManagerStatusText();
        // The name is checked as well as the row, so that this short way is taken only when the
        // port manager really holds the listed port.
        if (mode == 1 && row == host.GetActiveRow() && status == rec.strDspName)
        {
            // A new rate for the connected sensor: the frame writes it once the wait is over.
            host.SetSelectedPortName(status);
            host.BeginBusyCursor();
            // Posted, not called, so the wait begins after this method has returned.
            PostMessage(WM_WAIT_PORT_BAUDRATE, static_cast<WPARAM>(row), 0);
            return;
        }
        const CString state = GetPortListText(row, kStateColumn);
        const CString name = PortNameOfRow(rec, GetPortListText(row, 0));
        if (state == Text(5125))
        {
            // The disconnect. The chosen port takes the offline status, so that an open port is
            // never read as closed by its name.
            host.ClosePort();
            host.SetCurrentPortName(host.GetOfflineStatus());
            host.SetPortListState(name, 0);
            host.ResetToDisconnected();
            host.FillInformation();
        }
        else if (state == Text(5126))
        {
            // 0 means that some row is active: that port must be closed before this one is opened.
            if (NoRowHasState(Text(5125)) == 0)
            {
                for (int other = 0; other < kRows; ++other)
                {
                    const CString otherState = GetPortListText(other, kStateColumn);
                    if (otherState.IsEmpty())
                        break;
                    if (otherState == Text(5125))
                    {
                        // The old port's new state is reported before ClosePort, while its row can
                        // still be found by the active text.
                        host.SetPortListState(
                            CComPort::COM_FormatFriendlyNameFirst(GetPortListText(other, 0)), 2);
                        break;
                    }
                }
                host.ClosePort();
                if (mode == 1)
                {
                    // For a rate change the opening is put off by 100 ms and finished by the next
                    // call, through the pending flag. In mode 0 the code goes straight on and
                    // opens the new port in this same call.
                    host.SetFrameTimer(kTimerReconnectPort, 100);
                    m_bReconnectPending = true;
                    m_iReconnectRow = row;
                    m_strReconnectName = name;
                    return;
                }
            }
            host.ResetToDisconnected();
            host.SetCurrentPortName(name);
            host.SetPortListState(name, 1);
            host.ActivateComPort(name, row, PORT_REC_AVAILABLE);
            if (mode == 1)
            {
                host.SetSensorInitialised(0);
                host.BeginBusyCursor();
                PostMessage(WM_WAIT_PORT_BAUDRATE, static_cast<WPARAM>(row), 0);
                return;
            }
        }
        else if (state == Text(5129))
        {
            const int offset = host.GetLanguageOffset();
            // A port refused for lack of permission gets a text built from the errno; any other
            // failure gets the general one with the port's name.
            if (IsPermissionErrno(rec.iOpenErrno))
                host.ShowMessage(PortOpenFailureText(rec.iOpenErrno, rec.strDspName, offset),
                                 MB_OK | MB_ICONWARNING);
            else
                host.ShowMessage(Text(5131) + " \"" + CComPort::COM_FormatPortNameFirst(name) + "\" " +
                                     Text(5132),
                                 MB_OK | MB_ICONWARNING);
        }
    }
    SetRowProgress(0);
}

void CDlgSensorConnection::OnNMDblclkListPorts(NMHDR* hdr, LRESULT* result)
{
    // A double-click below the last row reports item -1. ConnectPort's range check then lets
    // nothing happen to any port.
    const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(hdr);
    m_iSelectedRow = item->iItem;
    ConnectPort(item->iItem, 0);
    *result = 0;
}

LRESULT CDlgSensorConnection::OnComboSelection(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    const int column = static_cast<int>(lParam);
    if (column < 0 || !m_pMainFrame)
        return 0;
    const CString text = GetPortListText(row, column);
    m_iSelectedRow = row;
    if (m_listPorts.GetItemData(row, column) == 0 || column != 1)
        return 0;
    const int rate = BaudrateOfLabel(text);
    // Leaves 921600 to sensors of stator type 8 and up. For "921,6k" on a lower type the index 2
    // becomes the timer id, and OnTimer turns it back into 921600 for the message.
    if (rate != 115200 && rate != 230400 && m_pMainFrame->GetSensorInfo().ucStatorType < 8)
    {
        // Said after the combo has closed; the old rate comes back then.
        SetTimer(static_cast<UINT_PTR>(BaudrateArrayIndex(rate)), 100);
        return 0;
    }
    // Choosing the rate the port already has does nothing, so the connection is not disturbed.
    if (row >= 0 && row < kRows &&
        rate != m_pMainFrame->CurrentPortTable()[static_cast<size_t>(row)].iBaudrate)
        ConnectPort(row, 1);
    return 0;
}

void CDlgSensorConnection::OnTimer(UINT_PTR id)
{
    // Makes the timer fire once; otherwise the message would come again every 100 ms.
    KillTimer(id);
    if (!m_pMainFrame)
        return;
    CString message = Text(5550);
    message.Replace("%d", CString::Formatted("%d", BaudrateArrayValue(static_cast<int>(id))));
    m_pMainFrame->ShowMessage(message, MB_OK | MB_ICONWARNING);
    const int row = m_iSelectedRow;
    if (row < 0 || row >= kRows)
        return;
    const ComPortRecord& rec = m_pMainFrame->CurrentPortTable()[static_cast<size_t>(row)];
    // Rebuilds the combo with the rate still stored in the record, since the refused one was never
    // written there.
    m_listPorts.SetComboBox(row, 1, TRUE, &m_saBaudrates[static_cast<size_t>(row)], 3,
                            BaudrateArrayIndex(rec.iBaudrate), FALSE);
}

LRESULT CDlgSensorConnection::OnWaitPortBaudrate(WPARAM wParam, LPARAM lParam)
{
    // Only records the request and starts the frame's timer. From here on the flag makes
    // ConnectPort return early.
    m_iWaitRow = static_cast<int>(wParam);
    m_iWaitParam = static_cast<int>(lParam);
    m_bWaitBaudrate = 1;
    if (m_pMainFrame)
        m_pMainFrame->SetFrameTimer(kTimerWaitPortBaudrate, 100);
    return 0;
}

// ---- search ----

void CDlgSensorConnection::OnBnClickedButtonUpdate()
{
    if (!m_pMainFrame)
        return;
    CDlgDiagnostic* diagnostic = m_pMainFrame->DiagnosticPage();
    // Without a diagnostic page the count is 0, so any listed row then leads to a full search.
    const int ports = diagnostic ? diagnostic->m_cbPorts.GetCount() : 0;
    if (m_iListMode == 2 && m_listPorts.GetItemCount() != ports)
    {
        // A port came or went: this search looks at every port.
        m_iListMode = 1;
        m_chkOnlyPrevious.SetCheck(0);
    }
    // Both stay disabled until OnSearchFinished, so neither a second search nor a change of the
    // list mode can come in between.
    m_btnUpdate.EnableWindow(FALSE);
    m_chkOnlyPrevious.EnableWindow(FALSE);
    SetRowProgress(1);
    m_pMainFrame->SetUpdateRequested();
    m_pMainFrame->UpdatePortTables(0);
}

void CDlgSensorConnection::OnSearchFinished()
{
    if (!m_pMainFrame || !IsCreated())
        return;
    m_btnUpdate.EnableWindow(TRUE);
    m_chkOnlyPrevious.EnableWindow(TRUE);
    // The full search is over: the page returns to the previous ports, which now are those just
    // found, and ticks the box to match.
    if (m_iListMode == 1)
    {
        SetRowProgress(0);
        m_chkOnlyPrevious.SetCheck(1);
        m_iListMode = 2;
    }
    // Done once, after the first search. From then on the box leads and OnBnClickedCheckUsbOnly
    // writes its state to the start-up dialog; copying again is not needed.
    if (!m_bUsbBoxSynced)
    {
        m_bUsbBoxSynced = true;
        if (CDlgStartUp* startUp = m_pMainFrame->StartUpDialog())
            m_chkUsbOnly.SetCheck(startUp->m_bSearchForOnlyUSBPorts ? 1 : 0);
    }
    // With a port open or opening, the busy cursor stays, as the connection's own wait may still
    // need it.
    if (m_pMainFrame->GetPortManagerStatusText() == m_pMainFrame->GetOfflineStatus())
        m_pMainFrame->EndBusyCursor();
}

void CDlgSensorConnection::OnBnClickedCheckOnlyPrevious()
{
    m_iListMode = m_chkOnlyPrevious.GetCheck() == 1 ? 2 : 0;
}

void CDlgSensorConnection::OnBnClickedCheckUsbOnly()
{
    if (CDlgStartUp* startUp = m_pMainFrame ? m_pMainFrame->StartUpDialog() : nullptr)
        startUp->m_bSearchForOnlyUSBPorts = m_chkUsbOnly.GetCheck() == 1 ? 1 : 0;
}

// Makes the next search look at every port, after which OnSearchFinished restores the filter.
// Modes 0 and 1 already search all ports and are left alone.
void CDlgSensorConnection::ResetPreviousPortsFilter()
{
    if (m_iListMode != 2)
        return;
    m_iListMode = 1;
    m_chkOnlyPrevious.SetCheck(0);
}

void CDlgSensorConnection::SetRelabelPending()
{
    // Only noted here; OnShowWindow changes the texts and refills the list when the page is next
    // shown.
    m_bLanguageChanged = 1;
}
