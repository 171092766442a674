// The LED button, the value combo box and the navigation tree.
#include "GuiFixture.h"
#include "platform/CDialog.h"
#include "ui/CKombiBox.h"
#include "ui/CLedButton.h"
#include "ui/CMyTreeCtrl.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace
{
class CCountingLed : public CLedButton
{
public:
    void DrawBackground(CDC* dc, const CRect& rect) override
    {
        ++paints;
        CLedButton::DrawBackground(dc, rect);
    }
    int paints = 0;
};
} // namespace

class LedButtonTest : public GuiFixture
{
protected:
    // The order matters: the page needs its parent, DDX_Control needs the page's controls, and the
    // icons need the state count set first, since an index beyond it is refused. The final Flush
    // gets the first paints done before a test starts counting.
    LedButtonTest()
    {
        m_parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 700, 500), nullptr, 0);
        m_page.Create(138, &m_parent);
        // FALSE means the exchange runs towards the controls; on this first run DDX_Control ties
        // each member to the dialog control with that ID.
        CDataExchange dx(&m_page, FALSE);
        DDX_Control(&dx, 1158, m_mode);
        DDX_Control(&dx, 1157, m_trigger);
        m_mode.SetStateCount(2, TRUE);
        m_mode.SetStateIcon(0, 176);
        m_mode.SetStateIcon(1, 178);
        m_trigger.SetStateCount(3, TRUE);
        m_trigger.SetStateIcon(0, 176);
        m_trigger.SetStateIcon(1, 177);
        m_trigger.SetStateIcon(2, 179);
        m_parent.ShowWindow(SW_SHOW);
        m_page.ShowWindow(SW_SHOW);
        Flush();
    }
    // Members are destroyed in reverse order, so the buttons go before the page and the page
    // before its parent.
    CWnd m_parent;
    CDialog m_page{138};
    CCountingLed m_mode;
    CCountingLed m_trigger;
};

TEST_F(LedButtonTest, RepaintsOnlyOnAChangeAndKeepsTheStateBeyondTheCount)
{
    EXPECT_EQ(m_trigger.GetButtonStyle(), BS_OWNERDRAW);
    // The steps build on each other: each request starts from the state the previous one left, so
    // they cannot be reordered on their own.
    const struct
    {
        UINT request;
        UINT state;
        bool repaint;
    } steps[] = {
        {0, 0, false},                              // the state it has
        {2, 2, true},  {2, 2, false}, {3, 2, true}, // beyond the count: repainted, kept
        {7, 2, true},  {1, 1, true},  {0, 0, true},
    };
    for (const auto& s : steps)
    {
        const int before = m_trigger.paints;
        m_trigger.SetLedState(s.request);
        Flush();
        EXPECT_EQ(m_trigger.GetLedState(), s.state) << s.request;
        // Asks only whether the count has grown, because one change may cause more than one paint.
        EXPECT_EQ(m_trigger.paints > before, s.repaint) << s.request;
    }
    // With three states the valid indices are 0 to 2.
    EXPECT_FALSE(m_trigger.SetStateIcon(3, 177));
}

TEST_F(LedButtonTest, LampsEnabledAndDisabled)
{
    m_mode.SetLedState(1);
    m_trigger.SetLedState(2);
    Flush();
    SaveWindowPng(m_page.Host(), "led-lamps-enabled");
    const QImage on = m_trigger.Host()->grab().toImage();
    m_mode.EnableWindow(FALSE);
    m_trigger.EnableWindow(FALSE);
    Flush();
    SaveWindowPng(m_page.Host(), "led-lamps-disabled");
    const QImage off = m_trigger.Host()->grab().toImage();
    EXPECT_NE(on, off);

    // A colour change of the system resets every state's colours and repaints.
    const int before = m_trigger.paints;
    m_trigger.SendMessage(WM_SYSCOLORCHANGE);
    Flush();
    EXPECT_GT(m_trigger.paints, before);
}

class KombiBoxTest : public GuiFixture
{
};

