#pragma once
// A rich-edit field that appends coloured and bold text at its end and counts the line ends it
// added; the send/receive window and the note box use it.

#include "platform/CGdiObject.h"
#include "platform/CRichEditCtrl.h"

class CRichEditCtrlExtended : public CRichEditCtrl
{
public:
    CRichEditCtrlExtended() = default;

    // colour is 0x00BBGGRR. An empty text does nothing.
    void AppendText(const CString& text, COLORREF colour, bool bold);
    void AppendText(const CString& text, bool bold) { AppendText(text, 0, bold); }
    void AddNewLines(int n);
    void ResetLineCount() { m_nLineCount = 0; }
    // The line ends added since the last reset; reset clears the counter after reading it.
    int GetLineCount(bool reset);
    using CRichEditCtrl::GetLineCount;

    CFont m_font;
    int m_nLineCount = 0;

protected:
    void PreSubclassWindow() override;
    void OnHostAttached() override;

private:
    void ApplyFont();
};
