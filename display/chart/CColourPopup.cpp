/*
 * Runs the palette from window creation to its own deletion. The constructor creates the window,
 * measures the texts, lays out boxes and cells, registers the tooltips and captures the mouse.
 * Mouse moves and arrow keys lead to ChangeSelection, which repaints the highlight and sends its
 * colour to the parent; a button release, Enter, Space, Escape or the loss of activation leads to
 * EndSelection, which settles the colour, sends it and destroys the window. Two cell numbers drive
 * the drawing: m_nCurrentSel is the highlight and m_nChosenColourSel the cell of the opening
 * colour. Hit testing, tooltips and painting rely on the rectangles from SetWindowSize, so the
 * layout comes first.
 */
#include "display/chart/CColourPopup.h"

#include "display/chart/CColorButton.h"
#include "platform/CDC.h"
#include "platform/CPrompt.h"
#include "platform/CSysInfo.h"
#include "platform/CWndClass.h"

#include <algorithm>

namespace
{
constexpr const char* kClassName = "ColourPopup";
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_SAVEBITS = 0x0800;

void RegisterPopupClass()
{
    // The class is registered once per program run; later popups find it and leave.
    if (FindWndClass(kClassName))
        return;
    WNDCLASS wc;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_CLASSDC | CS_SAVEBITS;
    wc.hCursor = nullptr;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kClassName;
    AfxRegisterClass(&wc);
}

// Right and bottom edges are outside, so rectangles that touch never share a point: with left 2
// and right 20, x = 19 is in and x = 20 is out.
bool Contains(const CRect& r, CPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Takes dx from both sides, so an 18 pixel width deflated by 3 leaves 12.
CRect Deflated(const CRect& r, int dx, int dy)
{
    return CRect(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
}
} // namespace

// The order is the screen layout: the position in this table is the cell number, with eight cells
// to a row, so "Dark yellow" at index 10 stands in row 1, column 2. The names are the tooltip
// texts. When entries are added or removed, kColourCount has to follow, and NextCell has its own
// constant for the eight columns.
const std::array<ColourTableEntry, CColourPopup::kColourCount> CColourPopup::kColours = {{
    {RGB(0, 0, 0), "Black"},
    {RGB(165, 42, 0), "Brown"},
    {RGB(0, 64, 64), "Dark Olive Green"},
    {RGB(0, 85, 0), "Dark Green"},
    {RGB(0, 0, 94), "Dark Teal"},
    {RGB(0, 0, 139), "Dark blue"},
    {RGB(75, 0, 130), "Indigo"},
    {RGB(40, 40, 40), "Dark grey"},
    {RGB(139, 0, 0), "Dark red"},
    {RGB(255, 104, 32), "Orange"},
    {RGB(139, 139, 0), "Dark yellow"},
    {RGB(0, 147, 0), "Green"},
    {RGB(56, 142, 142), "Teal"},
    {RGB(0, 0, 255), "Blue"},
    {RGB(123, 123, 192), "Blue-grey"},
    {RGB(102, 102, 102), "Grey - 40"},
    {RGB(255, 0, 0), "Red"},
    {RGB(255, 173, 91), "Light orange"},
    {RGB(50, 205, 50), "Lime"},
    {RGB(60, 179, 113), "Sea green"},
    {RGB(127, 255, 212), "Aqua"},
    {RGB(125, 158, 192), "Light blue"},
    {RGB(128, 0, 128), "Violet"},
    {RGB(127, 127, 127), "Grey - 50"},
    {RGB(255, 192, 203), "Pink"},
    {RGB(255, 215, 0), "Gold"},
    {RGB(255, 255, 0), "Yellow"},
    {RGB(0, 255, 0), "Bright green"},
    {RGB(64, 224, 208), "Turquoise"},
    {RGB(192, 255, 255), "Skyblue"},
    {RGB(72, 0, 72), "Plum"},
    {RGB(192, 192, 192), "Light grey"},
    {RGB(255, 228, 225), "Rose"},
    {RGB(210, 180, 140), "Tan"},
    {RGB(255, 255, 224), "Light yellow"},
    {RGB(152, 251, 152), "Pale green "},
    {RGB(175, 238, 238), "Pale turquoise"},
    {RGB(104, 131, 139), "Pale blue"},
    {RGB(230, 230, 250), "Lavender"},
    {RGB(255, 255, 255), "White"},
}};

CColourPopup::CColourPopup()
{
    Initialise();
}

CColourPopup::CColourPopup(CPoint point, COLORREF colour, CWnd* parentWnd, const char* defaultText,
                           const char* customText, IPromptService* prompt)
    : m_pPrompt(prompt)
{
    // Has to precede Create, which measures with the font, margin and box size set here.
    Initialise();
    m_crColour = m_crInitialColour = colour;
    m_pParent = parentWnd;
    // The result is not passed on: after a failed creation the object exists without a window, and
    // IsCreated tells the difference.
    Create(point, colour, parentWnd, defaultText, customText);
}

CColourPopup::~CColourPopup()
{
    m_Font.DeleteObject();
}

void CColourPopup::Initialise()
{
    m_nNumColours = kColourCount;
    m_nNumColumns = 8;
    // Rounds up so that a partly filled last row counts: (40 + 7) / 8 = 5.
    m_nNumRows = (m_nNumColours + m_nNumColumns - 1) / m_nNumColumns;
    m_nBoxSize = 18;
    m_nMargin = GetSystemMetrics(SM_CXEDGE);
    // A swatch is inset by the margin and one more pixel on both sides and must keep at least 5
    // pixels. With a margin of 2, 18 - 4 - 2 = 12 is enough; with a margin of 6 only 4 would
    // remain, so the box grows to 5 + 12 + 2 = 19.
    if (m_nBoxSize - 2 * m_nMargin - 2 < 5)
        m_nBoxSize = 5 + 2 * m_nMargin + 2;
    m_nCurrentSel = kInvalidColour;
    m_nChosenColourSel = kInvalidColour;
    NONCLIENTMETRICS ncm;
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0))
        m_Font.CreateFontIndirect(&ncm.lfMessageFont);
}

