/*
 * Joins a browse button and a path field in one owner-drawn button control whose edit is a child
 * window. Layout splits the client area between the two, and the rectangles it stores serve
 * painting, hit tests and the tooltip. A click, Space or Enter runs Browse, which opens a folder
 * or file dialog, stores the result and shows it in the edit; the parent then gets a posted
 * BN_CLICKED. Edit changes pass through OnChangeEdit, which notes typed text and informs the main
 * frame, while the busy flag keeps dialog results from being taken for typing.
 */
#include "CBrowseCtrl.h"

#include "IBrowseChangeRoute.h"
#include "platform/CDC.h"
#include "platform/CFileDialog.h"
#include "platform/CGdiObject.h"
#include "platform/CPrompt.h"
#include "platform/CSysInfo.h"
#include "platform/CWinApp.h"
#include "platform/CWndClass.h"
#include "platform/GdiDefs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

namespace
{
// Keeps the selection drawn while the edit lacks the focus, which is why OnEditFocusChanged takes
// it away by hand.
constexpr DWORD ES_NOHIDESEL_STYLE = 0x0100;
constexpr int kGlyphSize = 16;

// One pen line of a glyph, end pixel included; colours while enabled and while disabled.
struct GlyphLine
{
    COLORREF on;
    COLORREF off;
    int x0, y0, x1, y1;
};

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kOlive = RGB(128, 128, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kLight = RGB(192, 192, 192);
constexpr COLORREF kCyan = RGB(0, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);

// Open folder with a curved arrow at its top right.
const GlyphLine kArrowFolder[] = {
    {kBlack, kGrey, 0, 4, 0, 13},    {kBlack, kGrey, 1, 3, 4, 3},      {kBlack, kGrey, 5, 4, 8, 4},
    {kBlack, kGrey, 9, 5, 9, 6},     {kBlack, kGrey, 0, 13, 10, 13},   {kBlack, kGrey, 3, 7, 13, 7},
    {kBlack, kGrey, 3, 7, 0, 13},    {kBlack, kGrey, 13, 7, 10, 13},   {kWhite, kWhite, 1, 4, 1, 10},
    {kWhite, kWhite, 2, 4, 4, 4},    {kWhite, kWhite, 2, 5, 8, 5},     {kYellow, kLight, 4, 8, 11, 8},
    {kYellow, kLight, 3, 9, 10, 9},  {kYellow, kLight, 3, 10, 10, 10}, {kYellow, kLight, 2, 11, 9, 11},
    {kYellow, kLight, 2, 12, 9, 12}, {kOlive, kGrey, 2, 6, 8, 6},      {kOlive, kGrey, 10, 1, 12, 1},
    {kOlive, kGrey, 13, 2, 13, 4},   {kOlive, kGrey, 9, 2, 9, 2},      {kBlack, kGrey, 11, 4, 15, 4},
    {kBlack, kGrey, 12, 5, 14, 5},   {kBlack, kGrey, 13, 6, 13, 6},
};

// Open folder; its front flap dithered yellow and light grey.
const GlyphLine kOpenFolderLines[] = {
    {kBlack, kGrey, 0, 4, 0, 13},  {kBlack, kGrey, 1, 3, 4, 3},    {kBlack, kGrey, 5, 4, 11, 4},
    {kBlack, kGrey, 12, 5, 12, 6}, {kBlack, kGrey, 0, 13, 11, 13}, {kBlack, kGrey, 4, 7, 15, 7},
    {kBlack, kGrey, 4, 7, 0, 13},  {kBlack, kGrey, 15, 7, 11, 13}, {kWhite, kWhite, 1, 4, 1, 10},
    {kWhite, kWhite, 2, 4, 4, 4},  {kWhite, kWhite, 2, 5, 11, 5},  {kGrey, kGrey, 2, 6, 11, 6},
};

// Closed folder with a magnifying glass over its lower right.
const GlyphLine kSearchFolder[] = {
    {kBlack, kGrey, 1, 2, 4, 2},
    {kBlack, kGrey, 0, 3, 0, 13},
    {kBlack, kGrey, 5, 3, 13, 3},
    {kBlack, kGrey, 13, 4, 13, 7},
    {kBlack, kGrey, 0, 13, 8, 13},
    {kWhite, kWhite, 1, 3, 4, 3},
    {kWhite, kWhite, 1, 4, 12, 4},
    {kYellow, kLight, 1, 5, 12, 5},
    {kYellow, kLight, 1, 6, 12, 6},
    {kYellow, kLight, 1, 7, 12, 7},
    {kYellow, kLight, 1, 8, 9, 8},
    {kYellow, kLight, 1, 9, 8, 9},
    {kYellow, kLight, 1, 10, 8, 10},
    {kYellow, kLight, 1, 11, 8, 11},
    {kOlive, kLight, 1, 12, 8, 12},
    {kGrey, kGrey, 10, 8, 12, 8},
    {kGrey, kGrey, 9, 9, 9, 11},
    {kGrey, kGrey, 13, 9, 13, 11},
    {kGrey, kGrey, 10, 12, 12, 12},
    {kCyan, kWhite, 10, 9, 12, 9},
    {kCyan, kWhite, 11, 10, 12, 10},
    {kCyan, kWhite, 10, 11, 12, 11},
    {kBlue, RGB(128, 128, 129), 10, 10, 10, 10},
    {kLight, kLight, 12, 13, 12, 13},
    {kNavy, kGrey, 13, 12, 15, 14},
    {kNavy, kGrey, 12, 13, 14, 15},
};

bool Inside(const CRect& r, CPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void Shrink(CRect& r, int by)
{
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
}

void PenLine(CDC* dc, int x0, int y0, int x1, int y1, COLORREF c)
{
    CPen pen(PS_SOLID, 1, c);
    CPen* old = dc->SelectObject(&pen);
    // LineTo stops short of its end point, so SetPixel adds that pixel; a glyph line whose two
    // ends are the same is a single dot drawn by SetPixel alone.
    dc->MoveTo(x0, y0);
    dc->LineTo(x1, y1);
    dc->SetPixel(x1, y1, c);
    dc->SelectObject(old);
}
} // namespace

CBrowseCtrl::CBrowseCtrl() = default;

CBrowseCtrl::~CBrowseCtrl()
{
    // The connected lambda holds this, so the connection must not outlive the control.
    QObject::disconnect(m_focusWatch);
}

BOOL CBrowseCtrl::Create(const CRect& rect, CWnd* parent, UINT id, DWORD browseStyle, UINT idCode)
{
    if (!parent)
        parent = AfxGetMainWnd();
    if (!parent)
        return FALSE;
    // Set before the window exists: PreSubclassWindow checks it and leaves Initialize to this
    // method, which first stores the browse style that the layout and the edit depend on.
    m_bCreatedByCreate = TRUE;
    m_nIdCode = idCode;
    if (!CWnd::Create("BUTTON", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, rect, parent, id))
        return FALSE;
    m_dwBrowseStyle = browseStyle;
    return Initialize() ? TRUE : FALSE;
}

void CBrowseCtrl::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // The button type bits are replaced by owner-draw, so a button that was not made by Create is
    // painted by DrawItem too. The other style bits stay as they were.
    CWnd::m_dwStyle = (CWnd::m_dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW;
    if (!m_bCreatedByCreate)
        Initialize();
}

bool CBrowseCtrl::Initialize()
{
    if (!IsCreated())
        return false;
    Layout(false);
    // The window's caption becomes the button text and is then emptied, as DrawItem paints the
    // text itself. A button text that is already set wins over the caption.
    if (m_strButtonText.IsEmpty())
        m_strButtonText = GetWindowText();
    SetWindowText("");
    Layout(false); // the caption's extent is known now
    if (!CreateEdit())
        return false;
    if (!m_wndTooltip.IsCreated() && !m_wndTooltip.Create(this))
        return false;
    m_wndTooltip.AddTool(this, m_strTooltip, &m_rcButton, kToolId);
    // The edit's focus is watched as it changes, not polled.
    QPointer<QWidget> host = Host();
    // Host() as the context ends the connection with the widget, and the edit is looked up at each
    // call because SetBrowseStyle may have replaced it.
    m_focusWatch = QObject::connect(qApp, &QApplication::focusChanged, Host(),
                                    [this, host](QWidget*, QWidget* now)
                                    {
                                        if (host && m_wndEdit.Host())
                                            OnEditFocusChanged(now == m_wndEdit.Host());
                                    });
    return true;
}

// Makes the edit anew from the current browse style, since read-only is chosen at creation, and
// carries the old text over. It is placed at m_rcEdit, so Layout must have run first.
bool CBrowseCtrl::CreateEdit()
{
    CString text;
    if (m_wndEdit.IsCreated())
    {
        text = m_wndEdit.GetWindowText();
        m_wndEdit.DestroyWindow();
    }
    DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_NOHIDESEL_STYLE;
    if (!(m_dwBrowseStyle & BROWSE_STYLE_EDITABLE))
        style |= ES_READONLY;
    if (!IsWindowEnabled())
        style |= WS_DISABLED;
    if (!m_wndEdit.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", style, m_rcEdit, this, kEditId))
        return false;
    m_wndEdit.Host()->setFont(Host()->font());
    m_wndEdit.Host()->setContentsMargins(1, 0, 1, 0);
    if (!text.IsEmpty())
        m_wndEdit.SetWindowText(text);
    m_wndEdit.ShowWindow(SW_SHOW);
    return true;
}

// Splits the client into button, centred content and edit. A 200 by 22 client with a 16 by 16
// glyph and the button on the right gives a width of 16 + 11 = 27, so the button spans 173 to 200
// and the edit 0 to 173. The inner area is 175 to 198 by 2 to 20, and the content lands at 178, 3
// in its full size.
void CBrowseCtrl::CalcLayout(const CRect& client, DWORD style, CSize content, CRect& button,
                             CRect& contentRect, CRect& edit)
{
    button = client;
    const int width = std::max(content.cx, kGlyphSize) + 11;
    // A client no wider than the button is given to it whole, and the edit ends up with no width.
    if (client.Width() > width)
    {
        if (style & BROWSE_STYLE_BUTTONLEFT)
            button.right = button.left + width;
        else
            button.left = button.right - width;
    }
    CRect inner = button;
    Shrink(inner, 2);
    contentRect = CRect(inner.left, inner.top, inner.left + content.cx, inner.top + content.cy);
    if (inner.Height() > content.cy)
        contentRect.OffsetRect(0, (inner.Height() - content.cy) / 2);
    else
        contentRect.bottom = inner.bottom;
    if (inner.Width() > content.cx)
        contentRect.OffsetRect((inner.Width() - content.cx) / 2, 0);
    else
        contentRect.right = inner.right;
    edit = client;
    if (style & BROWSE_STYLE_BUTTONLEFT)
        edit.left = button.right;
    else
        edit.right = button.left;
}

// moveEdit is false where the edit does not exist yet or is about to be made anew from m_rcEdit,
// and true when the control has merely changed size.
void CBrowseCtrl::Layout(bool moveEdit)
{
    if (!IsCreated())
        return;
    CRect client;
    GetClientRect(&client);
    CSize content{kGlyphSize, kGlyphSize};
    if (!(m_dwBrowseStyle & BROWSE_STYLE_GLYPH))
    {
        const QFontMetrics fm(Host()->font());
        content = CSize{fm.horizontalAdvance(m_strButtonText.ToQString()), fm.height()};
    }
    CalcLayout(client, m_dwBrowseStyle, content, m_rcButton, m_rcContent, m_rcEdit);
    if (moveEdit && m_wndEdit.IsCreated())
        m_wndEdit.MoveWindow(m_rcEdit, TRUE);
    if (m_wndTooltip.IsCreated())
        m_wndTooltip.SetToolRect(this, kToolId, m_rcButton);
}

void CBrowseCtrl::OnSize(UINT type, int cx, int cy)
{
    CButton::OnSize(type, cx, cy);
    Layout(true);
}

void CBrowseCtrl::SetBrowseStyle(DWORD style)
{
    if (style == m_dwBrowseStyle)
        return;
    m_dwBrowseStyle = style;
    if (!IsCreated())
        return;
    Layout(false);
    CreateEdit();
    Invalidate();
    UpdateWindow();
}

void CBrowseCtrl::SetTooltipText(const CString& text)
{
    m_strTooltip = text;
    if (m_wndTooltip.IsCreated())
        m_wndTooltip.UpdateTipText(text, this, kToolId);
}

void CBrowseCtrl::SetPathName(const char* path)
{
    // The edit's text first: its change goes through the route while the old path is kept.
    if (m_wndEdit.IsCreated())
        m_wndEdit.SetWindowText(path ? path : "");
    // The stored path keeps an explicit zero as part of the string, like each entry in the list
    // BrowseFile builds: "abc" gives four characters. A null path leaves the buffer empty.
    m_pszPathBuffer.clear();
    if (path)
        m_pszPathBuffer.assign(path).push_back('\0');
}

CString CBrowseCtrl::GetPathName() const
{
    // c_str() ends at the first zero, so of several chosen files this is the first. A typed path
    // takes precedence once it differs.
    const CString first(m_pszPathBuffer.c_str());
    if (m_bTyped && m_strTypedPath != first)
        return m_strTypedPath;
    return first;
}

int CBrowseCtrl::Browse()
{
    // The dialogs run modally, so another click could come in while one is open; it gets 2, the
    // same answer as a cancelled dialog. A choice gives 1.
    if (m_bBusy)
        return 2;
    // The flag also tells OnChangeEdit that the new edit text was not typed.
    m_bBusy = TRUE;
    const int result = (m_dwBrowseStyle & BROWSE_STYLE_FOLDER) ? BrowseFolder() : BrowseFile();
    m_bBusy = FALSE;
    return result;
}

int CBrowseCtrl::BrowseFolder()
{
    if (!m_pPrompts)
        return 2;
    const CString preselect = GetPathName();
    CFolderDialog dlg(*m_pPrompts, m_strDialogTitle, m_strFolderBanner, m_nFolderFlags,
                      preselect.IsEmpty() ? nullptr : static_cast<const char*>(preselect), GetParent());
    if (dlg.DoModal() != IDOK)
        return 2;
    const CString folder = dlg.GetFolderPath();
    m_pszPathBuffer.assign(folder).push_back('\0');
    m_nPathLength = folder.GetLength();
    ShowChosen();
    // A path typed earlier must no longer win over the chosen folder in GetPathName.
    m_bTyped = FALSE;
    m_strTypedPath = folder;
    return 1;
}

int CBrowseCtrl::BrowseFile()
{
    if (!m_pPrompts)
        return 2;
    CFileDialog dlg(*m_pPrompts, m_bOpenFileDialog,
                    m_strDefExt.IsEmpty() ? nullptr : static_cast<const char*>(m_strDefExt), nullptr,
                    m_dwFileFlags, m_strFilter, GetParent());
    if (!m_strDialogTitle.IsEmpty())
        dlg.m_ofn.lpstrTitle = m_strDialogTitle;
    if (dlg.DoModal() != IDOK)
        return 2;
    // Each name ends with a zero and one more closes the list: "a" and "bc" become a, 0, b, c, 0,
    // 0, so m_nPathLength is 6.
    std::string buffer;
    for (POSITION pos = dlg.GetStartPosition(); pos;)
    {
        const CString name = dlg.GetNextPathName(pos);
        buffer.append(name.GetString(), static_cast<size_t>(name.GetLength()));
        buffer.push_back('\0');
    }
    buffer.push_back('\0');
    m_pszPathBuffer = buffer;
    m_nPathLength = static_cast<int>(buffer.size());
    ShowChosen();
    m_bTyped = FALSE;
    m_strTypedPath = CString(m_pszPathBuffer.c_str());
    return 1;
}

void CBrowseCtrl::ShowChosen()
{
    if (!m_wndEdit.IsCreated())
        return;
    m_wndEdit.SetWindowText(CString(m_pszPathBuffer.c_str()));
    m_wndEdit.SetSel(0, -1);
}

void CBrowseCtrl::Click()
{
    Browse();
    // The parent is told after Browse has ended, whatever its result, and by a posted message, so
    // its handler does not run inside this call.
    if (CWnd* parent = GetParent(); parent && parent->IsCreated())
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), 0);
}

BOOL CBrowseCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE)
    {
        OnChangeEdit();
        return TRUE;
    }
    return CButton::OnCommand(wParam, lParam);
}

