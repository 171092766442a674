/*
 * Reads the sensor's user-data area block by block into eight editable rows and writes the rows
 * back on Save. Both jobs are chains of one-shot timers and replies: a read asks for a block,
 * takes or repeats it and goes on to the next, while a save sends an unlock frame and then one
 * block per timer step. The bytes in m_byData are the master copy, and the hexadecimal and
 * character strings are derived from them, so each edit handler updates all three. The protocol's
 * flow value shows whose turn it is: both jobs start only when the protocol is quiet and hand the
 * flow back only if it is still theirs.
 */
#include "CDlgUserData.h"

#include "platform/CMessageMap.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "ports/CDcb.h"
#include "ports/CPortManGui.h"
#include "protocol/CComPort.h"
#include "protocol/ZMFlow.h"

#include <algorithm>

namespace
{
constexpr UINT ID_GROUP = 1361;
constexpr UINT ID_READ = 1360;
constexpr UINT ID_SAVE = 1362;
constexpr UINT ID_BLOCK_LABEL = 1363;
constexpr UINT ID_FOCUS_SINK = 601;
constexpr UINT ID_HEX_FIRST = 2000;
// The cells are numbered row by row, so with 8 rows of 32 the last id is 2000 + 255 = 2255, which
// stays below the character rows at 2300.
constexpr UINT ID_HEX_LAST = ID_HEX_FIRST + USERDATA_ROWS * USERDATA_ROW_BYTES - 1;
constexpr UINT ID_ASCII_FIRST = 2300;
constexpr UINT ID_ROW_LABEL_FIRST = 2400;
constexpr UINT ID_TOGGLE_FIRST = 2500;

constexpr UINT TEXT_READ_FAILED = 5975;
constexpr UINT TEXT_SAVE_FAILED = 5976;
constexpr UINT TEXT_SAVE_NEEDS_READ = 5974;

// The button names the view that a click switches to, not the one being shown.
constexpr const char* TOGGLE_TO_ASCII = "-> ASCII";
constexpr const char* TOGGLE_TO_HEX = "-> HEX";
constexpr const char* CURRENCY_SIGN = "\xC2\xA4"; // "¤" in UTF-8

// The first paint of the page in a program run makes the editor.
bool g_bFirstPaint = true;
} // namespace

CDlgUserData::CDlgUserData(IUserDataHost* host) : CDialog(204), m_pMainFrame(host) {}

const CMessageMap* CDlgUserData::GetMessageMap() const
{
    using M = MapOf<CDlgUserData>;
    // The range entries hand the control's id to one shared handler, which works out the row or
    // cell from it. The id ranges must therefore stay contiguous and must not overlap.
    static const CMessageMap map{
        CDialog::GetMessageMap(),
        {M::Command(ID_READ, BN_CLICKED, &CDlgUserData::ReadNextBlock),
         M::Command(ID_SAVE, BN_CLICKED, &CDlgUserData::OnBnClickedButtonSave),
         M::CommandRange(ID_HEX_FIRST, ID_HEX_LAST, EN_CHANGE, &CDlgUserData::OnEnChangeHexCell),
         M::CommandRange(ID_ASCII_FIRST, ID_ASCII_FIRST + USERDATA_ROWS - 1, EN_CHANGE,
                         &CDlgUserData::OnEnChangeAsciiRow),
         M::CommandRange(ID_TOGGLE_FIRST, ID_TOGGLE_FIRST + USERDATA_ROWS - 1, BN_CLICKED,
                         &CDlgUserData::OnBnClickedToggleRepresentation),
         M::Command(ID_FOCUS_SINK, EN_SETFOCUS, &CDlgUserData::OnEnSetfocusBlockNumber),
         M::Command(ID_FOCUS_SINK, EN_CHANGE, &CDlgUserData::OnEmpty),
         M::Command(701, BN_CLICKED, &CDlgUserData::OnEmpty)}};
    return &map;
}

BOOL CDlgUserData::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bFirstInit)
    {
        if (!m_pMainFrame)
            m_pMainFrame = dynamic_cast<IUserDataHost*>(AfxGetMainWnd());
        m_bFirstInit = 0;
    }
    // Bit r set means that row r is shown as hexadecimal, clear means characters. The host keeps
    // the value, so the choice outlives this dialog's window.
    if (m_pMainFrame)
        m_byRepresentationBits = static_cast<BYTE>(m_pMainFrame->GetUserDataRepresentationBits());
    return TRUE;
}

