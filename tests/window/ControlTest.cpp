// The notification rules of the standard controls: which user actions and which calls report
// to the parent.
#include "GuiFixture.h"
#include "platform/CButton.h"
#include "platform/CEdit.h"
#include "platform/CGdiObject.h"
#include "platform/CImageList.h"
#include "platform/CRichEditCtrl.h"
#include "platform/CTreeCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeWidget>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
// A parent window that records the notifications of its children.
class CRecorder : public CWnd
{
public:
    struct Note
    {
        UINT id;
        UINT code;
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            notes.push_back({LOWORD(wParam), HIWORD(wParam)});
        else if (message == WM_NOTIFY)
            notes.push_back({static_cast<UINT>(reinterpret_cast<NMHDR*>(lParam)->idFrom),
                             reinterpret_cast<NMHDR*>(lParam)->code});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int Count(UINT id, UINT code) const
    {
        int n = 0;
        for (const Note& x : notes)
            n += x.id == id && x.code == code;
        return n;
    }
    std::vector<Note> notes;
};

class ControlTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
        ASSERT_TRUE(
            single.Create("EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(5, 5, 105, 25), &parent, 10));
        ASSERT_TRUE(multi.Create("EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(5, 30, 105, 80),
                                 &parent, 11));
        ASSERT_TRUE(check.Create("Box", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(5, 90, 105, 110),
                                 &parent, 12));
        ASSERT_TRUE(
            push.Create("Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(110, 90, 180, 110), &parent, 13));
        Activate(parent);
    }
    CRecorder parent;
    CEdit single;
    CEdit multi;
    CButton check;
    CButton push;
};
} // namespace

TEST_F(ControlTest, EditChangeFollowsTheWindowsRules)
{
    struct Row
    {
        const char* what;
        CEdit* edit;
        std::function<void(CEdit&)> act;
        int changes;
    };
    const Row rows[] = {
        {"single SetWindowText", &single, [](CEdit& e) { e.SetWindowText("12"); }, 1},
        {"single SetWindowText, same text", &single, [](CEdit& e) { e.SetWindowText("12"); }, 1},
        {"multi SetWindowText", &multi, [](CEdit& e) { e.SetWindowText("a\r\nb"); }, 0},
        {"single ReplaceSel", &single, [](CEdit& e) { e.ReplaceSel("x"); }, 1},
        {"multi ReplaceSel", &multi, [](CEdit& e) { e.ReplaceSel("x"); }, 1},
        {"single SetSel", &single, [](CEdit& e) { e.SetSel(0, -1); }, 0},
        {"single typing", &single, [this](CEdit& e) { Type(e, "ab"); }, 2},
        {"multi typing", &multi, [this](CEdit& e) { Type(e, "ab"); }, 2},
    };
    for (const Row& r : rows)
    {
        parent.notes.clear();
        r.act(*r.edit);
        EXPECT_EQ(parent.Count(r.edit->GetDlgCtrlID(), EN_CHANGE), r.changes) << r.what;
    }
    // The caret stays at the start after a set, so the inserts land in front.
    EXPECT_EQ(multi.GetWindowText(), CString("xaba\r\nb"));
}

// A field that fits its text keeps its font's proportions: a narrow LOGFONT width squeezes
// nothing; a text too long for the field is drawn smaller as a whole, and a wider field or a
// shorter text brings the font's own size back.
TEST_F(ControlTest, AFittingEditShrinksItsTextInsteadOfSqueezingIt)
{
    LOGFONT lf{};
    lf.lfHeight = 17;
    lf.lfWidth = 4;
    CFont narrow;
    ASSERT_TRUE(narrow.CreateFontIndirect(&lf));
    single.SetFont(&narrow);
    single.SetFitTextToWidth(true);
    QWidget* host = single.Host();
    const int full = narrow.QtFont().pixelSize();
    auto room = [host] { return host->contentsRect().width() - 4; };
    auto drawnWidth = [host](const char* text) { return QFontMetrics(host->font()).horizontalAdvance(text); };
    struct Case
    {
        int width;
        const char* text;
        bool fullSize;
    };
    const Case cases[] = {{100, "0", true},
                          {100, "-8208.25 \xC2\xB0 and more", false},
                          {60, "-8208.25", false},
                          {300, "-8208.25", true},
                          {300, "0", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.text);
        single.MoveWindow(5, 5, c.width, 20);
        single.SetWindowText(c.text);
        QApplication::processEvents();
        EXPECT_TRUE(host->font().stretch() == 0 || host->font().stretch() == 100) << host->font().stretch();
        EXPECT_LE(drawnWidth(c.text), room());
        EXPECT_EQ(host->font().pixelSize() == full, c.fullSize) << host->font().pixelSize() << " of " << full;
    }
}

// The limit holds on every road a user's text takes into the edit, whatever the edit's kind: what
// does not fit is left out, never half of a character. A longer text the program sets stays
// whole, and none of those roads makes it longer.
TEST_F(ControlTest, LimitTextHoldsOnEveryRoadIntoTheEdit)
{
    const QString incoming = "abcdefgh";
    auto contextPaste = [](QWidget* host)
    {
        std::unique_ptr<QMenu> menu;
        if (auto* le = qobject_cast<QLineEdit*>(host))
            menu.reset(le->createStandardContextMenu());
        else if (auto* pe = qobject_cast<QPlainTextEdit*>(host))
            menu.reset(pe->createStandardContextMenu());
        ASSERT_NE(menu, nullptr);
        // The single-line edit's menu leaves its items unnamed.
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == "edit-paste" || a->text().startsWith("&Paste"))
                paste = a;
        ASSERT_NE(paste, nullptr);
        ASSERT_TRUE(paste->isEnabled());
        paste->trigger();
    };
    auto drop = [](QWidget* host, const QString& text)
    {
        auto* pe = qobject_cast<QPlainTextEdit*>(host);
        QWidget* target = pe ? pe->viewport() : host;
        QMimeData data;
        data.setText(text);
        // Qt hands a drop only to the target its drag entered and moved over.
        QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(QPoint(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent event(QPointF(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    const struct
    {
        const char* road;
        std::function<void(CEdit&)> put;
    } roads[] = {
        {"typing", [&](CEdit& e) { Type(e, incoming); }},
        {"Ctrl+V",
         [&](CEdit& e)
         {
             QApplication::clipboard()->setText(incoming);
             e.SetFocus();
             PressKey(Qt::Key_V, Qt::ControlModifier);
         }},
        {"context menu Paste",
         [&](CEdit& e)
         {
             QApplication::clipboard()->setText(incoming);
             contextPaste(e.Host());
         }},
        {"drop", [&](CEdit& e) { drop(e.Host(), incoming); }},
        {"middle click",
         [&](CEdit& e)
         {
             // The selection the window system offers; where it has none, the paste it makes is
             // the clipboard's.
             QClipboard* board = QApplication::clipboard();
             board->setText(incoming,
                            board->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard);
             auto* pe = qobject_cast<QPlainTextEdit*>(e.Host());
             QWidget* target = pe ? pe->viewport() : e.Host();
             if (board->supportsSelection())
                 QTest::mouseClick(target, Qt::MiddleButton, {}, QPoint(3, 3));
             else if (pe)
                 pe->paste();
             else if (auto* le = qobject_cast<QLineEdit*>(e.Host()))
                 le->paste();
         }},
        {"input method",
         [&](CEdit& e)
         {
             e.SetFocus();
             QInputMethodEvent event;
             event.setCommitString(incoming);
             QApplication::sendEvent(e.Host(), &event);
         }},
        {"ReplaceSel", [&](CEdit& e) { e.ReplaceSel(CString::FromQString(incoming)); }},
    };
    for (CEdit* edit : {&single, &multi})
        for (const auto& r : roads)
        {
            SCOPED_TRACE(std::string(edit == &single ? "single-line, " : "multi-line, ") + r.road);
            edit->LimitText(0);
            edit->SetWindowText("");
            edit->LimitText(5);
            r.put(*edit);
            QApplication::processEvents();
            EXPECT_EQ(edit->GetWindowText(), CString("abcde"));
        }
    const CString set = "0123456789";
    for (CEdit* edit : {&single, &multi})
    {
        SCOPED_TRACE(edit == &single ? "single-line" : "multi-line");
        edit->LimitText(0);
        edit->SetWindowText(set);
        edit->LimitText(5);
        EXPECT_EQ(edit->GetWindowText(), set) << "a limit set later keeps the text in";
        edit->SetWindowText("");
        edit->SetWindowText(set);
        EXPECT_EQ(edit->GetWindowText(), set);
        for (const auto& r : roads)
        {
            SCOPED_TRACE(r.road);
            edit->SetWindowText(set);
            edit->SetSel(-1, -1);
            r.put(*edit);
            QApplication::processEvents();
            EXPECT_EQ(edit->GetWindowText(), set);
        }
        // What the user deletes makes room again, up to the limit.
        edit->SetSel(0, -1);
        Type(*edit, "xyzuvw");
        EXPECT_EQ(edit->GetWindowText(), CString("xyzuv"));
        // Room the user makes in the longer text: what goes in then brings it to the limit at
        // most, on every road.
        const struct
        {
            int deleted;
            CString left;
        } deletions[] = {{3, "0123456"}, {10, "abcde"}};
        for (const auto& d : deletions)
            for (const auto& r : roads)
            {
                SCOPED_TRACE(std::string(r.road) + " after deleting " + std::to_string(d.deleted));
                edit->SetWindowText(set);
                edit->SetFocus();
                edit->SetSel(-1, -1);
                for (int i = 0; i < d.deleted; ++i)
                    PressKey(Qt::Key_Backspace);
                r.put(*edit);
                QApplication::processEvents();
                EXPECT_EQ(edit->GetWindowText(), d.left);
            }
    }

    // The room is what the selection frees; a character outside the 16-bit range stays whole.
    single.SetWindowText("abc");
    single.SetSel(0, -1);
    Type(single, "z");
    EXPECT_EQ(single.GetWindowText(), CString("z"));
    multi.LimitText(3);
    multi.SetWindowText("");
    multi.ReplaceSel("ab\xF0\x9F\x98\x80");
    EXPECT_EQ(multi.GetWindowText(), CString("ab"));
    // Typing stops at the limit and reports each character it takes.
    parent.notes.clear();
    single.SetWindowText("");
    parent.notes.clear();
    single.LimitText(3);
    Type(single, "abcdef");
    EXPECT_EQ(single.GetWindowText(), CString("abc"));
    EXPECT_EQ(parent.Count(10, EN_CHANGE), 3);
}

TEST_F(ControlTest, EditFocusIsReported)
{
    single.SetFocus();
    multi.SetFocus();
    EXPECT_EQ(parent.Count(10, EN_SETFOCUS), 1);
    EXPECT_EQ(parent.Count(10, EN_KILLFOCUS), 1);
    EXPECT_EQ(CWnd::GetFocus(), &multi);
}

TEST_F(ControlTest, SelectionPositionsAreUtf8ByteOffsetsWidenedToCharacters)
{
    single.SetWindowText("\xC3\xA9t\xC3\xA9"); // "été": bytes é=0..2, t=2, é=3..5
    struct Row
    {
        int start, end;
        int gotStart, gotEnd;
    };
    // An offset inside a character widens: the start down, the end up.
    const Row rows[] = {{0, 2, 0, 2}, {1, 2, 0, 2}, {2, 4, 2, 5}, {0, -1, 0, 5}};
    for (const Row& r : rows)
    {
        single.SetSel(r.start, r.end);
        int s = -1, e = -1;
        single.GetSel(s, e);
        EXPECT_EQ(s, r.gotStart) << r.start << ".." << r.end;
        EXPECT_EQ(e, r.gotEnd) << r.start << ".." << r.end;
    }
    single.SetSel(1, 2);
    single.ReplaceSel("e");
    EXPECT_EQ(single.GetWindowText(), CString("et\xC3\xA9"));
}

TEST_F(ControlTest, ButtonsReportClicksButNotSetCheck)
{
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    EXPECT_EQ(parent.Count(12, BN_CLICKED), 0);

    Click(check); // the box toggles before BN_CLICKED arrives
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(parent.Count(12, BN_CLICKED), 1);

    check.SendMessage(BM_CLICK);
    EXPECT_EQ(parent.Count(12, BN_CLICKED), 2);
    EXPECT_EQ(check.SendMessage(BM_GETCHECK), BST_CHECKED);

    Click(push);
    push.SetFocus();
    PressKey(Qt::Key_Space);
    EXPECT_EQ(parent.Count(13, BN_CLICKED), 2);

    // A disabled button takes no click; its own flag counts, not its parent's.
    push.EnableWindow(FALSE);
    Click(push);
    EXPECT_EQ(parent.Count(13, BN_CLICKED), 2);
    EXPECT_FALSE(push.IsWindowEnabled());
    EXPECT_TRUE(check.IsWindowEnabled());
}

TEST_F(ControlTest, StaticShowsMnemonicsAndKeepsItsText)
{
    CStatic label;
    ASSERT_TRUE(
        label.Create("STATIC", "&Port && Baud", WS_CHILD | WS_VISIBLE, CRect(0, 120, 200, 140), &parent, 14));
    EXPECT_EQ(label.GetWindowText(), CString("&Port && Baud"));
    EXPECT_EQ(qobject_cast<QLabel*>(label.Host())->text(), QString("Port & Baud"));
}

TEST_F(ControlTest, RichEditAppendsColouredText)
{
    CRichEditCtrl rich;
    ASSERT_TRUE(rich.Create("RICHEDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 200, 100),
                            &parent, 15));
    rich.SetWindowText("line 1\r\n");
    rich.SetSel(-1, -1);
    CHARFORMAT cf;
    cf.dwMask = CFM_COLOR | CFM_BOLD;
    cf.dwEffects = CFE_BOLD;
    cf.crTextColor = 0x000000FF; // red as 0x00BBGGRR
    rich.SetSelectionCharFormat(cf);
    rich.ReplaceSel("line 2");
    EXPECT_EQ(rich.GetWindowText(), CString("line 1\r\nline 2"));
    EXPECT_EQ(rich.GetLineCount(), 2);
    // Inside the control a line break is one character, as in a rich edit.
    int s = 0, e = 0;
    rich.GetSel(s, e);
    EXPECT_EQ(s, 13);
}

// An entry wider than the tree is shown whole, and the tree scrolls sideways to it, as a tree
// control without TVS_NOHSCROLL does; it is never cut to "Sensor Connecti...".
TEST_F(ControlTest, ATreeNarrowerThanAnEntryScrollsInsteadOfCuttingIt)
{
    for (int width : {80, 140, 400})
    {
        SCOPED_TRACE(width);
        CTreeCtrl tree;
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES,
                                CRect(0, 0, width, 150), &parent, 17));
        HTREEITEM mode = tree.InsertItem("Mode de configuration", 0, 1);
        tree.InsertItem("Connexion du capteur avec l'ordinateur", 0, 1, mode);
        tree.Expand(mode, TVE_EXPAND);
        auto* qtree = qobject_cast<QTreeWidget*>(tree.Host());
        ASSERT_NE(qtree, nullptr);
        parent.Host()->resize(600, 400);
        parent.ShowWindow(SW_SHOW);
        QApplication::processEvents();
        // The width the column's widest entry asks for (a protected question of the view).
        struct CPeek : QTreeWidget
        {
            static int Hint(const QTreeWidget* t) { return (t->*(&CPeek::sizeHintForColumn))(0); }
        };
        const int needed = CPeek::Hint(qtree);
        EXPECT_GE(qtree->columnWidth(0), needed) << "the column holds its widest entry whole";
        EXPECT_EQ(qtree->horizontalScrollBar()->maximum() > 0, needed > qtree->viewport()->width());
        tree.DestroyWindow();
    }
}

TEST_F(ControlTest, TreeReportsUserExpansionAndOnlyTheFirstProgrammaticOne)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(0, 0, 200, 150),
                            &parent, 16));
    CImageList images;
    ASSERT_TRUE(CreateTreeImages(images));
    tree.SetImageList(&images, TVSIL_NORMAL);
    HTREEITEM file = tree.InsertItem("Datei", 0, 1);
    HTREEITEM save = tree.InsertItem("Speichern", 15, 15, file);
    tree.SetItemData(save, 5015);
    HTREEITEM view = tree.InsertItem("Ansicht", 0, 1);
    tree.InsertItem("Diagramm", 10, 10, view);
    EXPECT_EQ(tree.GetCount(), 4);
    EXPECT_EQ(tree.GetItemData(save), 5015u);
    EXPECT_EQ(tree.GetParentItem(save), file);
    EXPECT_EQ(tree.GetNextSiblingItem(file), view);

    tree.Expand(file, TVE_EXPAND);
    tree.Expand(file, TVE_COLLAPSE);
    tree.Expand(file, TVE_EXPAND);
    EXPECT_EQ(parent.Count(16, TVN_ITEMEXPANDED), 1);

    // The user collapses and expands with the keyboard: each change reports.
    auto* qtree = qobject_cast<QTreeWidget*>(tree.Host());
    tree.SelectItem(view);
    tree.SetFocus();
    PressKey(Qt::Key_Right);
    PressKey(Qt::Key_Left);
    EXPECT_EQ(parent.Count(16, TVN_ITEMEXPANDED), 3);
    EXPECT_FALSE(tree.IsExpanded(view));

    const QRect r = qtree->visualItemRect(save);
    QTest::mouseClick(qtree->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(parent.Count(16, NM_CLICK), 1);
}

// The control's own colours: each setter gives back the colour before, and the empty area and
// items without colours of their own show them.
TEST_F(ControlTest, TreeColoursPaintTheControlAndReturnThePreviousColour)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 80), &parent, 17));
    tree.InsertItem("Datei", -1, -1);
    EXPECT_EQ(tree.SetBkColor(RGB(190, 210, 250)), TV_DEFAULT_COLOR);
    EXPECT_EQ(tree.SetBkColor(RGB(190, 210, 250)), RGB(190, 210, 250));
    EXPECT_EQ(tree.SetTextColor(RGB(10, 20, 30)), TV_DEFAULT_COLOR);
    EXPECT_EQ(tree.SetLineColor(RGB(1, 2, 3)), TV_DEFAULT_COLOR);
    EXPECT_EQ(tree.GetLineColor(), RGB(1, 2, 3));
    auto* qtree = qobject_cast<QTreeWidget*>(tree.Host());
    ASSERT_NE(qtree, nullptr);
    EXPECT_EQ(qtree->palette().color(QPalette::Text), QColor(10, 20, 30));
    const QImage image = qtree->viewport()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(image.width() - 5, image.height() - 5)), QColor(190, 210, 250));
    // Back to the control's standard look.
    tree.SetBkColor(TV_DEFAULT_COLOR);
    EXPECT_NE(qtree->palette().color(QPalette::Base), QColor(190, 210, 250));
}