void CBrowseCtrl::OnChangeEdit()
{
    // Text put in by Browse is not a typed path, as m_bBusy is set then, and a read-only edit
    // yields none. The route below is told in either case.
    if (!m_bBusy && (m_dwBrowseStyle & BROWSE_STYLE_EDITABLE))
    {
        m_strTypedPath = m_wndEdit.GetWindowText();
        m_bTyped = TRUE;
    }
    // The main window is looked for until there is one: a page may load its paths before the
    // frame has taken its place as the main window.
    if (m_bFetchFrame)
    {
        m_pMainFrame = dynamic_cast<IBrowseChangeRoute*>(AfxGetMainWnd());
        if (m_pMainFrame)
            m_bFetchFrame = 0;
    }
    if (!m_pMainFrame)
        return;
    CEdit* edit = &m_wndEdit;
    // The code given to Create picks the one frame handler that hears of this field; with a code
    // not listed here the change goes no further.
    switch (m_nIdCode)
    {
    case 301:
        m_pMainFrame->OnChangeMWTargetDirectory(edit);
        break;
    case 302:
        m_pMainFrame->OnChangeIONIOTargetDirectory(edit);
        break;
    case 303:
        m_pMainFrame->OnChangeDMTargetDirectory(edit);
        break;
    case 304:
        m_pMainFrame->OnChangeIDENTTargetDirectory(edit);
        break;
    case 311:
        m_pMainFrame->OnChangeMeasureStartAddProg(edit);
        break;
    case 312:
        m_pMainFrame->OnChangeMeasureStopAddProg(edit);
        break;
    case 315:
        m_pMainFrame->OnChangeExpFileDirectory(edit);
        break;
    default:
        break;
    }
}

