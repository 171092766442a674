// The browse control: layout, the change route to the settings pages, the choosers and the one
// BN_CLICKED after them, typing and Enter, disabled look.
#include "GuiFixture.h"
#include "platform/CDialog.h"
#include "platform/CPrompt.h"
#include "platform/CWinApp.h"
#include "ui/CBrowseCtrl.h"
#include "ui/IBrowseChangeRoute.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace
{
// The main window as the change route sees it: records each handler with the edit's text and
// caret at the time.
class CRouteLog : public CWnd, public IBrowseChangeRoute
{
public:
    // Text and caret are copied at the time of the call, so later changes to the edit do not alter
    // what was recorded.
    struct Call
    {
        std::string handler;
        CString text;
        int caret;
    };
    std::vector<Call> calls;

    void Record(const char* name, CEdit* edit)
    {
        // -1 is no valid position, so a GetSel that wrote nothing would show up in the recorded
        // caret.
        int start = -1;
        int end = -1;
        edit->GetSel(start, end);
        calls.push_back({name, edit->GetWindowText(), start});
    }
    void OnChangeMWTargetDirectory(CEdit* e) override { Record("MW", e); }
    void OnChangeIONIOTargetDirectory(CEdit* e) override { Record("IONIO", e); }
    void OnChangeDMTargetDirectory(CEdit* e) override { Record("DM", e); }
    void OnChangeIDENTTargetDirectory(CEdit* e) override { Record("IDENT", e); }
    void OnChangeMeasureStartAddProg(CEdit* e) override { Record("Start", e); }
    void OnChangeMeasureStopAddProg(CEdit* e) override { Record("Stop", e); }
    void OnChangeExpFileDirectory(CEdit* e) override { Record("Exp", e); }
};

// The parameter-set dialog's page, recording the WM_COMMANDs of its browse button.
class CHostPage : public CDialog
{
public:
    CHostPage() : CDialog(226) {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == 1378)
        {
            codes.push_back(HIWORD(wParam));
            // Stores how many choosers had been asked for when the notification came. A 1 with the
            // first click proves that the chooser ran before it.
            requestsAtClick.push_back(
                prompts ? prompts->m_fileRequests.size() + prompts->m_folderRequests.size() : 0);
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    std::vector<UINT> codes;
    std::vector<size_t> requestsAtClick;
    // Not owned, and may be null, in which case OnCommand records 0 requests.
    CRecordingPromptService* prompts = nullptr;
};

// Asks the control for a second browse while its chooser is open.
class CReentrantPrompts : public CRecordingPromptService
{
public:
    bool ChooseOpenFile(CFileChoice& choice) override
    {
        // The pointer is cleared before Browse is called, so the nested request is made once and
        // could not recurse even if it opened a chooser itself.
        if (CBrowseCtrl* c = std::exchange(reenter, nullptr))
            innerResult = c->Browse();
        return CRecordingPromptService::ChooseOpenFile(choice);
    }
    CBrowseCtrl* reenter = nullptr;
    int innerResult = 0;
};
} // namespace

TEST(BrowseLayoutTest, ButtonContentAndEditRectangles)
{
    // The button is 27 px wide and the 16 px content is centred in it, rounded down: 173 + (27 -
    // 16) / 2 = 178 across and (20 - 16) / 2 = 2 down, or 7 at height 30. The lowest style bit
    // puts the button on the left. A 20 px wide client is smaller than the button, which then
    // takes all of it.
    const struct
    {
        CRect client;
        DWORD style;
        CRect button, content, edit;
    } cases[] = {
        {CRect(0, 0, 200, 20), 0x0A, CRect(173, 0, 200, 20), CRect(178, 2, 194, 18), CRect(0, 0, 173, 20)},
        {CRect(0, 0, 200, 20), 0x0B, CRect(0, 0, 27, 20), CRect(5, 2, 21, 18), CRect(27, 0, 200, 20)},
        // Too narrow: all button, and the edit gets nothing.
        {CRect(0, 0, 20, 20), 0x0A, CRect(0, 0, 20, 20), CRect(2, 2, 18, 18), CRect(0, 0, 0, 20)},
        {CRect(0, 0, 200, 30), 0x0A, CRect(173, 0, 200, 30), CRect(178, 7, 194, 23), CRect(0, 0, 173, 30)},
    };
    for (const auto& c : cases)
    {
        CRect button, content, edit;
        CBrowseCtrl::CalcLayout(c.client, c.style, CSize{16, 16}, button, content, edit);
        EXPECT_EQ(button, c.button) << c.style << " " << c.client.Width();
        EXPECT_EQ(content, c.content) << c.style << " " << c.client.Width();
        EXPECT_EQ(edit, c.edit) << c.style << " " << c.client.Width();
        // Up to the button's width of 27 px there is no room for an edit, so its rectangle has to
        // be empty.
        EXPECT_TRUE(c.client.Width() > 27 || edit.IsRectEmpty());
    }
}

class BrowseCtrlTest : public GuiFixture
{
protected:
    BrowseCtrlTest()
    {
        // The path changes are expected at the main window, so the recorder has to be in place
        // there before a path is set.
        m_app.m_pMainWnd = &m_route;
        m_page.prompts = &m_prompts;
        m_page.Create(226);
        CDataExchange dx(&m_page, FALSE);
        // Attaches m_browse to the button that the dialog template already created, so the page
        // must exist before this call.
        DDX_Control(&dx, 1378, m_browse);
        // From here on the choosers are answered from the test's queue and no real dialog opens.
        m_browse.SetPromptService(&m_prompts);
    }
    ~BrowseCtrlTest() override
    {
        // The page's windows go while the control and the recorders they use still exist. The main
        // window pointer is cleared next, because m_route is destroyed before m_app.
        m_page.DestroyWindow();
        m_app.m_pMainWnd = nullptr;
    }
    void ClickButton()
    {
        const CRect b = m_browse.ButtonRect();
        QTest::mouseClick(m_browse.Host(), Qt::LeftButton, {},
                          QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    }

    CWinApp m_app;
    CRouteLog m_route;
    CReentrantPrompts m_prompts;
    CHostPage m_page;
    CBrowseCtrl m_browse;
};

TEST_F(BrowseCtrlTest, SubclassedFromTheTemplateButton)
{
    // The template's caption stays with the button. The control's window text is that of the path
    // edit, which starts empty.
    EXPECT_EQ(m_browse.GetButtonText(), "BrowseCtrl");
    EXPECT_EQ(m_browse.GetWindowText(), "");
    EXPECT_EQ(m_browse.Edit().GetDlgCtrlID(), CBrowseCtrl::kEditId);
    EXPECT_EQ(m_browse.GetButtonStyle(), BS_OWNERDRAW);
    EXPECT_TRUE(m_browse.Edit().GetStyle() & ES_READONLY);
    m_browse.SetBrowseStyle(0x66);
    EXPECT_FALSE(m_browse.Edit().GetStyle() & ES_READONLY);
}

TEST_F(BrowseCtrlTest, SetPathNameGoesThroughTheRouteOfItsIdCode)
{
    // Covers the codes 301 to 315 and also 0 and 316 outside them. An empty handler name means
    // that setting the path must not call the route at all.
    const struct
    {
        UINT code;
        const char* handler; // empty: routes nowhere
    } cases[] = {
        {301, "MW"}, {302, "IONIO"}, {303, "DM"},  {304, "IDENT"}, {305, ""},      {306, ""},
        {307, ""},   {308, ""},      {309, ""},    {310, ""},      {311, "Start"}, {312, "Stop"},
        {313, ""},   {314, ""},      {315, "Exp"}, {0, ""},        {316, ""},
    };
    const CString path = "/home/pruefstand/Messungen/Versuch (2)";
    for (const auto& c : cases)
    {
        m_route.calls.clear();
        // The code has to be set before the path, since setting the path is what calls the
        // handler.
        m_browse.SetIdCode(c.code);
        m_browse.SetPathName(path);
        if (*c.handler == 0)
        {
            EXPECT_TRUE(m_route.calls.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(m_route.calls.size(), 1u) << c.code;
        EXPECT_EQ(m_route.calls[0].handler, c.handler);
        EXPECT_EQ(m_route.calls[0].text, path) << c.code;
        // The caret is at the start when the handler runs, not behind the text just set.
        EXPECT_EQ(m_route.calls[0].caret, 0) << c.code;
        EXPECT_EQ(m_browse.GetPathName(), path);
    }
    // A null pointer is accepted and clears the path.
    m_browse.SetPathName(nullptr);
    EXPECT_EQ(m_browse.GetPathName(), "");
}

TEST_F(BrowseCtrlTest, FileChooserTypingEnterAndOneClickAfterTheChooser)
{
    m_browse.SetBrowseStyle(0x66); // search glyph, flat, editable, file chooser
    m_browse.SetFilter("Executables (*.bat,*.exe)|*.bat;*.exe||");
    m_browse.SetIdCode(311);
    Activate(m_page);
    m_prompts.QueueChooserAnswer({"/a/x.sh", "/b/y.sh"});
    ClickButton();
    // The click merely queues the browsing. The chooser and the notification follow when Flush
    // runs the events.
    EXPECT_TRUE(m_page.codes.empty()) << "the button itself reports nothing";
    Flush();
    ASSERT_EQ(m_prompts.m_fileRequests.size(), 1u);
    EXPECT_TRUE(m_prompts.m_fileRequests[0].multiSelect);
    EXPECT_EQ(m_browse.Edit().GetWindowText(), "/a/x.sh");
    EXPECT_EQ(m_browse.GetPathName(), "/a/x.sh");
    // The length covers both chosen files, though the edit shows the first: 7 + 7 characters plus
    // 3 more make 17.
    EXPECT_EQ(m_browse.GetPathLength(), 17);
    ASSERT_EQ(m_page.codes, std::vector<UINT>{BN_CLICKED});
    EXPECT_EQ(m_page.requestsAtClick, std::vector<size_t>{1});
    ASSERT_FALSE(m_route.calls.empty());
    EXPECT_EQ(m_route.calls.back().handler, "Start");

    // Typed text is the path once it differs from the chosen one.
    m_browse.Edit().SetFocus();
    auto* line = qobject_cast<QLineEdit*>(m_browse.Edit().Host());
    ASSERT_NE(line, nullptr);
    // Focusing the edit selects its whole text, so without moving the caret to the end the typed
    // "2" would replace the path instead of extending it.
    line->setCursorPosition(line->text().size());
    QTest::keyClicks(line, "2");
    EXPECT_EQ(m_browse.GetPathName(), "/a/x.sh2");

    // Enter in the edit opens the chooser; a second browse meanwhile opens none.
    m_prompts.reenter = &m_browse;
    m_prompts.QueuePath("/c/z.sh");
    QTest::keyClick(line, Qt::Key_Return);
    Flush();
    // The nested call answers 2, the same as a cancelled chooser. The request count of 2 below,
    // one per outer browse, confirms that it opened nothing.
    EXPECT_EQ(m_prompts.innerResult, 2);
    EXPECT_EQ(m_prompts.m_fileRequests.size(), 2u);
    EXPECT_EQ(m_browse.GetPathName(), "/c/z.sh");
    EXPECT_EQ(m_page.codes.size(), 2u);

    // Cancelled: nothing changes, the click is still reported.
    m_prompts.QueueChooserAnswer({});
    EXPECT_EQ(m_browse.Browse(), 2);
    EXPECT_EQ(m_browse.GetPathName(), "/c/z.sh");
}

TEST_F(BrowseCtrlTest, FolderChooserKeepsALongPathWhole)
{
    // Differs from the 0x66 used elsewhere in its highest bit, and the folder chooser opens
    // instead of the file chooser.
    m_browse.SetBrowseStyle(0xE6);
    m_browse.SetFileDialogTitle("Ordner suchen");
    m_browse.SetFolderDialogTitle("Bitte wählen Sie einen Ordner in der Liste aus:");
    m_browse.SetPathName("/start");
    CString longPath = "/data";
    // Each round adds 27 characters to the first 5, so the loop stops at 410. That is well beyond
    // the 260 of MAX_PATH, so a buffer of that size would cut the path.
    while (longPath.GetLength() < 400)
        longPath += "/Messreihe_mit_langem_Namen";
    m_prompts.QueueChooserAnswer({longPath});
    EXPECT_EQ(m_browse.Browse(), 1);
    ASSERT_EQ(m_prompts.m_folderRequests.size(), 1u);
    // Both titles reach the folder chooser: the file dialog's title becomes its caption and the
    // folder dialog's title the banner. The current path is the folder it starts in.
    EXPECT_EQ(m_prompts.m_folderRequests[0].title, "Ordner suchen");
    EXPECT_EQ(m_prompts.m_folderRequests[0].banner, "Bitte wählen Sie einen Ordner in der Liste aus:");
    EXPECT_EQ(m_prompts.m_folderRequests[0].folder, "/start");
    EXPECT_EQ(m_browse.GetPathName(), longPath);
    EXPECT_EQ(m_browse.Edit().GetWindowText(), longPath);
    EXPECT_EQ(m_browse.GetPathLength(), longPath.GetLength());
}

TEST_F(BrowseCtrlTest, DisabledControlDisablesItsEditAndDrawsGreys)
{
    m_browse.SetBrowseStyle(0x66);
    m_browse.SetPathName("/home/pruefstand/start.sh");
    m_page.ShowWindow(SW_SHOW);
    Flush();
    const QImage on = m_browse.Host()->grab().toImage();
    SaveWindowPng(m_browse.Host(), "browse-flat-editable-search-glyph");
    m_browse.EnableWindow(FALSE);
    Flush();
    EXPECT_FALSE(m_browse.Edit().IsWindowEnabled());
    const QImage off = m_browse.Host()->grab().toImage();
    SaveWindowPng(m_browse.Host(), "browse-flat-editable-search-glyph-disabled");
    // The glyph's yellow is there while enabled and gone while disabled.
    auto yellow = [](const QImage& img)
    {
        // The mask removes the alpha byte, so only the exact colour is compared. Blended edge
        // pixels do not count, which is why more than 10 matches are enough.
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
        return n;
    };
    EXPECT_GT(yellow(on), 10);
    EXPECT_EQ(yellow(off), 0);
    m_browse.EnableWindow(TRUE);
    EXPECT_TRUE(m_browse.Edit().IsWindowEnabled());
}

TEST_F(BrowseCtrlTest, FocusOnTheEditSelectsItsTextAndLeavingDropsTheSelection)
{
    m_browse.SetPathName("/p/q");
    Activate(m_page);
    m_browse.Edit().SetFocus();
    Flush();
    int start = -1;
    int end = -1;
    m_browse.Edit().GetSel(start, end);
    EXPECT_EQ(start, 0);
    // "/p/q" has 4 characters, so 0 to 4 is the whole text.
    EXPECT_EQ(end, 4);
    CWnd* other = m_page.GetDlgItem(1368);
    ASSERT_NE(other, nullptr);
    other->SetFocus();
    Flush();
    m_browse.Edit().GetSel(start, end);
    // Equal ends mean that nothing is selected. Where the caret stays is left open.
    EXPECT_EQ(start, end);
}
