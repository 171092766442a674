#pragma once
// A path entry: an edit field with a push button of its own drawing beside it that opens the
// file or folder chooser. Every change of the edit text goes, by the control's id code, to one
// handler of a settings page (IBrowseChangeRoute of the main window). The parent hears only one
// BN_CLICKED per browse, posted after the chooser has returned.

#include "platform/CButton.h"
#include "platform/CEdit.h"
#include "platform/CToolTipCtrl.h"

#include <QMetaObject>
#include <string>

class IBrowseChangeRoute;
class IPromptService;

constexpr DWORD BROWSE_STYLE_BUTTONLEFT = 0x01;
constexpr DWORD BROWSE_STYLE_GLYPH = 0x02;
constexpr DWORD BROWSE_STYLE_FLAT = 0x04;
constexpr DWORD BROWSE_STYLE_GLYPH_A = 0x08;
constexpr DWORD BROWSE_STYLE_GLYPH_B = 0x10;
constexpr DWORD BROWSE_STYLE_GLYPH_C = 0x20;
constexpr DWORD BROWSE_STYLE_EDITABLE = 0x40;
constexpr DWORD BROWSE_STYLE_FOLDER = 0x80;

class CBrowseCtrl : public CButton
{
public:
    static constexpr UINT kEditId = 12345;
    static constexpr UINT kToolId = 12346;

    CBrowseCtrl();
    ~CBrowseCtrl() override;

    // parent null = the application's main window; fails without either.
    BOOL Create(const CRect& rect, CWnd* parent, UINT id, DWORD browseStyle, UINT idCode);
    using CButton::Create;

    // The choosers ask through prompts; without one every browse is cancelled.
    void SetPromptService(IPromptService* prompts) { m_pPrompts = prompts; }

    void SetBrowseStyle(DWORD style);
    DWORD GetBrowseStyle() const { return m_dwBrowseStyle; }
    void SetTooltipText(const CString& text);
    void SetIdCode(UINT code) { m_nIdCode = code; }
    UINT GetIdCode() const { return m_nIdCode; }
    void SetFilter(const CString& filter) { m_strFilter = filter; }
    void SetFolderFlags(UINT flags) { m_nFolderFlags = flags; }
    UINT GetFolderFlags() const { return m_nFolderFlags; }
    void SetFileDialogTitle(const CString& title) { m_strDialogTitle = title; }
    void SetFolderDialogTitle(const CString& banner) { m_strFolderBanner = banner; }
    void SetPathName(const char* path);
    CString GetPathName() const;
    // 1 a path was chosen, 2 cancelled or a chooser is open already.
    int Browse();

    const CRect& ButtonRect() const { return m_rcButton; }
    const CRect& ContentRect() const { return m_rcContent; }
    const CRect& EditRect() const { return m_rcEdit; }
    CEdit& Edit() { return m_wndEdit; }
    int GetPathLength() const { return m_nPathLength; }
    bool IsPressed() const { return m_bPressed != 0; }
    bool IsHover() const { return m_bHover != 0; }
    CString GetButtonText() const { return m_strButtonText; }

    // The rectangles of a client area: the button at one side, its content inside, the edit
    // field in the rest. content is the glyph's or the caption's size.
    static void CalcLayout(const CRect& client, DWORD style, CSize content, CRect& button, CRect& contentRect,
                           CRect& edit);

    void DrawItem(DRAWITEMSTRUCT* dis) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnEnable(BOOL enable) override;
    void OnDestroy() override;

protected:
    void PreSubclassWindow() override;
    bool FilterHostEvent(QEvent* e) override;
    bool Initialize();
    bool CreateEdit();
    void Layout(bool moveEdit);
    void Click();
    void OnChangeEdit();
    void OnEditFocusChanged(bool focused);
    int BrowseFolder();
    int BrowseFile();
    void ShowChosen();
    void DrawGlyph(CDC* dc, DWORD glyph, bool disabled) const;

    UINT m_nIdCode = 0;
    CRect m_rcButton;
    CRect m_rcContent;
    CRect m_rcEdit;
    CEdit m_wndEdit;
    BOOL m_bEditFocused = FALSE;
    BOOL m_bCreatedByCreate = FALSE;
    DWORD m_dwBrowseStyle = BROWSE_STYLE_GLYPH | BROWSE_STYLE_GLYPH_A;
    BOOL m_bPressed = FALSE;
    BOOL m_bHover = FALSE;
    CToolTipCtrl m_wndTooltip;
    CString m_strTooltip = "Browse";
    CString m_strButtonText;
    BOOL m_bBusy = FALSE;
    CString m_strDialogTitle;
    CString m_strFolderBanner = "Please select a folder from the list:";
    int m_nPathLength = 0;
    BOOL m_bOpenFileDialog = TRUE;
    DWORD m_dwFileFlags = 0x882202;
    UINT m_nFolderFlags = 1;
    CString m_strDefExt;
    CString m_strFilter = "All Files (*.*)|*.*||";
    // The chosen path, or the chosen paths one after another, each ending in a zero byte, and a
    // final zero byte. Kept whole, however long.
    std::string m_pszPathBuffer;
    BOOL m_bTyped = FALSE;
    CString m_strTypedPath;
    IBrowseChangeRoute* m_pMainFrame = nullptr;
    BYTE m_bFetchFrame = 1;
    IPromptService* m_pPrompts = nullptr;
    QMetaObject::Connection m_focusWatch;
};