// m_bEditFocused turns repeated reports into single changes: the whole text is selected when the
// edit gains the focus, and the selection is dropped when it loses it.
void CBrowseCtrl::OnEditFocusChanged(bool focused)
{
    if (!focused && m_bEditFocused)
    {
        m_bEditFocused = FALSE;
        m_wndEdit.SetSel(-1, -1);
    }
    else if (focused && !m_bEditFocused)
    {
        m_bEditFocused = TRUE;
        m_wndEdit.SetSel(0, -1);
    }
}

void CBrowseCtrl::OnSetFocus(CWnd* oldWnd)
{
    CButton::OnSetFocus(oldWnd);
    // Coming from the edit, the focus stays on the button; handing it straight back would make it
    // impossible to tab backwards out of the control.
    if (m_bEditFocused || oldWnd == &m_wndEdit || !m_wndEdit.IsCreated())
        return;
    // Set before SetFocus, so that the focusChanged report finds it set and does not select a
    // second time.
    m_bEditFocused = TRUE;
    m_wndEdit.SetFocus();
    m_wndEdit.SetSel(0, -1);
}

void CBrowseCtrl::OnEnable(BOOL enable)
{
    CButton::OnEnable(enable);
    if (m_wndEdit.IsCreated())
        m_wndEdit.EnableWindow(enable);
    Invalidate();
}

