// Our dialog manager on pages built from templates: Enter, Esc, Tab, and keys that pass on
// to the frame.
#include "GuiFixture.h"
#include "platform/CDialog.h"
#include "platform/CEdit.h"
#include "platform/CFrameWnd.h"

namespace
{
// Stands in the frame's place at the end of the key's path: it counts Ctrl+Shift+L as its shortcut
// and returns FALSE for everything else.
class CTestFrame : public CFrameWnd
{
public:
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Comparing with the full mask demands both keys; a plain test for nonzero would accept
        // Ctrl or Shift alone.
        const bool ctrlShift = (msg->modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) ==
                               (Qt::ControlModifier | Qt::ShiftModifier);
        if (msg->message == WM_KEYDOWN && ctrlShift && msg->wParam == 'L')
        {
            ++shortcuts;
            return TRUE;
        }
        return FALSE;
    }
    int shortcuts = 0;
};

// The diagnostic page: 601 is an edit, 701 the hidden default button.
class CTestPage : public CDialog
{
public:
    CTestPage() : CDialog(139) {}
    const CMessageMap* GetMessageMap() const override
    {
        using M = MapOf<CTestPage>;
        // Built on the first call and kept, so the returned address stays valid. CDialog's map is
        // passed along as the base for whatever is not listed here.
        static const CMessageMap map{CDialog::GetMessageMap(),
                                     {M::Command(701, BN_CLICKED, &CTestPage::OnDefault),
                                      M::Command(1089, BN_CLICKED, &CTestPage::OnRead)}};
        return &map;
    }
    // Neither override calls CDialog, so Esc and OK are only counted and the page stays open for
    // further checks.
    void OnCancel() override { ++cancels; }
    void OnOK() override { ++oks; }
    void OnDefault() { ++defaults; }
    void OnRead() { ++reads; }
    int cancels = 0, oks = 0, defaults = 0, reads = 0;
};

class DialogManagerTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        // The context must name the view class before LoadFrame, because the page is then created
        // inside the active view.
        ctx.m_pNewViewClass = RuntimeClassOf<CView>("CView");
        ASSERT_TRUE(frame.LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &ctx));
        frame.MainWindow()->resize(900, 700);
        ASSERT_NE(frame.GetActiveView(), nullptr);
        ASSERT_TRUE(page.Create(139, frame.GetActiveView()));
        page.ShowWindow(SW_SHOW);
        Activate(frame);
        edit = page.GetDlgItem(601);
        ASSERT_NE(edit, nullptr);
        // PressKey names no target, so the key goes where the focus is. Each test starts in the
        // edit unless it moves the focus itself.
        edit->SetFocus();
    }
    CCreateContext ctx;
    CTestFrame frame;
    // Declared after the frame and therefore destroyed before it, while the view it sits in still
    // belongs to a living frame.
    CTestPage page;
    CWnd* edit = nullptr;
};
} // namespace

TEST_F(DialogManagerTest, EnterClicksTheHiddenEnabledDefaultButtonOnly)
{
    CWnd* def = page.GetDlgItem(701);
    ASSERT_NE(def, nullptr);
    EXPECT_FALSE(def->IsWindowVisible());
    PressKey(Qt::Key_Return);
    EXPECT_EQ(page.defaults, 1);

    // Return and the keypad's Enter are separate Qt keys, so both are tried. The counter stays at
    // 1 from the press above instead of reaching 3.
    def->EnableWindow(FALSE);
    PressKey(Qt::Key_Return);
    PressKey(Qt::Key_Enter);
    EXPECT_EQ(page.defaults, 1);
    EXPECT_EQ(page.oks, 0); // a disabled default button takes nothing, not even IDOK
    EXPECT_TRUE(page.IsWindowVisible());
    EXPECT_EQ(edit->GetWindowText(), CString()); // and the edit never saw the key
}

TEST_F(DialogManagerTest, AFocusedPushButtonTakesEnterItself)
{
    // With the focus on 1089, Enter arrives as that button's BN_CLICKED and runs OnRead, not the
    // default button's OnDefault.
    page.GetDlgItem(1089)->SetFocus();
    PressKey(Qt::Key_Return);
    EXPECT_EQ(page.reads, 1);
    EXPECT_EQ(page.defaults, 0);
}

TEST_F(DialogManagerTest, EscapeReachesOnCancel)
{
    // The focus is in the edit, so the key has to get from there to the page.
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(page.cancels, 1);
}

TEST_F(DialogManagerTest, TabWalksTheTabStopsInTemplateOrder)
{
    page.GetDlgItem(1089)->SetFocus();
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(CWnd::GetFocus(), page.GetDlgItem(1090));
    PressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(CWnd::GetFocus(), page.GetDlgItem(1089));
    // Backwards from the first stop wraps to the last visible, enabled one: the edit (the
    // combo and the default button are hidden).
    PressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(CWnd::GetFocus(), edit);
}

TEST_F(DialogManagerTest, KeysThePageDoesNotWantReachTheFrame)
{
    // Pressed while the edit has the focus: the frame counts it once and no letter lands in the
    // edit.
    PressKey(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(frame.shortcuts, 1);
    EXPECT_EQ(edit->GetWindowText(), CString());
    // Typing needs a writable edit. The plain letters carry no Ctrl+Shift, so the frame's counter
    // stays at 1.
    static_cast<CEdit*>(edit)->SetReadOnly(FALSE);
    Type(*edit, "ok");
    EXPECT_EQ(edit->GetWindowText(), CString("ok"));
    EXPECT_EQ(frame.shortcuts, 1);
}
