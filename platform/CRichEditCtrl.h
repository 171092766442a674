#pragma once
// Rich edit (QTextEdit): selection in UTF-8 byte offsets, replacing the selection, the
// selection's character format and scrolling by lines.

#include "CWnd.h"

constexpr DWORD CFM_BOLD = 0x00000001;
constexpr DWORD CFM_COLOR = 0x40000000;
constexpr DWORD CFE_BOLD = 0x0001;
constexpr DWORD CFE_AUTOCOLOR = 0x40000000;

// The character format fields the program sets; colours are 0x00BBGGRR.
struct CHARFORMAT
{
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    DWORD crTextColor = 0;
};

class CRichEditCtrl : public CWnd
{
public:
    CRichEditCtrl() = default;

    void SetWindowText(const CString& text) override;
    CString GetWindowText() const override;
    using CWnd::GetWindowText;
    int GetTextLength() const { return GetWindowText().GetLength(); }
    void SetSel(int startByte, int endByte);
    void GetSel(int& startByte, int& endByte) const;
    void ReplaceSel(const char* text, BOOL canUndo = FALSE);
    BOOL SetSelectionCharFormat(const CHARFORMAT& cf);
    void LineScroll(int lines, int chars = 0);
    int GetLineCount() const;
    int GetFirstVisibleLine() const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
};