BOOL CDlgUserData::PreTranslateMessage(MSG* msg)
{
    if (m_pMainFrame && m_pMainFrame->HandleShortcutKeys(msg))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CDlgUserData::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (!show || !m_pMainFrame || m_pMainFrame->IsStartUpPending())
        return;
    // The frame labels the page at its start-up only in one of its modes: the first show does it
    // otherwise.
    if (m_bLanguageChanged == 1 || !m_bTextsSet)
    {
        SetTexts();
        m_bLanguageChanged = 0;
    }
    // StartRead makes the editor too, but only after its checks have passed. Making it here gives
    // the page its rows even when the protocol is busy and no read can start.
    CreateEditor();
    ReadNextBlock();
}

void CDlgUserData::OnPaint()
{
    CDialog::OnPaint();
    if (m_pMainFrame && !m_pMainFrame->IsStartUpPending() && IsWindowVisible() && g_bFirstPaint)
    {
        g_bFirstPaint = false;
        CreateEditor();
    }
}

CString CDlgUserData::Text(UINT id) const
{
    return LangText(id, m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0);
}

BOOL CDlgUserData::SetTexts()
{
    if (!IsCreated())
        return FALSE;
    struct Label
    {
        UINT control;
        UINT text;
    };
    static constexpr Label kLabels[] = {
        {ID_GROUP, 5501}, {ID_READ, 5503}, {ID_SAVE, 5502}, {ID_BLOCK_LABEL, 5504}};
    BOOL found = TRUE;
    for (const Label& l : kLabels)
    {
        CString text = Text(l.text);
        // One empty text makes the result FALSE, yet the remaining labels are still set.
        found = found && !text.IsEmpty();
        if (l.control == ID_GROUP)
            text = "  " + text + "  ";
        if (CWnd* w = GetDlgItem(l.control))
            w->SetWindowText(text);
    }
    m_bTextsSet = true;
    return found;
}

// Builds the edits and buttons once; later calls return at once, so any path may call it first.
// The strings are put into the edits as they stand, so data read before the editor existed shows
// up too. Cell c spans 44 + 20 * c to 64 + 20 * c, so cell 31 ends at 684, exactly where the
// character line ends.
void CDlgUserData::CreateEditor()
{
    if (m_bEditorCreated || !IsCreated())
        return;
    // Filling an edit raises EN_CHANGE, and without this flag the change handlers could take the
    // page's own text for typing.
    m_bSelfWrite = true;
    for (int r = 0; r < USERDATA_ROWS; ++r)
    {
        const int top = 74 + 30 * r;
        for (int c = 0; c < USERDATA_ROW_BYTES; ++c)
        {
            m_editHex[r][c].Create("EDIT", "",
                                   WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_RIGHT | ES_LOWERCASE |
                                       ES_AUTOHSCROLL,
                                   CRect(44 + 20 * c, top, 64 + 20 * c, top + 20), this,
                                   ID_HEX_FIRST + USERDATA_ROW_BYTES * r + c);
            m_editHex[r][c].SetWindowText(m_strHex[r][c]);
        }
        // Created without WS_VISIBLE because it lies over the hexadecimal cells, and only one of
        // the two may show. The toggle button starts disabled until ShowRow is called for its row.
        m_editAscii[r].Create("EDIT", "", WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                              CRect(44, top, 684, top + 20), this, ID_ASCII_FIRST + r);
        m_editAscii[r].SetWindowText(m_strAscii[r]);
        m_editRowLabel[r].Create("EDIT", CString::Formatted("%2d", r + 1),
                                 WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY,
                                 CRect(20, top, 40, top + 20), this, ID_ROW_LABEL_FIRST + r);
        m_btnToggle[r].Create(TOGGLE_TO_ASCII, WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON,
                              CRect(696, top, 756, top + 20), this, ID_TOGGLE_FIRST + r);
    }
    if (CWnd* sink = GetDlgItem(ID_FOCUS_SINK))
        sink->SetWindowText("01234567890@");
    m_bSelfWrite = false;
    m_bEditorCreated = 1;
}