TEST_F(KombiBoxTest, FindItemDataNeedsExactlyOneMatchAndStopsAfterMinusOne)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 200, 200), nullptr, 0));
    CKombiBox box;
    ASSERT_TRUE(box.Create(CBS_DROPDOWNLIST | WS_VSCROLL, CRect(0, 0, 100, 100), &parent, 1));
    const struct
    {
        std::vector<DWORD> data;
        DWORD value;
        int index;
    } cases[] = {
        {{5, 7, 5}, 5, -1},
        {{5, 7, 5}, 7, 1},
        {{3, 0xFFFFFFFF, 9}, 9, -1},
        {{3, 0xFFFFFFFF, 9}, 3, 0},
        {{3, 0xFFFFFFFF, 9}, 0xFFFFFFFF, 1},
        {{}, 0, -1},
        {{4}, 8, -1},
    };
    for (const auto& c : cases)
    {
        // Without this the items of earlier cases would stay and turn single matches into double
        // ones.
        box.ResetItems();
        for (DWORD d : c.data)
            box.AddItem("Eintrag", d);
        EXPECT_EQ(box.GetCount(), static_cast<int>(c.data.size()));
        EXPECT_EQ(box.FindItemData(c.value), c.index) << c.value;
    }
}

namespace
{
// Keeps the tree's callbacks in order of arrival. If expandInside is set, Record also expands that
// item from within the callback, which tests how the tree copes with being called back into.
struct CallbackLog
{
    struct Call
    {
        CString first, second;
        DWORD data;
    };
    std::vector<Call> calls;
    CMyTreeCtrl* tree = nullptr;
    HTREEITEM expandInside = nullptr;
};

// Notes the call first, then expands. std::exchange clears expandInside before Expand runs, so a
// nested callback would be logged but could not expand again and recurse.
void Record(void* context, CString first, CString second, DWORD data)
{
    auto* log = static_cast<CallbackLog*>(context);
    log->calls.push_back({first, second, data});
    if (log->expandInside)
        log->tree->Expand(std::exchange(log->expandInside, nullptr), TVE_EXPAND);
}

// The status bar's window: the hover command at each prompt.
class CPromptLog : public CWnd
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Stores the tree's hover command as it stands while the message is handled, since the
        // tree may change it right afterwards. The tree pointer must be set before the first
        // prompt arrives; the message is answered here and not passed on.
        if (message == WM_SETMESSAGESTRING)
        {
            EXPECT_EQ(wParam, 10001u);
            commands.push_back(tree->GetHoverCommand());
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> commands;
    CMyTreeCtrl* tree = nullptr;
};
} // namespace

class NavigationTreeTest : public GuiFixture
{
protected:
    // Builds three top-level items with one child each. The children stay hidden until a test
    // expands their parent, which it must do before asking for a child's position. The prompt
    // window is created but not yet connected; the hover test does that.
    NavigationTreeTest()
    {
        m_parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 260, 300), nullptr, 0);
        m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                      CRect(0, 0, 250, 290), &m_parent, 2001);
        m_file = Add("Datei", 5014, TVI_ROOT);
        m_save = Add("Speichern Messwerte", 5015, m_file);
        m_mode = Add("Betriebsart", 5019, TVI_ROOT);
        m_info = Add("Sensorinformation", 5022, m_mode);
        m_view = Add("Ansicht", 5028, TVI_ROOT);
        m_reset = Add("Ansicht zurücksetzen", 5036, m_view);
        m_log.tree = &m_tree;
        m_tree.SetNotifyCallback(&Record, &m_log);
        m_prompts.tree = &m_tree;
        m_prompts.Create("Status", "", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0);
        m_parent.ShowWindow(SW_SHOW);
        Flush();
    }
    HTREEITEM Add(const char* text, DWORD data, HTREEITEM parent)
    {
        HTREEITEM item = m_tree.InsertItem(text, 0, 0, parent);
        m_tree.SetItemData(item, data);
        return item;
    }
    // Gives a point at half the height of the item's text, dxFromLeft pixels from its left edge.
    // Negative values lie left of the text, where the hit test still accepts a margin.
    CPoint TextPoint(HTREEITEM item, int dxFromLeft)
    {
        CRect r;
        EXPECT_TRUE(m_tree.GetItemRect(item, &r, TRUE));
        return CPoint(r.left + dxFromLeft, (r.top + r.bottom) / 2);
    }

    CWnd m_parent;
    CMyTreeCtrl m_tree;
    HTREEITEM m_file, m_save, m_mode, m_info, m_view, m_reset;
    CallbackLog m_log;
    CPromptLog m_prompts;
};