// Returns FALSE if the window can't be created, before anything is measured or captured. The order
// of the later steps matters: the texts decide the layout, and the layout decides the tooltip
// rectangles.
BOOL CColourPopup::Create(CPoint point, COLORREF colour, CWnd* parentWnd, const char* defaultText,
                          const char* customText)
{
    m_pParent = parentWnd;
    m_crColour = m_crInitialColour = colour;
    RegisterPopupClass();
    // The keyboard focus stays on the button, which hands the keys over.
    if (!CWnd::CreateEx(WS_EX_NOACTIVATE, kClassName, "", WS_VISIBLE | WS_POPUP,
                        CRect(point.x, point.y, point.x + 100, point.y + 100), parentWnd, 0))
        return FALSE;
    // The 100 by 100 pixels above are provisional; SetWindowSize keeps just the top left corner
    // and works out the rest.
    m_strDefaultText = defaultText ? defaultText : "";
    m_strCustomText = customText ? customText : "";
    SetWindowSize();
    CreateToolTips();
    // Marks the cell of the opening colour but sets no highlight: m_nCurrentSel stays at -1 until
    // the mouse or a key picks a cell.
    FindCellFromColour(m_crInitialColour);
    // With the capture, a release outside the window also arrives at OnLButtonUp, which can then
    // cancel.
    SetCapture();
    return TRUE;
}

// Clearing the parent first silences both the closing message and the notice in PostNcDestroy.
// While the colour chooser is open the window is left alone, because EndSelection is still running
// on this object; it destroys the window itself once the chooser returns.
void CColourPopup::ForgetOwner()
{
    m_pParent = nullptr;
    if (!m_bChildWindowVisible && IsCreated())
        DestroyWindow();
}

// The last call the window makes on this object, which must therefore have been allocated with
// new. The button drops its pointer before the delete; a null parent or one of another type fails
// the cast and is passed over. No member may be touched afterwards.
void CColourPopup::PostNcDestroy()
{
    if (auto* button = dynamic_cast<CColorButton*>(m_pParent))
        button->OnPopupDestroyed(this);
    delete this;
}

// ---- table and cells ----

int CColourPopup::FindCellFromColour(COLORREF colour, bool hasDefaultText, bool hasCustomText)
{
    // CLR_DEFAULT has its top byte set and RGB values don't, so without a default text it matches
    // no table entry and falls through to the last line.
    if (colour == CLR_DEFAULT && hasDefaultText)
        return kDefaultBoxValue;
    for (int i = 0; i < kColourCount; ++i)
    {
        if (kColours[static_cast<size_t>(i)].crColour == colour)
            return i;
    }
    // A colour outside the table, such as RGB(1, 2, 3), counts as one from the chooser and marks
    // the custom box if there is one.
    return hasCustomText ? kCustomBoxValue : kInvalidColour;
}