// ---- reading ----

bool CDlgUserData::IsProtocolQuiet() const
{
    CComPort* p = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
    if (!p || p->m_bInitialising || !p->PortMan() || p->PortMan()->GetState() != PORT_STATE_OPEN)
        return false;
    const int flow = p->ZM_GetFlow();
    // A running user-data read counts as quiet so that StartRead can restart it. A running save
    // does not, since its flow is ZM_USERDATA_WRITE.
    return flow == ZM_STOP_MEASURE || flow == ZM_USERDATA_READ;
}

void CDlgUserData::ReadNextBlock()
{
    StartRead(ReadOrigin::User);
}

bool CDlgUserData::StartRead(ReadOrigin origin)
{
    // A read starts from the first block every time: a read that runs is started again, so a
    // new sensor's data never mixes with the last one's.
    if (!IsCreated() || m_bSaving || !IsProtocolQuiet())
        return false;
    CreateEditor();
    CComPort* p = m_pMainFrame->Protocol();
    // A timer left from the read being replaced would otherwise finish the new read early or
    // repeat one of its blocks.
    KillTimer(TIMER_READ_DONE);
    KillTimer(TIMER_BLOCK_REPLY);
    m_bReading = 1;
    m_eReadOrigin = origin;
    // A report's read leaves edits that were not saved alone.
    m_bReadIntoRows = origin == ReadOrigin::User || !m_bModified;
    // The rows are about to be overwritten one at a time, so Save stays locked until FinishRead
    // confirms that all eight came from the same read.
    if (m_bReadIntoRows)
        m_bRowsFromSensor = false;
    m_bLastReadComplete = false;
    // Noted at the start and attached to the rows only on completion, so Save can later tell
    // whether the same sensor is still connected.
    m_uReadStatorSerial = p->m_sSensorInfo.uStatorSerialNr;
    m_uReadRotorSerial = p->m_sSensorInfo.uRotorSerialNr;
    m_iRetries = 0;
    EnableSave();
    // The flag keeps the host's begin and end calls paired: a restarted read does not begin the
    // busy cursor a second time.
    if (!m_bBusyCursor)
    {
        m_bBusyCursor = true;
        m_pMainFrame->BeginBusyCursor();
    }
    RequestBlock(0);
    return true;
}

// Sends the request for one block and arms its reply timeout. It serves the first request, each
// following block and every repeat, so it leaves the retry counter alone.
void CDlgUserData::RequestBlock(int row)
{
    m_iReadRow = row;
    // With bits 0x05, rows 0 and 2 appear as hexadecimal and the other six as characters.
    const bool ascii = ((m_byRepresentationBits >> row) & 1) == 0;
    ShowRow(row, ascii);
    CComPort* p = m_pMainFrame->Protocol();
    // The chain is emptied before the request goes out, so that the remains of an earlier reply
    // are not scanned as the answer to this one.
    p->m_strReceiveCOM.Empty();
    p->ZM_SetFlow(ZM_USERDATA_READ);
    CString frame;
    p->VarnSend_ReadConfig(frame, static_cast<BYTE>(USERDATA_FIRST_BLOCK + row));
    // A write that fails is answered by nothing: the reply wait asks again.
    p->COM_SendCommand(frame, "CDlgUserData::ReadNextBlock");
    p->COM_BeginSensorWait(m_sReplyWait, BLOCK_REPLY_MS);
    SetTimer(TIMER_BLOCK_REPLY, BLOCK_REPLY_MS);
}

void CDlgUserData::OnBlockReceived(const CString& chain)
{
    CComPort* p = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
    // After the last block m_iReadRow is -1 while m_bReading is still set, so anything arriving in
    // the closing pause is ignored here.
    if (!p || !m_bReading || m_iReadRow < 0)
        return;
    UserDataRow bytes{};
    switch (FindBlockReply(chain, p->VarnSend_GetAddress1(), p->VarnSend_GetAddress2(),
                           static_cast<BYTE>(USERDATA_FIRST_BLOCK + m_iReadRow), bytes))
    {
    case BlockReplyScan::Found:
        TakeBlock(bytes);
        break;
    case BlockReplyScan::Bad:
        RetryBlock();
        break;
    case BlockReplyScan::Incomplete:
        break; // the chain grows; the next arrival brings it again
    }
}

