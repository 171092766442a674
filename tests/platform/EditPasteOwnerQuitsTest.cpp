// A paste while the clipboard's owner goes away: another program serves its text for two
// requests and then quits (xclip -l 2), as a program that closes or a clipboard manager that
// takes over does. Only a real X server has such an owner: the test starts its own Xvfb, which
// ends with the test however it ends.

#include "GuiFixture.h"
#include "RealDisplay.h"
#include "platform/CEdit.h"
#include "platform/CRichEditCtrl.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
class EditPasteOwnerQuitsTest : public GuiFixture
{
public:
    static void SetUpTestSuite()
    {
        // Before the fixture makes the one QApplication of this program.
        if (!qApp)
            s_xvfbError = StartXvfb();
    }

protected:
    void SetUp() override
    {
        ASSERT_EQ(s_xvfbError, "");
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_FALSE(m_xclip.empty()) << "xclip is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
        Activate(parent);
    }
    void TearDown() override { EndOwner(); }

    // xclip takes the clipboard from this program with text, answers two requests (enough for
    // one read of the text) and quits. Returns once this program has lost the
    // clipboard to it, which asks xclip for nothing.
    bool OwnerServesTwoRequests(const std::string& text)
    {
        if (!QGuiApplication::clipboard()->ownsClipboard())
            return false;
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_owner = SpawnTied(m_xclip, {"-quiet", "-selection", "clipboard", "-l", "2"}, fds[0]);
        close(fds[0]);
        const bool written = write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fds[1]);
        QElapsedTimer waited;
        waited.start();
        while (written && QGuiApplication::clipboard()->ownsClipboard() && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !QGuiApplication::clipboard()->ownsClipboard();
    }
    void EndOwner()
    {
        if (m_owner <= 0)
            return;
        kill(m_owner, SIGTERM);
        waitpid(m_owner, nullptr, 0);
        m_owner = -1;
    }

    static inline std::string s_xvfbError;
    const std::string m_xclip = FindProgram("xclip");
    pid_t m_owner = -1;
    CWnd parent;
};

// Every road of a paste into either kind of edit, with and without a limit, reads the clipboard
// once and puts in what it read; none reads an owner that has gone.
TEST_F(EditPasteOwnerQuitsTest, APasteReadsTheClipboardOnceAndKeepsWhatItRead)
{
    // The menu reads the clipboard to offer Paste; it opens here over a text of this program's,
    // and the other program takes the clipboard before the click.
    auto contextMenuPaste = [](QWidget* host)
    {
        std::unique_ptr<QMenu> menu;
        if (auto* le = qobject_cast<QLineEdit*>(host))
            menu.reset(le->createStandardContextMenu());
        else if (auto* pe = qobject_cast<QPlainTextEdit*>(host))
            menu.reset(pe->createStandardContextMenu());
        else if (auto* te = qobject_cast<QTextEdit*>(host))
            menu.reset(te->createStandardContextMenu());
        QAction* paste = nullptr;
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->objectName() == "edit-paste" || a->text().startsWith("&Paste"))
                paste = a;
        return std::pair{std::move(menu), paste};
    };
    const struct
    {
        const char* road;
        DWORD style;
        int limit;
        bool menu;
        const char* kept;
    } cases[] = {
        {"multi-line, Ctrl+V", ES_MULTILINE, 200, false, "abcdefghij"},
        {"multi-line, Ctrl+V, no limit", ES_MULTILINE, 0, false, "abcdefghij"},
        {"multi-line, Ctrl+V, cut to the limit", ES_MULTILINE, 4, false, "abcd"},
        {"multi-line, context menu Paste", ES_MULTILINE, 200, true, "abcdefghij"},
        {"multi-line, context menu Paste, no limit", ES_MULTILINE, 0, true, "abcdefghij"},
        {"single-line, Ctrl+V", 0, 60, false, "abcdefghij"},
        {"single-line, Ctrl+V, no limit", 0, 0, false, "abcdefghij"},
        {"single-line, Ctrl+V, cut to the limit", 0, 4, false, "abcd"},
        {"single-line, context menu Paste", 0, 60, true, "abcdefghij"},
        {"rich edit, Ctrl+V", ES_MULTILINE, -1, false, "abcdefghij"},
        {"rich edit, context menu Paste", ES_MULTILINE, -1, true, "abcdefghij"},
    };
    int id = 100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.road);
        // A limit of -1: the rich edit (the send/receive window's), which has none.
        std::unique_ptr<CWnd> window;
        if (c.limit < 0)
            window = std::make_unique<CRichEditCtrl>();
        else
            window = std::make_unique<CEdit>();
        CWnd& edit = *window;
        ASSERT_TRUE(edit.Create(c.limit < 0 ? "RICHEDIT" : "EDIT", "",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | c.style, CRect(5, 5, 205, 85), &parent,
                                ++id));
        if (c.limit >= 0)
            static_cast<CEdit&>(edit).LimitText(c.limit);
        edit.SetFocus();
        QApplication::clipboard()->setText("before");
        auto [menu, paste] = contextMenuPaste(edit.Host());
        ASSERT_NE(paste, nullptr);
        ASSERT_TRUE(paste->isEnabled());
        ASSERT_TRUE(OwnerServesTwoRequests("abcdefghij"));
        if (c.menu)
            paste->trigger();
        else
            QTest::keyClick(edit.Host(), Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(edit.GetWindowText(), CString(c.kept));
        EndOwner();
        QApplication::processEvents();
    }
}
} // namespace
