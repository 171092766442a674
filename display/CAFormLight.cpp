/*
 * Turns a state number into one of four bitmaps and hands it to the lamp's control. SetState and
 * the test button both end in ShowBitmap, which hides the control, swaps the picture and calls
 * OnSize itself to place the control and show it again. That layout needs OnInitialUpdate to have
 * run: until it has looked up the control and cleared m_bFirstUpdate, OnSize leaves the lamp
 * alone.
 */
#include "CAFormLight.h"

#include "platform/CDialog.h"
#include "platform/CImageList.h"
#include "platform/CWinApp.h"

namespace
{
constexpr UINT IDC_LAMP = 1050;
constexpr UINT IDC_TEST_NEXT_LAMP = 1299;
constexpr UINT BITMAP_GREY = 212;
constexpr UINT BITMAP_GREEN = 213;
constexpr UINT BITMAP_RED = 214;
constexpr UINT BITMAP_YELLOW = 215;
// Size types a window manager may report for other windows; Qt never sends them, but they move
// nothing.
constexpr UINT SIZE_MAXSHOW = 3;
constexpr UINT SIZE_MAXHIDE = 4;
} // namespace

CAFormLight::CAFormLight() : CFormView(IDD) {}
CAFormLight::~CAFormLight() = default;

void CAFormLight::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_TEST_NEXT_LAMP, m_btnTestNextLamp);
}

const CMessageMap* CAFormLight::GetMessageMap() const
{
    using M = MapOf<CAFormLight>;
    static const CMessageMap map{CFormView::GetMessageMap(),
                                 {M::Command(IDC_TEST_NEXT_LAMP, BN_CLICKED, &CAFormLight::OnTestNextLamp)}};
    return &map;
}

void CAFormLight::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    // A later update skips the registration and the lookup, so the main window is sent the view's
    // pointer once.
    if (m_bFirstUpdate)
    {
        CWnd* main = AfxGetMainWnd();
        m_pMainFrame = dynamic_cast<IDisplayViewHost*>(main);
        if (main)
            main->PostMessage(WM_REGISTER_LIGHT, reinterpret_cast<WPARAM>(static_cast<CWnd*>(this)),
                              REGISTER_VIEW_MARK);
        m_pLamp = GetDlgItem(IDC_LAMP);
        if (m_pLamp)
            m_pLamp->ShowWindow(SW_SHOW);
        m_bFirstUpdate = FALSE;
    }
    EnableWindow(TRUE);
}

void CAFormLight::SetState(int state)
{
    UINT bitmap;
    switch (state)
    {
    case -1:
        bitmap = BITMAP_GREY;
        break;
    case 0:
        bitmap = BITMAP_GREEN;
        break;
    case 1:
        bitmap = BITMAP_YELLOW;
        break;
    case 2:
        bitmap = BITMAP_RED;
        break;
    default:
        return;
    }
    ShowBitmap(bitmap);
}

void CAFormLight::OnTestNextLamp()
{
    static constexpr UINT NEXT[] = {BITMAP_RED, BITMAP_YELLOW, BITMAP_GREEN};
    ShowBitmap(NEXT[m_iTestCounter]);
    // Runs 0, 1, 2, 0, so the index stays inside NEXT; a fourth colour there needs the 3 raised
    // too.
    m_iTestCounter = (m_iTestCounter + 1) % 3;
}

void CAFormLight::ShowBitmap(UINT bitmapId)
{
    // Before OnInitialUpdate m_pLamp is still null and the control is looked up here. It takes its
    // picture but stays hidden, as OnSize returns early, until OnInitialUpdate shows it.
    CWnd* lamp = m_pLamp ? m_pLamp : GetDlgItem(IDC_LAMP);
    if (!lamp)
        return;
    lamp->ShowWindow(SW_HIDE);
    auto bitmap = std::make_unique<CBitmap>();
    const QPixmap pixmap = LoadBitmapResource(bitmapId);
    if (pixmap.isNull() || !bitmap->Attach(pixmap.toImage()))
        bitmap.reset();
    // A picture that failed to load sends null here and leaves m_pBitmap empty.
    lamp->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap.get()));
    m_pBitmap = std::move(bitmap);
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
}

void CAFormLight::OnSize(UINT type, int cx, int cy)
{
    CFormView::OnSize(type, cx, cy);
    if (m_bFirstUpdate || !m_pLamp || type == SIZE_MAXSHOW || type == SIZE_MAXHIDE)
        return;
    const int side = std::min(cx, cy);
    // An area of 300 by 100 gives side 100 and offset 100, so the lamp stands at x 100, y 0.
    const int offset = static_cast<int>((std::max(cx, cy) - side) / 2.0);
    const int x = cx > cy ? offset : 0;
    const int y = cy > cx ? offset : 0;
    m_pLamp->SetWindowPos(wndTop, x, y, side, side, SWP_FRAMECHANGED);
    // A form view has no scroll area here, so there are no scroll bars to hide.
    m_pLamp->ShowWindow(SW_SHOW);
}