// Stores the block and asks for the next one, or starts the closing pause after row 7. The read
// still counts as running during that pause, and only FinishRead marks it complete.
void CDlgUserData::TakeBlock(const UserDataRow& bytes)
{
    KillTimer(TIMER_BLOCK_REPLY);
    const int row = m_iReadRow;
    if (m_bReadIntoRows)
    {
        m_byData[row] = bytes;
        ShowRowData(row);
    }
    else
        m_readBuffer[row] = bytes;
    // The allowance is per block: a block that needed all its repeats leaves the next one with a
    // full set.
    m_iRetries = 0;
    if (row < USERDATA_ROWS - 1)
    {
        RequestBlock(row + 1);
        return;
    }
    m_iReadRow = -1;
    m_pMainFrame->Protocol()->m_strReceiveCOM.Empty();
    SetTimer(TIMER_READ_DONE, READ_DONE_MS);
}

// Serves both a bad reply and a missing one. With BLOCK_RETRIES at 3 a block is requested at most
// four times; the next failure ends the whole read. A flow that is no longer the read's own ends
// it at once, since another job now uses the protocol.
void CDlgUserData::RetryBlock()
{
    KillTimer(TIMER_BLOCK_REPLY);
    CComPort* p = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
    if (!p || p->ZM_GetFlow() != ZM_USERDATA_READ || m_iRetries >= BLOCK_RETRIES)
    {
        EndReadUnfinished();
        return;
    }
    ++m_iRetries;
    RequestBlock(m_iReadRow);
}

void CDlgUserData::FinishRead()
{
    m_bReading = 0;
    // A separate copy, so that later edits in the rows do not alter what FormatBlockLine reports.
    m_lastRead = m_bReadIntoRows ? m_byData : m_readBuffer;
    m_bLastReadComplete = true;
    if (m_bReadIntoRows)
    {
        m_bRowsFromSensor = true;
        m_uRowsStatorSerial = m_uReadStatorSerial;
        m_uRowsRotorSerial = m_uReadRotorSerial;
    }
    // The flow is reset only while it is still the read's; another job may have taken it over
    // during the pause.
    if (CComPort* p = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
        p && p->ZM_GetFlow() == ZM_USERDATA_READ)
        p->ZM_SetFlow(ZM_STOP_MEASURE);
    EnableSave();
    if (m_bBusyCursor)
    {
        m_bBusyCursor = false;
        m_pMainFrame->EndBusyCursor();
    }
}

// Gives up the read from any block and undoes what StartRead set up: timers, flow, busy cursor and
// button state. The blocks already taken stay visible in the rows, but Save remains locked.
void CDlgUserData::EndReadUnfinished()
{
    KillTimer(TIMER_BLOCK_REPLY);
    KillTimer(TIMER_READ_DONE);
    m_iReadRow = -1;
    m_bReading = 0;
    m_bLastReadComplete = false;
    if (m_bReadIntoRows)
        m_bRowsFromSensor = false; // some rows hold the sensor's bytes, some do not
    if (CComPort* p = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr)
    {
        if (p->ZM_GetFlow() == ZM_USERDATA_READ)
        {
            p->ZM_SetFlow(ZM_STOP_MEASURE);
            p->m_strReceiveCOM.Empty();
        }
    }
    EnableSave();
    if (m_bBusyCursor)
    {
        m_bBusyCursor = false;
        m_pMainFrame->EndBusyCursor();
    }
    // A failed report read shows no message; its caller can tell from IsReading and
    // HasCompleteRead both being false.
    if (m_eReadOrigin == ReadOrigin::User)
        m_pMainFrame->ShowMessage(Text(TEXT_READ_FAILED), MB_OK | MB_ICONEXCLAMATION);
}

// Switches the visible controls of a row without touching its data or m_byRepresentationBits. The
// view is recorded even before the editor exists.
void CDlgUserData::ShowRow(int row, bool ascii)
{
    m_bRowAscii[row] = ascii ? 1 : 0;
    if (!m_bEditorCreated)
        return;
    m_btnToggle[row].SetWindowText(ascii ? TOGGLE_TO_HEX : TOGGLE_TO_ASCII);
    m_btnToggle[row].EnableWindow(TRUE);
    m_editAscii[row].ShowWindow(ascii ? SW_SHOW : SW_HIDE);
    for (CEdit& cell : m_editHex[row])
        cell.ShowWindow(ascii ? SW_HIDE : SW_SHOW);
}