void CColourPopup::FindCellFromColour(COLORREF colour)
{
    m_nChosenColourSel = FindCellFromColour(colour, !m_strDefaultText.IsEmpty(), !m_strCustomText.IsEmpty());
}

// Boxes and "nothing" have negative numbers and give -1, as do indices past the table. Cell 13 is
// in row 1, and GetColumn gives 5 for it.
int CColourPopup::GetRow(int index) const
{
    return index < 0 || index >= m_nNumColours ? -1 : index / m_nNumColumns;
}

int CColourPopup::GetColumn(int index) const
{
    return index < 0 || index >= m_nNumColours ? -1 : index % m_nNumColumns;
}

// The inverse of GetRow and GetColumn: row 2, column 3 is 2 * 8 + 3 = 19. The second test covers a
// last row that isn't full, where a valid row and column can still lie past the last colour.
int CColourPopup::GetIndex(int row, int col) const
{
    if (row < 0 || col < 0 || row >= m_nNumRows || col >= m_nNumColumns)
        return kInvalidColour;
    const int index = row * m_nNumColumns + col;
    return index < m_nNumColours ? index : kInvalidColour;
}

// The one source of cell positions for painting, repainting and tooltips. It returns FALSE and
// leaves rect untouched for an index that is no cell, so callers have to test the result.
BOOL CColourPopup::GetCellRect(int index, CRect* rect) const
{
    if (index == kCustomBoxValue)
    {
        *rect = m_CustomTextRect;
        return TRUE;
    }
    if (index == kDefaultBoxValue)
    {
        *rect = m_DefaultTextRect;
        return TRUE;
    }
    if (index < 0 || index >= m_nNumColours)
        return FALSE;
    // With a margin of 2, boxes of 18 and no default box, cell 10 runs from x = 2 * 18 + 2 = 38 to
    // 56 and from y = 18 + 2 = 20 to 38.
    rect->left = GetColumn(index) * m_nBoxSize + m_nMargin;
    rect->top = GetRow(index) * m_nBoxSize + m_nMargin;
    // The default box lies above the grid and pushes it down by its height and one more margin.
    if (!m_strDefaultText.IsEmpty())
        rect->top += m_nMargin + m_DefaultTextRect.Height();
    rect->right = rect->left + m_nBoxSize;
    rect->bottom = rect->top + m_nBoxSize;
    return TRUE;
}

// ---- layout ----

