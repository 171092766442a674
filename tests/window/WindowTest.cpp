// The window model: handles, destruction, message maps, reflection, closing, focus and the
// wait cursor.
#include "GuiFixture.h"
#include "platform/CButton.h"
#include "platform/CDialog.h"

namespace
{
// CDerived has no entry for this number, so an answer from a CDerived window proves that the
// lookup reached the map of CBase.
constexpr UINT WM_PING = WM_USER + 5;

// Writes what reaches it into one string, each entry closed by a semicolon, so a single comparison
// checks which handlers ran, how often and in what order.
class CBase : public CWnd
{
public:
    const CMessageMap* GetMessageMap() const override
    {
        using M = MapOf<CBase>;
        // Built on the first call and shared by all objects of the class. The base map is fetched
        // with a qualified call; an unqualified one would be virtual and come back to this
        // function.
        static const CMessageMap map{
            CWnd::GetMessageMap(),
            {M::Message(WM_PING, &CBase::OnPing), M::Command(100, BN_CLICKED, &CBase::OnBase)}};
        return &map;
    }
    // The added 1000 tells a handled message from an unhandled one and shows that both parameter
    // and result get through: 5 comes back as 1005.
    LRESULT OnPing(WPARAM w, LPARAM) { return static_cast<LRESULT>(w) + 1000; }
    void OnBase() { log += "base;"; }
    void OnDestroy() override { log += "destroy;"; }
    void OnTimer(UINT_PTR id) override { log += "timer" + std::to_string(id) + ";"; }
    std::string log;
};

class CDerived : public CBase
{
public:
    const CMessageMap* GetMessageMap() const override
    {
        using M = MapOf<CDerived>;
        // Entries missing here are looked up in the map of CBase, given as the first element. The
        // registered message is listed by name because its number is known only at run time.
        static const CMessageMap map{CBase::GetMessageMap(),
                                     {M::CommandRange(200, 203, EN_CHANGE, &CDerived::OnRange),
                                      M::Registered("TormedaTestMsg", &CDerived::OnReg),
                                      M::UpdateUI(300, &CDerived::OnUpdate300),
                                      M::Notify(400, NM_CLICK, &CDerived::OnNotify400)}};
        return &map;
    }
    void OnRange(UINT id) { log += "range" + std::to_string(id) + ";"; }
    LRESULT OnReg(WPARAM, LPARAM) { return 77; }
    void OnUpdate300(CCmdUI* ui) { ui->Enable(FALSE); }
    // What is written to *r becomes the result of SendMessage, so the test expects 5.
    void OnNotify400(NMHDR*, LRESULT* r)
    {
        log += "notify;";
        *r = 5;
    }
    // Does not call the base class, so a close request is counted and the window stays.
    void OnClose() override { ++closes; }
    int closes = 0;
};

// A button that sees its own click first; swallow decides whether the parent sees it too.
class CReflectingButton : public CButton
{
public:
    const CMessageMap* GetMessageMap() const override
    {
        using M = MapOf<CReflectingButton>;
        static const CMessageMap map{CButton::GetMessageMap(),
                                     {M::ReflectCommand(BN_CLICKED, &CReflectingButton::OnOwnClick)}};
        return &map;
    }
    // TRUE ends the notification at the button; FALSE lets it go on to the parent.
    BOOL OnOwnClick()
    {
        ++own;
        return swallow;
    }
    int own = 0;
    BOOL swallow = FALSE;
};

class WindowTest : public GuiFixture
{
};
} // namespace

TEST_F(WindowTest, DestroyWindowDetachesAtOnceAndDropsQueuedMessages)
{
    CDerived parent;
    ASSERT_TRUE(parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 200, 100), nullptr, 0));
    CBase child;
    ASSERT_TRUE(child.Create("Custom", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &parent, 7));
    // The handles are saved now because the objects give theirs up when the windows go, and the
    // test has to ask about the old ones afterwards.
    const HWND hParent = parent.GetSafeHwnd();
    const HWND hChild = child.GetSafeHwnd();
    EXPECT_EQ(CWnd::FromHandle(hChild), &child);
    EXPECT_EQ(CWnd::FromWidget(child.Host()), &child);

    // Leaves two things pending for the child: a timer every 100 ms and a queued WM_TIMER. Either
    // one getting through would add "timer3;" or "timer9;" to the log.
    child.SetTimer(3, 100);
    EXPECT_TRUE(::PostMessage(hParent, WM_PING));
    EXPECT_TRUE(child.PostMessage(WM_TIMER, 9));
    EXPECT_TRUE(parent.DestroyWindow());

    EXPECT_FALSE(IsWindow(hParent));
    EXPECT_FALSE(IsWindow(hChild)); // children go with their parent at once
    EXPECT_FALSE(child.IsCreated());
    EXPECT_EQ(child.log, "destroy;");
    EXPECT_FALSE(m_queue.HasTimer(hChild, 3));
    EXPECT_FALSE(::PostMessage(hParent, WM_PING));
    // 500 ms are five periods of the timer set above, enough for it to show if it had survived.
    Advance(500);
    Flush();
    EXPECT_EQ(child.log, "destroy;"); // neither the queued message nor the timer arrived

    // The object lives on and can make a new window, with a new handle.
    ASSERT_TRUE(parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 200, 100), nullptr, 0));
    // A new number keeps handles saved from the first window from reaching the second.
    EXPECT_NE(parent.GetSafeHwnd(), hParent);
    EXPECT_EQ(parent.SendMessage(WM_PING, 1), 1001);
}