void CDlgUserData::ShowRowData(int row)
{
    for (int c = 0; c < USERDATA_ROW_BYTES; ++c)
        m_strHex[row][c] = HexCellText(m_byData[row][c]);
    m_strAscii[row] = UserDataRowText(m_byData[row]);
    if (!m_bEditorCreated)
        return;
    // The former value is put back at the end instead of false, so a call made inside another
    // guarded write does not lift that guard.
    const bool self = m_bSelfWrite;
    m_bSelfWrite = true;
    for (int c = 0; c < USERDATA_ROW_BYTES; ++c)
        m_editHex[row][c].SetWindowText(m_strHex[row][c]);
    m_editAscii[row].SetWindowText(m_strAscii[row]);
    m_bSelfWrite = self;
}

void CDlgUserData::EnableSave()
{
    if (CWnd* save = GetDlgItem(ID_SAVE))
        save->EnableWindow(m_bRowsFromSensor && !m_bReading && !m_bSaving);
}

// Appends to the text already in out, as decimal numbers with the separator after every byte, the
// last one included: bytes 1 and 255 with ";" add "1;255;". The source is the last completed read
// or successful save, so unsaved edits do not appear. A null out or a row out of range adds
// nothing.
void CDlgUserData::FormatBlockLine(CString* out, int row, const CString& separator) const
{
    if (!out || row < 0 || row >= USERDATA_ROWS)
        return;
    for (BYTE b : m_lastRead[row])
        *out += CString::Formatted("%d", b) + separator;
}

// ---- saving ----