void CColourPopup::SetWindowSize()
{
    CSize textSize(0, 0);
    if (!m_strDefaultText.IsEmpty() || !m_strCustomText.IsEmpty())
    {
        // The texts must be measured in the font DrawTextBox paints with, or they may not fit
        // their boxes.
        CClientDC dc(this);
        CFont* oldFont = dc.SelectObject(&m_Font);
        const CSize customSize = m_strCustomText.IsEmpty() ? CSize(0, 0) : dc.GetTextExtent(m_strCustomText);
        const CSize defaultSize =
            m_strDefaultText.IsEmpty() ? CSize(0, 0) : dc.GetTextExtent(m_strDefaultText);
        // Both boxes take the larger text's size, so they come out equally wide and high.
        textSize.cx = std::max(customSize.cx, defaultSize.cx);
        textSize.cy = std::max(customSize.cy, defaultSize.cy);
        dc.SelectObject(oldFont);
        textSize.cx += 2 * m_nMargin;
        // Leaves room for the frames around the text: a text height of 13 with a margin of 2
        // becomes 13 + 8 + 2 = 23.
        textSize.cy += 2 * m_nMargin + 2 * m_nMargin + 2;
    }

    CRect window;
    GetWindowRect(&window);
    // The bare grid with a margin all round: 8 * 18 + 4 = 148 by 5 * 18 + 4 = 94 pixels at a
    // margin of 2. The boxes are added below.
    m_WindowRect = CRect(window.left, window.top, window.left + m_nNumColumns * m_nBoxSize + 2 * m_nMargin,
                         window.top + m_nNumRows * m_nBoxSize + 2 * m_nMargin);

    if (!m_strDefaultText.IsEmpty())
    {
        // A long text widens the window, not the cells, which stay at the left.
        if (textSize.cx > m_WindowRect.Width())
            m_WindowRect.right = m_WindowRect.left + textSize.cx;
        // Client coordinates. With a text size of 23 and a margin of 2 the box runs from y = 2 to
        // 27, 25 high; the window grows by 25 + 4 to 123, and the cells start at 29.
        m_DefaultTextRect = CRect(m_nMargin, m_nMargin, m_nMargin + m_WindowRect.Width() - 2 * m_nMargin,
                                  textSize.cy + 2 * m_nMargin);
        m_WindowRect.bottom += m_DefaultTextRect.Height() + 2 * m_nMargin;
    }
    if (!m_strCustomText.IsEmpty())
    {
        // Takes effect when there is no default box; otherwise the window already has this width.
        if (textSize.cx > m_WindowRect.Width())
            m_WindowRect.right = m_WindowRect.left + textSize.cx;
        // The box starts at the bottom of what has been laid out so far, so the default box must
        // already be counted. Continuing the example, it runs from 123 to 148 and the window ends
        // up 152 high.
        const int h = m_WindowRect.Height();
        m_CustomTextRect = CRect(m_nMargin, h, m_nMargin + m_WindowRect.Width() - 2 * m_nMargin,
                                 h + m_nMargin + textSize.cy);
        m_WindowRect.bottom += m_CustomTextRect.Height() + 2 * m_nMargin;
    }

    // Keep it on the screen; past the bottom edge it opens above the button instead.
    const int cxScreen = GetSystemMetrics(SM_CXSCREEN);
    const int cyScreen = GetSystemMetrics(SM_CYSCREEN);
    if (m_WindowRect.right > cxScreen)
        m_WindowRect.OffsetRect(-(m_WindowRect.right - cxScreen), 0);
    // Comes after the right edge so that the left edge wins: a window wider than the screen starts
    // at 0.
    if (m_WindowRect.left < 0)
        m_WindowRect.OffsetRect(-m_WindowRect.left, 0);
    if (m_WindowRect.bottom > cyScreen)
    {
        CRect owner;
        if (m_pParent)
            m_pParent->GetWindowRect(&owner);
        // For a popup created at the button's lower edge, this puts its bottom on the button's
        // upper edge: a button from 700 to 724 and a popup from 724 to 876 give a shift of 24 +
        // 152 = 176, to 548 to 700.
        m_WindowRect.OffsetRect(0, -(owner.Height() + m_WindowRect.Height()));
    }
    MoveWindow(m_WindowRect, TRUE);
}

void CColourPopup::CreateToolTips()
{
    // Without the control the palette still works, just without colour names.
    if (!m_ToolTip.Create(this))
        return;
    // One tool per cell: the control keeps one tool per window and id.
    for (int i = 0; i < m_nNumColours; ++i)
    {
        CRect rect;
        if (!GetCellRect(i, &rect))
            continue;
        // Tool ids are the cell number plus one. The two boxes get no tool, as they show their
        // text anyway.
        m_ToolTip.AddTool(this, kColours[static_cast<size_t>(i)].szName, &rect, static_cast<UINT_PTR>(i + 1));
    }
}

// ---- messages ----

const CMessageMap* CColourPopup::GetMessageMap() const
{
    using M = MapOf<CColourPopup>;
    // Built once and shared by all popups; messages not listed go on to the base class's map.
    static const CMessageMap map{CWnd::GetMessageMap(),
                                 {M::Message(WM_KEYDOWN, &CColourPopup::OnKeyDownMsg)}};
    return &map;
}

LRESULT CColourPopup::OnKeyDownMsg(WPARAM wParam, LPARAM lParam)
{
    // lParam carries the repeat count in its low word and the key flags in its high word.
    OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    return 0;
}

