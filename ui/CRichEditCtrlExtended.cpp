#include "CRichEditCtrlExtended.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>

void CRichEditCtrlExtended::PreSubclassWindow()
{
    ApplyFont();
}

void CRichEditCtrlExtended::OnHostAttached()
{
    ApplyFont();
}

// The menu font's height made one pixel larger, at fixed pitch.
void CRichEditCtrlExtended::ApplyFont()
{
    if (!m_font.IsValid())
    {
        const QFont menu = QApplication::font("QMenu");
        const int px = menu.pixelSize() > 0 ? menu.pixelSize() : QFontInfo(menu).pixelSize();
        LOGFONT lf;
        lf.lfHeight = -(px + 1);
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = FIXED_PITCH;
        m_font.CreateFontIndirect(&lf);
    }
    if (QWidget* host = Host(); host && m_font.IsValid())
    {
        QFont f = m_font.QtFont();
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
        host->setFont(f);
    }
}

void CRichEditCtrlExtended::AppendText(const CString& text, COLORREF colour, bool bold)
{
    if (text.IsEmpty() || !IsCreated())
        return;
    CHARFORMAT cf;
    cf.dwMask = CFM_COLOR | CFM_BOLD;
    cf.dwEffects = bold ? CFE_BOLD : 0; // the automatic colour stays off
    cf.crTextColor = colour;
    // Always at the end: a range the user selected (to copy it, say) is neither replaced nor
    // split by the lines that keep arriving.
    int start = 0;
    int end = 0;
    SetSel(-1, -1);
    GetSel(start, end);
    ReplaceSel(text.GetString(), FALSE);
    GetSel(end, end);
    SetSel(start, end);
    SetSelectionCharFormat(cf);
    SetSel(end, end);
    LineScroll(1);
}

void CRichEditCtrlExtended::AddNewLines(int n)
{
    m_nLineCount += n;
    if (!IsCreated())
        return;
    for (int i = 0; i < n; ++i)
    {
        SetSel(-1, -1);
        ReplaceSel("\r\n", FALSE);
    }
}

int CRichEditCtrlExtended::GetLineCount(bool reset)
{
    const int n = m_nLineCount;
    if (reset)
        m_nLineCount = 0;
    return n;
}