void CDlgUserData::OnBnClickedButtonSave()
{
    CComPort* p = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
    if (!p || m_bSaving || m_bReading || !IsProtocolQuiet())
        return;
    // Only bytes read completely from the sensor now connected go back to it.
    if (!m_bRowsFromSensor || p->m_sSensorInfo.uStatorSerialNr != m_uRowsStatorSerial ||
        p->m_sSensorInfo.uRotorSerialNr != m_uRowsRotorSerial)
    {
        m_pMainFrame->ShowMessage(Text(TEXT_SAVE_NEEDS_READ), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Set before anything is sent, because OnWriteReply drops replies while no save is running.
    m_bSaving = 1;
    m_bWritesSent = true;
    m_bNackSeen = false;
    m_strWriteReplies.Empty();
    m_iWriteRow = 0;
    EnableSave();
    // Keeps the rows from being edited while they go out: each block is built from m_byData only
    // when its turn comes.
    EnableWindow(FALSE);
    if (CWnd* read = GetDlgItem(ID_READ))
        read->EnableWindow(FALSE);
    if (!m_bBusyCursor)
    {
        m_bBusyCursor = true;
        m_pMainFrame->BeginBusyCursor();
    }
    // The unlock frame; what the sensor answers comes to OnWriteReply while the flow is 52.
    p->ZM_SetFlow(ZM_USERDATA_WRITE);
    const CString frame = BuildUserDataUnlockFrame(p->VarnSend_GetAddress1(), p->VarnSend_GetAddress2());
    // A failed send does not stop the sequence. The remaining steps still run, and FinishSave
    // reports the failure once at the end.
    if (!p->COM_SendCommand(frame, "CDlgUserData::SendWritePreparation"))
        m_bWritesSent = false;
    SetTimer(TIMER_WRITE_STEP, UNLOCK_WAIT_MS);
}

// Runs once per row from TIMER_WRITE_STEP. The first block goes out 1000 ms after the unlock
// frame, the other seven at 200 ms intervals, and the closing wait takes 400 ms, so a save lasts
// at least 1000 + 1400 + 400 = 2800 ms. Once the flow is lost the steps count on without sending,
// so that FinishSave is still reached.
void CDlgUserData::WriteNextBlock()
{
    CComPort* p = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
    if (!p || p->ZM_GetFlow() != ZM_USERDATA_WRITE)
        m_bWritesSent = false; // the protocol went on to something else: the save is broken
    else
    {
        // What came so far answered the unlock, which not every firmware acknowledges: only the
        // block writes' ACKs are counted.
        if (m_iWriteRow == 0)
        {
            // A NACK to the unlock frame must be remembered before the replies are emptied, or the
            // save could pass as good.
            m_bNackSeen = m_bNackSeen || ChainHoldsNack(m_strWriteReplies);
            m_strWriteReplies.Empty();
        }
        const CString frame = BuildUserDataWriteFrame(p->VarnSend_GetAddress1(), p->VarnSend_GetAddress2(),
                                                      m_iWriteRow, m_byData[m_iWriteRow]);
        if (!p->COM_SendCommand(frame, "CDlgUserData::WriteBlocks"))
            m_bWritesSent = false;
    }
    ++m_iWriteRow;
    if (m_iWriteRow < USERDATA_ROWS)
        SetTimer(TIMER_WRITE_STEP, BLOCK_WRITE_GAP_MS);
    else
    {
        // The ACKs are counted once the receive side has listened that long after the last write.
        m_sSaveWait = {};
        if (p)
            p->COM_BeginSensorWait(m_sSaveWait, WRITE_DONE_MS);
        SetTimer(TIMER_WRITE_DONE, WRITE_DONE_MS);
    }
}

void CDlgUserData::OnWriteReply(const CString& reply)
{
    // Kept whole: a frame can come in two pieces.
    if (m_bSaving)
        m_strWriteReplies += reply;
}

// Restores the page first and judges the result afterwards, so the controls are usable again
// whether or not the save succeeded.
void CDlgUserData::FinishSave()
{
    m_bSaving = 0;
    EnableWindow(TRUE);
    if (CWnd* read = GetDlgItem(ID_READ))
        read->EnableWindow(TRUE);
    if (CComPort* p = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
        p && p->ZM_GetFlow() == ZM_USERDATA_WRITE)
        p->ZM_SetFlow(ZM_STOP_MEASURE);
    if (m_bBusyCursor)
    {
        m_bBusyCursor = false;
        m_pMainFrame->EndBusyCursor();
    }
    EnableSave();
    // A sensor that no longer answers sends no NACK either: a save is good only when every block
    // write was acknowledged.
    const bool nack = m_bNackSeen || ChainHoldsNack(m_strWriteReplies);
    // Eight blocks need eight ACKs; with seven the save counts as failed, m_bModified keeps its
    // value and the user gets the message.
    const bool acked = CountAckFrames(m_strWriteReplies) >= USERDATA_ROWS;
    m_strWriteReplies.Empty();
    if (m_bWritesSent && !nack && acked)
    {
        m_bModified = 0;
        // The sensor now holds these bytes, so report lines show them without another read.
        m_lastRead = m_byData;
        return;
    }
    m_pMainFrame->ShowMessage(Text(TEXT_SAVE_FAILED), MB_OK | MB_ICONEXCLAMATION);
}

// ---- timers ----

bool CDlgUserData::IsSensorWaitOver(CComPort::CSensorWait& wait, const char* what)
{
    CComPort* p = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
    return !p || p->COM_IsSensorWaitOver(wait, what);
}

void CDlgUserData::OnTimer(UINT_PTR id)
{
    // Makes every timer one-shot; a step that needs another tick sets its timer again. Killing it
    // first matters, because the handlers below may set the same id anew.
    KillTimer(id);
    switch (id)
    {
    case TIMER_READ_DONE:
        FinishRead();
        break;
    case TIMER_WRITE_STEP:
        WriteNextBlock();
        break;
    case TIMER_WRITE_DONE:
        // The deadline alone does not decide: while the receive side may still hold replies, the
        // check is repeated after kSensorWaitRetryMs, and only then are the ACKs counted.
        if (!IsSensorWaitOver(m_sSaveWait, "user-data save's"))
            SetTimer(id, CComPort::kSensorWaitRetryMs);
        else
            FinishSave();
        break;
    case TIMER_BLOCK_REPLY:
        if (!m_bReading || m_iReadRow < 0)
            break;
        // A reply the receive side has not handed on yet is not missing.
        if (!IsSensorWaitOver(m_sReplyWait, "user-data block's"))
            SetTimer(id, CComPort::kSensorWaitRetryMs);
        else
            RetryBlock();
        break;
    default:
        CDialog::OnTimer(id);
        break;
    }
}

// ---- editing ----

int CDlgUserData::RowOfId(UINT id, UINT first) const
{
    return static_cast<int>(id - first);
}

// Replaces an edit's text without triggering its change handler and puts the caret at a byte
// offset; a negative or too large offset means the end. It clears m_bSelfWrite instead of
// restoring it, so it must not be called inside another guarded write.
void CDlgUserData::RewriteEdit(CEdit& edit, const CString& text, int caretByte)
{
    m_bSelfWrite = true;
    edit.SetWindowText(text);
    const int caret = caretByte < 0 || caretByte > text.GetLength() ? text.GetLength() : caretByte;
    edit.SetSel(caret, caret);
    m_bSelfWrite = false;
}

void CDlgUserData::OnEnChangeHexCell(UINT id)
{
    if (m_bToggling || m_bSelfWrite || !m_bEditorCreated)
        return;
    // Id 2069 gives index 69, which is row 2, cell 5.
    const int index = static_cast<int>(id - ID_HEX_FIRST);
    const int r = index / USERDATA_ROW_BYTES;
    const int c = index % USERDATA_ROW_BYTES;
    CEdit& cell = m_editHex[r][c];
    const CString typed = cell.GetWindowText();
    int selStart = 0;
    int selEnd = 0;
    cell.GetSel(selStart, selEnd);
    const int p = Utf8CharIndex(typed, selEnd);
    // A running read puts the sensor's bytes into the rows: what is typed meanwhile is not kept,
    // so the cell does not show it either.
    const HexCellEdit edit = m_bReading ? HexCellEdit{} : JudgeHexCell(typed, p);
    if (!edit.accepted)
    {
        // m_strHex still holds the last accepted text, so a refused key simply disappears.
        RewriteEdit(cell, m_strHex[r][c], p);
        return;
    }
    m_bModified = 1;
    m_byData[r][c] = edit.value;
    m_strHex[r][c] = edit.text;
    // The cell keeps the focus and takes the next key at once: each key's text is judged and
    // rewritten before the next key is handled. A cell disabled for a rest would hand the keys
    // typed meanwhile to the next cell, which would show them without keeping them.
    if (!edit.text.IsEmpty())
        RewriteEdit(cell, edit.text, std::min(p, edit.text.GetLength()));
    // Only the string is renewed; the hidden character edit receives it when the row is toggled.
    m_strAscii[r] = UserDataRowText(m_byData[r]);
}

// Takes a changed character line and derives the row's 32 bytes and hexadecimal texts from it. The
// line is converted to Windows-1252, where each character is one byte, so lengths are compared in
// characters and not in UTF-8 bytes. A line that cannot be converted or stays too long is replaced
// by the last accepted one.
void CDlgUserData::OnEnChangeAsciiRow(UINT id)
{
    if (m_bToggling || m_bSelfWrite || !m_bEditorCreated)
        return;
    const int r = RowOfId(id, ID_ASCII_FIRST);
    CEdit& edit = m_editAscii[r];
    CString t = edit.GetWindowText();
    std::string bytes;
    // As in a cell: nothing typed during a read is kept or shown.
    if (m_bReading || !Cp1252OfUtf8(t, bytes))
    {
        RewriteEdit(edit, m_strAscii[r], -1);
        return;
    }
    const bool lengthChanged = static_cast<int>(bytes.size()) != Utf8CharCount(m_strAscii[r]);
    // The blanks that end a line are room for what is typed before them, as in any text field:
    // a row of zero bytes shows as 32 of them.
    if (bytes.size() > USERDATA_ROW_BYTES)
    {
        int selStart = 0;
        int selEnd = 0;
        edit.GetSel(selStart, selEnd);
        const size_t caret = static_cast<size_t>(std::max(Utf8CharIndex(t, selEnd), 0));
        // Typing "A" at the start of 32 blanks gives 33 bytes with the caret at 1, so one blank is
        // dropped from the end. Blanks before the caret are kept: a blank typed at the end of a
        // full line leaves nothing to drop and is refused.
        while (bytes.size() > USERDATA_ROW_BYTES && bytes.size() > caret && bytes.back() == ' ')
            bytes.pop_back();
        if (bytes.size() <= USERDATA_ROW_BYTES)
        {
            // The dropped characters are blanks of one byte each in UTF-8 as well, so the
            // difference in characters is also the number of bytes to cut.
            t = t.Left(t.GetLength() - (Utf8CharCount(t) - static_cast<int>(bytes.size())));
            RewriteEdit(edit, t, std::min(selEnd, t.GetLength()));
        }
    }
    // One character per byte: more than 32 is refused.
    if (bytes.size() > USERDATA_ROW_BYTES)
    {
        RewriteEdit(edit, m_strAscii[r], -1);
        return;
    }
    m_bModified = 1;
    if (lengthChanged && t.Find(CURRENCY_SIGN) >= 0)
    {
        int selStart = 0;
        int selEnd = 0;
        edit.GetSel(selStart, selEnd);
        const int caret = Utf8CharIndex(t, selEnd);
        t.Replace(CURRENCY_SIGN, " ");
        // Converted again because the replaced signs would otherwise still be stored as their own
        // byte value instead of a blank.
        Cp1252OfUtf8(t, bytes);
        // The caret stays on the same character; the blank is one byte shorter than "¤".
        const size_t before = std::min(bytes.size(), static_cast<size_t>(caret));
        // The caret is a character count, but RewriteEdit wants bytes. Encoding the text before it
        // gives the offset: for "é" and a blank, two characters become three bytes.
        RewriteEdit(edit, t, Utf8OfCp1252(bytes.substr(0, before)).GetLength());
    }
    m_strAscii[r] = t;
    for (int i = 0; i < USERDATA_ROW_BYTES; ++i)
    {
        // A shorter line is filled up with zero bytes: "AB" is stored as 65, 66 and thirty zeros.
        m_byData[r][i] =
            i < static_cast<int>(bytes.size()) ? static_cast<BYTE>(bytes[static_cast<size_t>(i)]) : 0;
        m_strHex[r][i] = HexCellText(m_byData[r][i]);
    }
}

void CDlgUserData::OnBnClickedToggleRepresentation(UINT id)
{
    if (!m_bEditorCreated)
        return;
    const int r = RowOfId(id, ID_TOGGLE_FIRST);
    const bool ascii = m_bRowAscii[r] == 0;
    m_bRowAscii[r] = ascii ? 1 : 0;
    m_btnToggle[r].SetWindowText(ascii ? TOGGLE_TO_HEX : TOGGLE_TO_ASCII);
    // The texts written below raise EN_CHANGE as well, and the handlers must not count them as
    // edits.
    m_bToggling = 1;
    for (int c = 0; c < USERDATA_ROW_BYTES; ++c)
    {
        // Edits made in the other view changed only the strings, so the controls are refilled
        // before they are shown.
        m_editHex[r][c].SetWindowText(m_strHex[r][c]);
        m_editHex[r][c].ShowWindow(ascii ? SW_HIDE : SW_SHOW);
    }
    m_editAscii[r].SetWindowText(m_strAscii[r]);
    m_editAscii[r].ShowWindow(ascii ? SW_SHOW : SW_HIDE);
    m_bToggling = 0;
    // Row 3 is mask 0x08: cleared for characters, set for hexadecimal. RequestBlock reads the same
    // bits, so the next read keeps the chosen view.
    if (ascii)
        m_byRepresentationBits = static_cast<BYTE>(m_byRepresentationBits & ~(1u << r));
    else
        m_byRepresentationBits = static_cast<BYTE>(m_byRepresentationBits | (1u << r));
    if (m_pMainFrame)
        m_pMainFrame->SetUserDataRepresentationBits(m_byRepresentationBits);
    if (CWnd* sink = GetDlgItem(ID_FOCUS_SINK))
        sink->SetFocus();
}

// Takes the focus that a toggle passes on, then drops the selection and hides the field.
void CDlgUserData::OnEnSetfocusBlockNumber()
{
    if (auto* sink = dynamic_cast<CEdit*>(GetDlgItem(ID_FOCUS_SINK)))
    {
        sink->SetSel(-1, 0);
        sink->ShowWindow(SW_HIDE);
    }
}