BOOL CColourPopup::PreTranslateMessage(MSG* msg)
{
    // Runs before the capture test, so the tooltips also see the messages dropped below.
    m_ToolTip.RelayEvent(msg);
    // Someone took the mouse: take it back and drop that message.
    if (CWnd* capture = GetCapture(); capture && capture != this && !m_bChildWindowVisible)
    {
        // A free capture is not reclaimed, and the chooser may hold it while m_bChildWindowVisible
        // is set. TRUE stops the message from being dispatched.
        SetCapture();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

// Finds the cell by division instead of testing 40 rectangles. Without a default box, the point
// (40, 22) becomes (38, 20) after the margin of 2, and 20 / 18 = 1 and 38 / 18 = 2 give row 1,
// column 2, cell 10.
void CColourPopup::OnMouseMove(UINT flags, CPoint pt)
{
    pt.x -= m_nMargin;
    pt.y -= m_nMargin;
    int newSel = kInvalidColour;
    if (!m_strCustomText.IsEmpty() && Contains(m_CustomTextRect, pt))
        newSel = kCustomBoxValue;
    else if (!m_strDefaultText.IsEmpty() && Contains(m_DefaultTextRect, pt))
        newSel = kDefaultBoxValue;
    else
    {
        if (!m_strDefaultText.IsEmpty())
            pt.y -= m_DefaultTextRect.Height();
        newSel = GetIndex(pt.y / m_nBoxSize, pt.x / m_nBoxSize);
        // Integer division rounds towards zero, so -5 / 18 is 0 and a point left of or above the
        // grid would pass for the first column or row.
        if (pt.x < 0 || pt.y < 0)
            newSel = kInvalidColour;
    }
    // Between or outside the cells the last highlight stays, and moving within one cell sends the
    // parent nothing.
    if (newSel != kInvalidColour && newSel != m_nCurrentSel)
        ChangeSelection(newSel);
    CWnd::OnMouseMove(flags, pt);
}

void CColourPopup::OnLButtonUp(UINT, CPoint)
{
    // The window rectangle is in screen coordinates, so the cursor is read in them too. A release
    // inside the window but over no cell still ends as OK, with the colour last highlighted or the
    // opening colour.
    CPoint cursor;
    GetCursorPos(&cursor);
    CRect window;
    GetWindowRect(&window);
    EndSelection(Contains(window, cursor) ? WM_COLOURPOPUP_SELENDOK : WM_COLOURPOPUP_SELENDCANCEL);
}

// The cells form a ring: default box, colours 0 to 39, custom box, and back to the default box,
// with absent boxes skipped. It works without a window or any member.
int CColourPopup::NextCell(int current, UINT vk, bool hasDefault, bool hasCustom)
{
    constexpr int last = kColourCount - 1;
    constexpr int columns = 8;
    // False for the boxes and for -1, when nothing is highlighted.
    const bool isCell = current >= 0 && current < kColourCount;
    switch (vk)
    {
    case VK_DOWN:
        if (current == kDefaultBoxValue)
            return 0;
        if (current == kCustomBoxValue)
            return hasDefault ? kDefaultBoxValue : 0;
        if (isCell && current + columns < kColourCount)
            return current + columns;
        // Reached from the last row, where for instance 35 + 8 = 43 is past the end, and also when
        // nothing is highlighted.
        return hasCustom ? kCustomBoxValue : hasDefault ? kDefaultBoxValue : 0;
    case VK_UP:
        if (current == kDefaultBoxValue)
            return hasCustom ? kCustomBoxValue : last;
        if (current == kCustomBoxValue)
            return last;
        if (isCell && current >= columns)
            return current - columns;
        // Reached from cells 0 to 7 and when nothing is highlighted; cell 10 goes to 2 above.
        return hasDefault ? kDefaultBoxValue : hasCustom ? kCustomBoxValue : last;
    case VK_RIGHT:
        if (current == kDefaultBoxValue)
            return 0;
        if (current == kCustomBoxValue)
            return hasDefault ? kDefaultBoxValue : 0;
        // Runs on across row ends: from 7, the end of the first row, to 8.
        if (isCell && current + 1 < kColourCount)
            return current + 1;
        // Unlike Down, Right starts at the first colour when nothing is highlighted yet.
        if (!isCell)
            return 0;
        return hasCustom ? kCustomBoxValue : hasDefault ? kDefaultBoxValue : 0;
    case VK_LEFT:
        if (current == kDefaultBoxValue)
            return hasCustom ? kCustomBoxValue : last;
        if (current == kCustomBoxValue)
            return last;
        if (isCell && current > 0)
            return current - 1;
        // Reached from cell 0 and when nothing is highlighted.
        return hasDefault ? kDefaultBoxValue : hasCustom ? kCustomBoxValue : last;
    default:
        return current;
    }
}

void CColourPopup::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    switch (vk)
    {
    case VK_DOWN:
    case VK_UP:
    case VK_RIGHT:
    case VK_LEFT:
        ChangeSelection(NextCell(m_nCurrentSel, vk, !m_strDefaultText.IsEmpty(), !m_strCustomText.IsEmpty()));
        return;
    case VK_ESCAPE:
        m_crColour = m_crInitialColour;
        EndSelection(WM_COLOURPOPUP_SELENDCANCEL);
        return;
    case VK_RETURN:
    case VK_SPACE:
        // With the custom box highlighted this opens the chooser; with nothing highlighted it
        // confirms the opening colour.
        EndSelection(WM_COLOURPOPUP_SELENDOK);
        return;
    default:
        CWnd::OnKeyDown(vk, repeat, flags);
    }
}

void CColourPopup::OnKillFocus(CWnd* newWnd)
{
    CWnd::OnKillFocus(newWnd);
    ReleaseCapture();
}

void CColourPopup::OnActivateApp(BOOL active, DWORD threadId)
{
    CWnd::OnActivateApp(active, threadId);
    // Another application came forward: the choice ends as a cancel.
    if (!active && !m_bChildWindowVisible)
        EndSelection(WM_COLOURPOPUP_SELENDCANCEL);
}

void CColourPopup::ChangeSelection(int index)
{
    if (index > m_nNumColours)
        index = kCustomBoxValue;
    // The old cell has to be repainted as well as the new one, or its raised edge would stay.
    // Repainting just these two leaves the rest of the palette alone.
    const int previous = m_nCurrentSel;
    m_nCurrentSel = index;
    CRect rect;
    if ((previous >= 0 && previous < m_nNumColours) || previous == kCustomBoxValue ||
        previous == kDefaultBoxValue)
    {
        if (GetCellRect(previous, &rect))
            InvalidateRect(&rect, FALSE);
    }
    if (GetCellRect(m_nCurrentSel, &rect))
        InvalidateRect(&rect, FALSE);
    // Paints now, so the highlight is visible before the parent's handler runs, however long that
    // takes.
    UpdateWindow();

    if (!m_pParent)
        return;
    // The custom box has no colour of its own until the chooser returns, so the parent is sent the
    // opening colour again.
    if (m_nCurrentSel == kCustomBoxValue)
        m_pParent->SendMessage(WM_COLOURPOPUP_SELCHANGE, m_crInitialColour, 0);
    else if (m_nCurrentSel == kDefaultBoxValue)
    {
        m_crColour = CLR_DEFAULT;
        m_pParent->SendMessage(WM_COLOURPOPUP_SELCHANGE, CLR_DEFAULT, 0);
    }
    else if (m_nCurrentSel >= 0 && m_nCurrentSel < m_nNumColours)
    {
        // Kept in m_crColour because EndSelection reports it when the choice is confirmed.
        m_crColour = kColours[static_cast<size_t>(m_nCurrentSel)].crColour;
        m_pParent->SendMessage(WM_COLOURPOPUP_SELCHANGE, m_crColour, 0);
    }
}

// Every way of ending a choice with a message to the parent comes through here. The object is
// normally gone when it returns, so callers must not touch members afterwards.
void CColourPopup::EndSelection(int message)
{
    // The chooser runs inside this method; a second end, such as one from a late mouse release,
    // must not destroy the object under it.
    if (m_bChildWindowVisible)
        return;
    // Released before the chooser opens, which needs the mouse itself.
    ReleaseCapture();
    if (message != WM_COLOURPOPUP_SELENDCANCEL && m_nCurrentSel == kCustomBoxValue)
    {
        // While set, it also keeps PreTranslateMessage from taking the capture back, OnActivateApp
        // from cancelling and ForgetOwner from destroying the window.
        m_bChildWindowVisible = true;
        CColorChoice choice;
        choice.color = m_crInitialColour;
        choice.flags = CC_FULLOPEN | CC_ANYCOLOR;
        if (ColourPickerPrompt(m_pPrompt).ChooseColor(choice))
            m_crColour = choice.color;
        else
            message = WM_COLOURPOPUP_SELENDCANCEL;
        m_bChildWindowVisible = false;
    }
    // Highlighting has already changed m_crColour, so a cancel has to put the opening colour back
    // before it is sent.
    if (message == WM_COLOURPOPUP_SELENDCANCEL)
        m_crColour = m_crInitialColour;
    // Tested after the chooser, because ForgetOwner may have cleared the parent while it was open.
    if (m_pParent)
    {
        // The owner's answer may take the owner's window, and this popup with it.
        const std::weak_ptr<bool> alive = m_alive;
        m_pParent->SendMessage(static_cast<UINT>(message), m_crColour, 0);
        // If the object died during the message, even IsCreated would read freed memory; the weak
        // pointer is a local and can still be asked.
        if (alive.expired())
            return;
    }
    // The window goes, and with it this object.
    if (IsCreated())
        DestroyWindow();
}

// ---- painting ----

void CColourPopup::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // OnEraseBkgnd reports success without painting, so the background has to be filled here.
    dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    if (!m_strDefaultText.IsEmpty())
        DrawTextBox(&dc, kDefaultBoxValue);
    for (int i = 0; i < m_nNumColours; ++i)
        DrawCell(&dc, i);
    if (!m_strCustomText.IsEmpty())
        DrawTextBox(&dc, kCustomBoxValue);
    // Drawn last so that no box or cell fill covers the outer edge.
    dc.DrawEdge(&client, EDGE_RAISED, BF_RECT);
}