TEST_F(NavigationTreeTest, ItemDataToCommand)
{
    const struct
    {
        DWORD data;
        int command; // -3: none
    } cases[] = {
        {5014, 10001}, {5042, 10001}, {5015, 10002}, {5018, 10005}, {5501, 10012},
        {5027, 10012}, {5331, 10017}, {5139, 10018}, {5041, 10025}, {5044, 10027},
        {5028, -3},    {0, -3},       {5045, -3},
    };
    for (const auto& c : cases)
    {
        // A new tree for each case, so the hover command starts at -3 and nothing is left from the
        // case before. No window is needed for the mapping.
        CMyTreeCtrl tree;
        EXPECT_EQ(tree.IsCommandItem(c.data), c.command != -3) << c.data;
        // Checked between the two calls: asking whether there is a command must not store one,
        // mapping it must.
        EXPECT_EQ(tree.GetHoverCommand(), -3) << "IsCommandItem stores nothing";
        EXPECT_EQ(tree.MapItemToCommand(c.data, true), c.command != -3) << c.data;
        EXPECT_EQ(tree.GetHoverCommand(), c.command) << c.data;
    }
}

TEST_F(NavigationTreeTest, HoverPromptsOncePerItemAndOnceOnLeaving)
{
    // Makes "Sensorinformation" visible, so that it has a rectangle to point at.
    m_tree.Expand(m_mode, TVE_EXPAND);
    m_tree.m_pMessageWnd = &m_prompts;
    Flush();

    m_tree.OnMouseMove(0, TextPoint(m_info, 2));
    EXPECT_EQ(m_tree.GetHoverCommand(), 10007);
    EXPECT_EQ(m_prompts.commands, std::vector<int>{10007});
    m_tree.OnMouseMove(0, TextPoint(m_info, 10));
    EXPECT_EQ(m_prompts.commands.size(), 1u) << "moving within the item";

    // "Ansicht" has no command: the prompt is sent, the command stays.
    m_tree.OnMouseMove(0, TextPoint(m_view, 2));
    EXPECT_EQ(m_tree.GetHoverCommand(), 10007);
    EXPECT_EQ(m_prompts.commands.size(), 2u);

    // Off the items: one prompt with the general command, then -5.
    m_tree.OnMouseMove(0, CPoint(200, 280));
    EXPECT_EQ(m_prompts.commands, (std::vector<int>{10007, 10007, 10001}));
    EXPECT_EQ(m_tree.GetHoverCommand(), -5);
    m_tree.OnMouseMove(0, CPoint(200, 281));
    // A second move over the empty area sends nothing more.
    EXPECT_EQ(m_prompts.commands.size(), 3u);

    // 18 pixels left of the text is still the item, 19 is not.
    EXPECT_EQ(m_tree.HitTestItem(TextPoint(m_info, -18)), m_info);
    EXPECT_EQ(m_tree.HitTestItem(TextPoint(m_info, -19)), nullptr);

    // A real mouse move over the viewport reaches the tree.
    QWidget* viewport = qobject_cast<QTreeWidget*>(m_tree.Host())->viewport();
    const CPoint p = TextPoint(m_file, 3);
    // Item rectangles are in the host's coordinates while the event goes to the viewport, so the
    // point is converted first.
    QTest::mouseMove(viewport, viewport->mapFrom(m_tree.Host(), QPoint(p.x, p.y)));
    Flush();
    // The hover command was -5 before, so 10001 shows that the event got through to the tree.
    EXPECT_EQ(m_tree.GetHoverCommand(), 10001);
}