TEST(ImageList, TreeIconsLoadInTheirFixedOrderAndMatchTheList)
{
    GuiFixture::App();
    CImageList images;
    ASSERT_TRUE(CreateTreeImages(images));
    EXPECT_EQ(images.GetImageCount(), 35);
    EXPECT_EQ(kTreeImageIds[0], 149u);
    EXPECT_EQ(kTreeImageIds[15], 155u);
    EXPECT_EQ(kTreeImageIds[34], 162u);
    EXPECT_EQ(images.ExtractIcon(3).size(), QSize(16, 16));

    // Every id listed in res/images/images.txt loads, and the code knows no other.
    std::ifstream in(std::string(TORMEDA_SOURCE_DIR) + "/res/images/images.txt");
    std::string line;
    std::set<UINT> listed;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            listed.insert(static_cast<UINT>(std::stoul(line)));
    for (UINT id : listed)
        EXPECT_FALSE(LoadImageResource(id, 16).isNull()) << id;
    for (UINT id : kTreeImageIds)
        EXPECT_EQ(listed.count(id), 1u) << id;
    EXPECT_TRUE(LoadImageResource(99999).isNull());
}

// An image whose file the list names shows that file, at its own size and scaled.
TEST_F(ControlTest, ListedImageFilesAreWhatTheirIdsShow)
{
    const std::string dir = std::string(TORMEDA_SOURCE_DIR) + "/res/images/";
    std::ifstream in(dir + "images.txt");
    std::string line;
    int files = 0;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string id, kind, size, file;
        fields >> id >> kind >> size >> file;
        if (file == "-")
            continue;
        ++files;
        const QImage drawn(QString::fromStdString(dir + file));
        ASSERT_FALSE(drawn.isNull()) << file;
        const UINT resourceId = static_cast<UINT>(std::stoul(id));
        EXPECT_EQ(
            LoadImageResource(resourceId, drawn.width()).toImage().convertToFormat(QImage::Format_RGB32),
            drawn.convertToFormat(QImage::Format_RGB32))
            << file;
        const QImage small = LoadImageResource(resourceId, 32).toImage();
        EXPECT_EQ(small.size(), QSize(32, 32)) << file;
        EXPECT_EQ(
            small.pixelColor(16, 16).name(),
            drawn.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(16, 16).name())
            << file;
    }
    EXPECT_GE(files, 4);
}