void CColourPopup::DrawCell(CDC* dc, int index)
{
    CRect rect;
    if (!GetCellRect(index, &rect))
        return;
    // A cell can be both; the highlight then wins, and the sunken look of the opening colour
    // returns when the highlight moves on.
    const bool current = index == m_nCurrentSel;
    const bool chosen = index == m_nChosenColourSel;
    dc->FillSolidRect(rect, GetSysColor(chosen && !current ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
    if (current)
        dc->DrawEdge(&rect, BDR_RAISEDINNER, BF_RECT);
    else if (chosen)
        dc->DrawEdge(&rect, BDR_SUNKENOUTER, BF_RECT);

    CBrush brush(kColours[static_cast<size_t>(index)].crColour);
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    // Insets the swatch by the margin and one pixel, the same amount Initialise reserves: 18 - 2 *
    // 3 = 12 pixels at a margin of 2.
    dc->Rectangle(Deflated(rect, m_nMargin + 1, m_nMargin + 1));
    // The brush and pen are locals, and a GDI object must not be deleted while it is selected, so
    // the old ones go back first.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CColourPopup::DrawTextBox(CDC* dc, int index)
{
    const bool isDefault = index == kDefaultBoxValue;
    // A copy, because the separator below moves its top edge.
    CRect rect = isDefault ? m_DefaultTextRect : m_CustomTextRect;
    const CString& text = isDefault ? m_strDefaultText : m_strCustomText;
    dc->FillSolidRect(rect, GetSysColor(COLOR_BTNFACE));
    if (!isDefault)
    {
        // The etched separator above "More Colors...".
        const int x = rect.left + 2 * m_nMargin;
        const int width = rect.Width() - 4 * m_nMargin;
        dc->FillSolidRect(x, rect.top, width, 1, GetSysColor(COLOR_BTNSHADOW));
        dc->FillSolidRect(x, rect.top + 1, width, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        // Text, fill and edges keep clear of the separator; at a margin of 2 they start 4 pixels
        // lower.
        rect.top += 2 * m_nMargin;
    }
    CRect area = Deflated(rect, 1, 1);
    const bool current = index == m_nCurrentSel;
    const bool chosen = index == m_nChosenColourSel;
    dc->FillSolidRect(area, GetSysColor(chosen && !current ? COLOR_3DLIGHT : COLOR_BTNFACE));
    if (isDefault)
    {
        CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        CPen* oldPen = dc->SelectObject(&pen);
        // The empty brush makes Rectangle draw a bare frame and keeps the fill beneath it.
        CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(Deflated(rect, 2 * m_nMargin + 1, 2 * m_nMargin + 1));
        dc->SelectGdiObject(oldBrush);
        dc->SelectObject(oldPen);
    }
    if (current)
        dc->DrawEdge(&area, BDR_RAISEDINNER, BF_RECT);
    else if (chosen)
        dc->DrawEdge(&area, BDR_SUNKENOUTER, BF_RECT);

    CFont* oldFont = dc->SelectObject(&m_Font);
    // Keeps the text from painting its own background over the box's fill.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    CRect textRect = area;
    dc->DrawText(text, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}