TEST_F(WindowTest, MessageMapsChainToTheBaseClass)
{
    CDerived w;
    ASSERT_TRUE(w.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
    EXPECT_EQ(w.SendMessage(WM_PING, 5), 1005);             // base's entry
    w.SendMessage(WM_COMMAND, MAKEWPARAM(100, BN_CLICKED)); // base's command
    w.SendMessage(WM_COMMAND, MAKEWPARAM(202, EN_CHANGE));  // derived range
    w.SendMessage(WM_COMMAND, MAKEWPARAM(204, EN_CHANGE));  // outside the range
    w.SendMessage(WM_COMMAND, MAKEWPARAM(201, BN_CLICKED)); // other code
    EXPECT_EQ(w.log, "base;range202;");

    const UINT reg = RegisterWindowMessage("TormedaTestMsg");
    // Windows gives registered messages numbers from 0xC000 up, clear of WM_USER and the private
    // ones built on it. The same name has to yield the same number each time, or the map entry
    // would not match.
    EXPECT_GE(reg, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("TormedaTestMsg"), reg);
    EXPECT_NE(RegisterWindowMessage("TormedaOtherMsg"), reg);
    EXPECT_EQ(w.SendMessage(reg), 77);

    // The handler is found by the id and code inside the structure, 400 and NM_CLICK; the sender's
    // window is not needed for that and stays null.
    NMHDR hdr{nullptr, 400, NM_CLICK};
    EXPECT_EQ(w.SendMessage(WM_NOTIFY, 400, reinterpret_cast<LPARAM>(&hdr)), 5);
    EXPECT_EQ(w.log, "base;range202;notify;");

    CCmdUI ui;
    ui.m_nID = 300;
    bool enabled = true;
    ui.onEnable = [&](bool on) { enabled = on; };
    // DoUpdate returns whether an update handler was found. The second argument asks for items
    // without any handler to be disabled. The expected state flips at each of the three steps, so
    // none can pass on a value left by the one before.
    EXPECT_TRUE(ui.DoUpdate(&w, true));
    EXPECT_FALSE(enabled);
    ui.m_nID = 100; // a command handler but no update handler: enabled
    EXPECT_FALSE(ui.DoUpdate(&w, true));
    EXPECT_TRUE(enabled);
    ui.m_nID = 555; // neither: disabled
    ui.DoUpdate(&w, true);
    EXPECT_FALSE(enabled);
}

TEST_F(WindowTest, ControlsSeeTheirOwnNotificationsFirst)
{
    CDerived parent;
    ASSERT_TRUE(parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 200, 100), nullptr, 0));
    CReflectingButton button;
    // The id 100 is the one CBase has a command entry for, so a click that gets past the button
    // shows as "base;" in the parent's log.
    ASSERT_TRUE(button.Create("B", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 100));
    button.Click();
    EXPECT_EQ(button.own, 1);
    EXPECT_EQ(parent.log, "base;");
    button.swallow = TRUE;
    button.Click();
    EXPECT_EQ(button.own, 2);
    EXPECT_EQ(parent.log, "base;");
}

TEST_F(WindowTest, DdxControlAttachesAMemberInPlaceOfTheDefaultObject)
{
    CDialog page(132);
    CWnd parent;
    ASSERT_TRUE(parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 300, 100), nullptr, 0));
    ASSERT_TRUE(page.Create(132, &parent));
    CWnd* before = page.GetDlgItem(1000);
    CReflectingButton tare;
    CDataExchange dx(&page, FALSE);
    // The dialog already made a default object for control 1000. Afterwards the id leads to the
    // member, the old window is gone, and the new one has taken over id and text from the
    // template.
    DDX_Control(&dx, 1000, tare);
    EXPECT_EQ(page.GetDlgItem(1000), &tare);
    EXPECT_EQ(tare.GetDlgCtrlID(), 1000u);
    EXPECT_FALSE(IsWindow(before->GetSafeHwnd()));
    EXPECT_EQ(tare.GetWindowText(), CString("Tara"));
    tare.Click();
    EXPECT_EQ(tare.own, 1);
}