TEST_F(NavigationTreeTest, ExpansionAndClickCallBack)
{
    // The callback for "Betriebsart" will expand "Ansicht" while the first expansion is still
    // being reported.
    m_log.expandInside = m_view;
    m_tree.Expand(m_mode, TVE_EXPAND);
    ASSERT_EQ(m_log.calls.size(), 1u) << "the expansion made inside the callback is not reported";
    EXPECT_EQ(m_log.calls[0].first, "TXT_ON_TVN_ITEMEXPANDED");
    EXPECT_EQ(m_log.calls[0].second, "Betriebsart");
    EXPECT_EQ(m_log.calls[0].data, 5019u);
    EXPECT_TRUE(m_tree.IsExpanded(m_view));
    // The flag must be back on after the nested expansion; otherwise later ones would go
    // unreported.
    EXPECT_TRUE(m_tree.m_bNotifyExpanded);

    // With the flag off the item is expanded without a callback.
    m_tree.m_bNotifyExpanded = FALSE;
    m_tree.Expand(m_file, TVE_EXPAND);
    EXPECT_EQ(m_log.calls.size(), 1u);
    m_tree.m_bNotifyExpanded = TRUE;

    m_log.calls.clear();
    Activate(m_parent);
    QWidget* viewport = qobject_cast<QTreeWidget*>(m_tree.Host())->viewport();
    const CPoint p = TextPoint(m_info, 4);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(m_tree.Host(), QPoint(p.x, p.y)));
    Flush();
    ASSERT_EQ(m_log.calls.size(), 1u);
    // A click passes the item's text in both strings, unlike an expansion, which puts a fixed key
    // in the first.
    EXPECT_EQ(m_log.calls[0].first, "Sensorinformation");
    EXPECT_EQ(m_log.calls[0].second, "Sensorinformation");
    EXPECT_EQ(m_log.calls[0].data, 5022u);
}

TEST_F(NavigationTreeTest, ItemColoursAndBoldAreTheItemsOwn)
{
    // Coloured items must be visible to show up in the picture taken below.
    m_tree.Expand(m_file, TVE_EXPAND);
    m_tree.Expand(m_mode, TVE_EXPAND);
    m_tree.Expand(m_view, TVE_EXPAND);
    // As the frame sets them: background, text, bold.
    m_tree.SetItemBkColor(m_mode, RGB(255, 255, 160));
    m_tree.SetItemColor(m_mode, RGB(0, 0, 160));
    m_tree.SetItemBold(m_mode, TRUE);
    m_tree.SetItemBkColor(m_info, static_cast<COLORREF>(-1));
    m_tree.SetItemColor(m_info, RGB(0, 128, 0));
    m_tree.SetItemBold(m_info, FALSE);
    m_tree.SetItemBkColor(m_reset, RGB(200, 200, 200));
    m_tree.SetItemColor(m_reset, static_cast<COLORREF>(-1));
    m_tree.SetItemBold(m_view, TRUE);
    EXPECT_TRUE(m_tree.GetItemBold(m_mode));
    EXPECT_FALSE(m_tree.GetItemBold(m_info));
    // The mask asks for two states and only bold comes back, so the item is bold but not selected.
    EXPECT_EQ(m_tree.GetItemState(m_view, TVIS_BOLD | TVIS_SELECTED), TVIS_BOLD);
    // Selects an item that has no colours of its own, so the highlight does not cover the
    // backgrounds counted below.
    m_tree.SelectItem(m_save);
    EXPECT_EQ(m_tree.GetItemState(m_save, TVIS_SELECTED), TVIS_SELECTED);
    Flush();

    const QImage shot = m_tree.Host()->grab().toImage();
    SaveWindowPng(m_tree.Host(), "navigation-tree-colours");
    auto count = [&](QRgb c)
    {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += (shot.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
        return n;
    };
    EXPECT_GT(count(qRgb(255, 255, 160)), 20) << "the yellow background of Betriebsart";
    EXPECT_GT(count(qRgb(200, 200, 200)), 20) << "the grey background of the reset item";
    CRect boldRect, plainRect;
    ASSERT_TRUE(m_tree.GetItemRect(m_view, &boldRect, TRUE));
    // The same item is measured bold and then plain; its text rectangle must shrink, which shows
    // that the width follows the font in use.
    m_tree.SetItemBold(m_view, FALSE);
    ASSERT_TRUE(m_tree.GetItemRect(m_view, &plainRect, TRUE));
    EXPECT_GT(boldRect.Width(), plainRect.Width());
}