void CBrowseCtrl::OnDestroy()
{
    // Disconnected first, as destroying the edit can move the focus and would call back into a
    // control that is being taken apart.
    QObject::disconnect(m_focusWatch);
    if (m_wndEdit.IsCreated())
        m_wndEdit.DestroyWindow();
    if (m_wndTooltip.IsCreated())
        m_wndTooltip.DestroyWindow();
    CButton::OnDestroy();
}

BOOL CBrowseCtrl::PreTranslateMessage(MSG* msg)
{
    m_wndTooltip.RelayEvent(msg);
    // Enter in the button or in the edit opens the dialog; TRUE ends the key here, before a
    // default button could take it.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
        (msg->hwnd == GetSafeHwnd() || (m_wndEdit.IsCreated() && msg->hwnd == m_wndEdit.GetSafeHwnd())))
    {
        Click();
        return TRUE;
    }
    return CButton::PreTranslateMessage(msg);
}

bool CBrowseCtrl::FilterHostEvent(QEvent* e)
{
    // The button's own mouse and keys are ours, so the push button never reports a click itself.
    switch (e->type())
    {
    case QEvent::MouseButtonPress:
    // A quick second press arrives as a double click and must count as a press, or its release
    // would find no capture and do nothing.
    case QEvent::MouseButtonDblClick:
    {
        auto* me = static_cast<QMouseEvent*>(e);
        const CPoint pt(me->position().toPoint().x(), me->position().toPoint().y());
        if (me->button() == Qt::LeftButton && Inside(m_rcButton, pt))
        {
            if (m_wndEdit.IsCreated())
                m_wndEdit.SetSel(-1, -1);
            SetCapture();
            m_bPressed = TRUE;
            Invalidate();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
    {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton || GetCapture() != this)
            return true;
        const CPoint pt(me->position().toPoint().x(), me->position().toPoint().y());
        // The capture and the pressed look are ended before Click, which may stay in a modal
        // dialog for long. Letting go outside the button abandons the click.
        ReleaseCapture();
        m_bPressed = FALSE;
        Invalidate();
        if (Inside(m_rcButton, pt))
            Click();
        return true;
    }
    case QEvent::MouseMove:
    {
        auto* me = static_cast<QMouseEvent*>(e);
        const CPoint pt(me->position().toPoint().x(), me->position().toPoint().y());
        const bool inside = Inside(m_rcButton, pt);
        if (inside && !m_bHover)
        {
            m_bHover = TRUE;
            if (GetCapture() == this)
                m_bPressed = TRUE;
            Invalidate();
        }
        else if (!inside && m_bHover)
        {
            m_bHover = FALSE;
            m_bPressed = FALSE;
            Invalidate();
        }
        return true;
    }
    case QEvent::Leave:
        if (m_bHover)
        {
            m_bHover = FALSE;
            m_bPressed = FALSE;
            Invalidate();
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    {
        auto* ke = static_cast<QKeyEvent*>(e);
        // A held Space sends repeats; passing over them leaves one press and one click, made on
        // release.
        if (ke->key() != Qt::Key_Space || ke->isAutoRepeat())
            return false;
        m_bPressed = e->type() == QEvent::KeyPress;
        Invalidate();
        if (e->type() == QEvent::KeyRelease)
            Click();
        return true;
    }
    default:
        return false;
    }
}

void CBrowseCtrl::DrawItem(DRAWITEMSTRUCT* dis)
{
    CDC* dc = dis->hDC;
    const bool disabled = !IsWindowEnabled();
    dc->FillSolidRect(m_rcButton, GetSysColor(COLOR_BTNFACE));
    CRect outer = m_rcButton;
    if (m_dwBrowseStyle & BROWSE_STYLE_FLAT)
    {
        if (m_bPressed)
            dc->Draw3dRect(outer, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DHILIGHT));
        else if (m_bHover)
            dc->Draw3dRect(outer, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
    }
    else
    {
        CRect inner = outer;
        Shrink(inner, 1);
        if (m_bPressed)
        {
            dc->Draw3dRect(outer, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DDKSHADOW));
            dc->Draw3dRect(inner, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW));
        }
        else
        {
            dc->Draw3dRect(outer, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DDKSHADOW));
            dc->Draw3dRect(inner, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DSHADOW));
        }
    }
    CRect content = m_rcContent;
    if (m_bPressed)
        content.OffsetRect(1, 1);
    if (content.IsRectEmpty())
        return;
    // The content is drawn in a bitmap of its own size, so that text or glyph is cut off at
    // m_rcContent and reaches the screen in one copy.
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(dc, content.Width(), content.Height());
    CBitmap* oldBmp = mem.SelectObject(&bmp);
    mem.FillSolidRect(CRect(0, 0, content.Width(), content.Height()), GetSysColor(COLOR_BTNFACE));
    if (m_dwBrowseStyle & BROWSE_STYLE_GLYPH)
    {
        for (DWORD glyph : {BROWSE_STYLE_GLYPH_A, BROWSE_STYLE_GLYPH_B, BROWSE_STYLE_GLYPH_C})
            if (m_dwBrowseStyle & glyph)
            {
                DrawGlyph(&mem, glyph, disabled);
                break;
            }
    }
    else if (!m_strButtonText.IsEmpty())
    {
        mem.SetBkMode(TRANSPARENT);
        CFont font;
        font.FromQFont(Host()->font());
        CFont* oldFont = mem.SelectObject(&font);
        if (disabled)
        {
            // Disabled text looks embossed: a light copy one pixel down and right, then the dark
            // one over it.
            mem.SetTextColor(GetSysColor(COLOR_3DHILIGHT));
            mem.TextOut(1, 1, m_strButtonText);
            mem.SetTextColor(GetSysColor(COLOR_3DSHADOW));
        }
        else
            mem.SetTextColor(GetSysColor(COLOR_BTNTEXT));
        mem.TextOut(0, 0, m_strButtonText);
        mem.SelectObject(oldFont);
    }
    dc->BitBlt(content.left, content.top, content.Width(), content.Height(), &mem, 0, 0, SRCCOPY);
    // The bitmap must leave the context first: bmp is declared after mem and is therefore
    // destroyed before it.
    mem.SelectObject(oldBmp);
}