TEST_F(WindowTest, CloseGoesThroughOnCloseAndShowWindowReportsTheOldState)
{
    CDerived w;
    ASSERT_TRUE(w.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
    // ShowWindow returns whether the window was visible before the call, not whether it worked:
    // first FALSE, then TRUE.
    EXPECT_FALSE(w.ShowWindow(SW_SHOW));
    EXPECT_TRUE(w.ShowWindow(SW_SHOW));
    // Closing the Qt widget is the way a user's click on the close box comes in, so this shows
    // that it is passed to OnClose.
    w.Host()->close();
    EXPECT_EQ(w.closes, 1);
    EXPECT_TRUE(w.IsCreated()); // the handler kept the window
    EXPECT_TRUE(w.ShowWindow(SW_HIDE));
    EXPECT_FALSE(w.IsWindowVisible());

    CBase plain; // without its own OnClose, closing destroys the window
    ASSERT_TRUE(plain.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
    plain.Host()->close();
    EXPECT_FALSE(plain.IsCreated());
}

namespace
{
class CShowRecorder : public CWnd
{
public:
    void OnShowWindow(BOOL show, UINT) override { shows.push_back(show); }
    std::vector<BOOL> shows;
};
} // namespace

TEST_F(WindowTest, VisibilityAndEnableFollowTheWindowsRules)
{
    CShowRecorder top;
    ASSERT_TRUE(top.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
    CShowRecorder child;
    ASSERT_TRUE(child.Create("Test", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &top, 1));
    // The style bit is the child's own wish to be shown; IsWindowVisible also needs every parent
    // to be visible.
    EXPECT_TRUE(child.GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(child.IsWindowVisible()); // the parent is hidden
    top.ShowWindow(SW_SHOW);
    EXPECT_TRUE(child.IsWindowVisible());
    // OnShowWindow comes from ShowWindow itself, only on a change, never for a parent's show.
    top.ShowWindow(SW_SHOW);
    child.ShowWindow(SW_HIDE);
    child.ShowWindow(SW_HIDE);
    // Two shows of the parent and two hides of the child leave one entry each, because the second
    // call changed nothing.
    EXPECT_EQ(top.shows, std::vector<BOOL>{TRUE});
    EXPECT_EQ(child.shows, std::vector<BOOL>{FALSE});
    child.ShowWindow(SW_SHOW);
    // EnableWindow returns whether the window was disabled before: FALSE for the first call, TRUE
    // for the one that enables it again.
    EXPECT_FALSE(top.EnableWindow(FALSE));
    EXPECT_TRUE(child.IsWindowEnabled()); // its own flag is still set
    EXPECT_TRUE(top.EnableWindow(TRUE));
}

TEST_F(WindowTest, WaitCursorNestsAndFocusReturnsThePreviousWindow)
{
    {
        // The object and BeginWaitCursor count together. After EndWaitCursor one request is still
        // open, so the cursor stays until the object is destroyed at the end of the block.
        CWaitCursor outer;
        BeginWaitCursor();
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EndWaitCursor();
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    CWnd top;
    ASSERT_TRUE(top.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 200, 100), nullptr, 0));
    CButton a, b;
    ASSERT_TRUE(a.Create("a", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &top, 1));
    ASSERT_TRUE(b.Create("b", WS_CHILD | WS_VISIBLE, CRect(60, 0, 50, 20), &top, 2));
    // Qt gives the keyboard focus only to widgets in the active window, so SetFocus would have
    // nothing to show before this.
    Activate(top);
    a.SetFocus();
    EXPECT_EQ(b.SetFocus(), &a);
    EXPECT_EQ(CWnd::GetFocus(), &b);
}

TEST_F(WindowTest, SetFontDrawsTheWindowInTheFontWithoutOwningIt)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("STATIC", "", WS_CHILD, CRect(0, 0, 200, 100), nullptr, 1));
    CButton button;
    ASSERT_TRUE(button.Create("TARE", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &parent, 1000));
    EXPECT_EQ(button.GetFont(), nullptr);
    CFont font;
    LOGFONT lf;
    lf.lfHeight = 30;
    lf.lfWeight = 700;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    button.SetFont(&font, TRUE);
    // The window returns the caller's own object rather than a copy.
    EXPECT_EQ(button.GetFont(), &font);
    EXPECT_EQ(button.Host()->font(), font.QtFont());
    // No font, or one not made: the window keeps drawing in what it had.
    button.SetFont(nullptr);
    EXPECT_EQ(button.GetFont(), nullptr);
    EXPECT_EQ(button.Host()->font(), font.QtFont());
    // CreateFontIndirect was never called on this one, so there is no font in it to draw with.
    CFont unmade;
    button.SetFont(&unmade);
    EXPECT_EQ(button.Host()->font(), font.QtFont());
}
