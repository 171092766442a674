// The status bar: the program's state in the message pane, and the weekday, date and time panes;
// with them the frame's date, duration and number texts in the current language.
#include "CMainFrame.h"

#include "app/CDateTimeText.h"
#include "app/FrameTexts.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CClock.h"
#include "platform/CCmdUI.h"
#include "platform/CMessageQueue.h"
#include "platform/CStringTable.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

void CMainFrame::SetStatusText(UINT id)
{
    if (id == 0)
        id = static_cast<UINT>(m_iLastStatusId);
    else if (id != 5291)
        m_iLastStatusId = static_cast<int>(id);
    if (!m_pTreeCtrlStruct || m_pTreeCtrlStruct->CheckState[7] != 1)
        return;
    const int offset = m_iLanguageOffset;
    CString text;
    switch (id)
    {
    case 5270:
        text = LangText(5270, offset);
        break;
    case 5271:
        text = LangText(5271, offset);
        break;
    case 5272:
        text = LangText(5272, offset);
        break;
    case 5273:
        text = LangText(5273, offset);
        break;
    case 5274:
        text = LangText(5274, offset);
        break;
    case 5291:
    {
        const CString percent = CString::Formatted("%2.0f", m_dStoragePercent);
        if (m_stopWatch.m_bValid == 1)
        {
            CString speed;
            const char* unit;
            if (m_dStorageSpeed < 500.0)
            {
                speed = CString::Formatted("%0.0f", m_dStorageSpeed);
                unit = " KB/";
            }
            else
            {
                speed = CMeasureAdjustSettings::LocalizeDecimalSeparator(
                    offset, CString::Formatted("%0.1f", m_dStorageSpeed / 1024.0));
                unit = " MB/";
            }
            text = LangText(5291, offset) + " " + percent + " %%  " + LangText(5294, offset) + ": " + speed +
                   unit + LangText(5190, offset) + ")";
        }
        else
            text = LangText(5291, offset) + " " + percent + " %%)";
        break;
    }
    default:
        text = "n.a. unbekannte Status Nachricht";
        break;
    }
    SetStatusTextStr(text);
}

void CMainFrame::SetStatusTextF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_strStatusText.FormatV(format, args);
    va_end(args);
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(m_strStatusText.GetString()));
}

// The text is a format: "%%" shows as "%".
void CMainFrame::SetStatusTextStr(const CString& text)
{
    SetStatusTextF(text.GetString());
}

// The framework's message-bar text, except that its idle prompt is the program's own status.
LRESULT CMainFrame::OnSetMessageString(WPARAM id, LPARAM text)
{
    // The base records the id as the last message; the pane then gets the frame's text.
    const LRESULT previous = CFrameWnd::OnSetMessageString(id, text);
    if (!m_wndStatusBar.IsCreated())
        return previous;
    CString message;
    if (text)
    {
        // Copied first: the text may be m_strStatusText's own buffer.
        const CString given(reinterpret_cast<const char*>(text));
        m_strStatusText = given;
        message = m_strStatusText;
    }
    else if (id == AFX_IDS_IDLEMESSAGE)
        message = m_strStatusText;
    else if (id != 0)
        GetMessageString(static_cast<UINT>(id), message);
    m_wndStatusBar.SetPaneText(0, message.GetString());
    return previous;
}

CString CMainFrame::FormatDateText(int day, int month, int year) const
{
    return ::FormatDateText(day, month, year, m_iLanguageOffset);
}

CString CMainFrame::FormatSecondsAsTime(int64_t seconds) const
{
    return ::FormatSecondsAsTime(seconds, m_iLanguageOffset);
}

CString CMainFrame::ConvertDecimalSeparator(const CString& number) const
{
    return ::ConvertDecimalSeparator(number, m_iLanguageOffset);
}

void CMainFrame::OnUpdateWeekdayPane(CCmdUI* ui)
{
    const IClock& clock = m_services.queue.Clock();
    CDateTimeText texts(clock, 0, 1000, 2000, 1000, m_iLanguageOffset, 0, true);
    ui->Enable(TRUE);
    ui->SetText((" " + texts.WeekdayTextOf(clock.Now(), false) + " ").GetString());
}

void CMainFrame::OnUpdateDatePane(CCmdUI* ui)
{
    const IClock& clock = m_services.queue.Clock();
    std::tm t{};
    const bool known = clock.LocalTime(clock.Now(), t);
    ui->SetText(known ? FormatDateText(t.tm_mday, t.tm_mon + 1, t.tm_year + 1900).GetString() : "n.a.");
    ui->Enable(TRUE);
}

// The time shows minutes only: its text is made when the minute changes.
void CMainFrame::OnUpdateTimePane(CCmdUI* ui)
{
    const IClock& clock = m_services.queue.Clock();
    const int64_t now = clock.Now();
    std::tm t{};
    if (!clock.LocalTime(now, t) || t.tm_min == m_iTimePaneMinute)
        return;
    m_iTimePaneMinute = t.tm_min;
    ui->Enable(TRUE);
    ui->SetText(CDateTimeText::TimeTextOf(clock, m_iLanguageOffset, now, false, true).GetString());
}