void CBrowseCtrl::DrawGlyph(CDC* dc, DWORD glyph, bool disabled) const
{
    auto draw = [&](const GlyphLine* lines, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            PenLine(dc, lines[i].x0, lines[i].y0, lines[i].x1, lines[i].y1,
                    disabled ? lines[i].off : lines[i].on);
    };
    if (glyph == BROWSE_STYLE_GLYPH_A)
        draw(kArrowFolder, std::size(kArrowFolder));
    else if (glyph == BROWSE_STYLE_GLYPH_C)
        draw(kSearchFolder, std::size(kSearchFolder));
    else
    {
        draw(kOpenFolderLines, std::size(kOpenFolderLines));
        // The front flap: yellow and light grey in a checker.
        for (int y = 8; y <= 12; ++y)
        {
            // The flap leans left on its way down: row 8 covers x 5 to 13, row 9 covers 4 to 12,
            // rows 10 and 11 cover 3 to 11 and row 12 covers 2 to 10, nine pixels in each.
            const int left = 4 - (y - 7) * 2 / 3 + 1;
            const int right = 14 - (y - 7) * 2 / 3;
            // Pixels with an odd x + y are yellow, such as 5, 8, and the others light grey; while
            // disabled both are light grey and the checker disappears.
            for (int x = left; x < right; ++x)
                dc->SetPixel(x, y, ((x + y) % 2) ? (disabled ? kLight : kYellow) : kLight);
        }
    }
}
