#pragma once
// Edit control: a QLineEdit, or a QPlainTextEdit when multi-line. Text positions are byte
// offsets into the UTF-8 CString, widened to whole characters.
//
// Notifications follow the Windows rules callers rely on: a single-line edit reports EN_CHANGE
// on every SetWindowText, even with the same text; a multi-line edit does not; ReplaceSel
// reports it on both. LimitText holds what the user puts in on every road: typing, pasting by key
// or by the context menu, dropping, an input method, and ReplaceSel. As on Windows, a text the
// program sets with SetWindowText stays whole however long it is; the user's changes cannot make
// it longer. A paste reads the clipboard once.

#include "CWnd.h"

class QLineEdit;
class QString;

class CEdit : public CWnd
{
public:
    CEdit() = default;

    void SetWindowText(const CString& text) override;
    CString GetWindowText() const override;
    using CWnd::GetWindowText;

    // The most characters the user can bring the text to; 0 for no limit. A longer text already in
    // is kept.
    void LimitText(int chars = 0);
    int GetLimitText() const { return m_limit; }
    void GetSel(int& startByte, int& endByte) const;
    void SetSel(int startByte, int endByte, BOOL noScroll = FALSE);
    void ReplaceSel(const char* text, BOOL canUndo = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    bool IsMultiLine() const;
    // A single-line field that draws its text in its font's own proportions: at the font's size
    // when it fits, else smaller as a whole, so a narrow font width never squeezes the glyphs.
    void SetFitTextToWidth(bool on);
    // What of incoming fits in place of the selection under the limit: its first characters,
    // never half of one.
    QString FitToLimit(const QString& incoming) const;
    // The same for a drop, which goes in beside the text and replaces nothing.
    QString FitDropToLimit(const QString& incoming) const;
    // Ctrl+V and the context menu's Paste where the edit holds a limit or lowers the case: the
    // clipboard read once, what fits in place of the selection.
    bool PastesItself() const;
    void PasteClipboard();

    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    bool FilterHostEvent(QEvent* e) override;

private:
    // A user's change of the text (typing, paste, cut, undo).
    void OnUserChange();
    void FitTextToWidth();
    // Sets the single-line host's own limit for a text of this length.
    void HoldLimit(QLineEdit& le, int length);
    QString HostText() const;
    int m_limit = 0;
    bool m_settingText = false;
    bool m_fitToWidth = false;
};

// Converts between byte offsets into the UTF-8 form of text and indexes into the QString,
// rounding a byte offset inside a character outward (start down, end up).
int Utf8ByteToIndex(const QString& text, int byteOffset, bool roundUp);
int IndexToUtf8Byte(const QString& text, int index);
