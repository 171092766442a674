// Qt's own choosers ended from outside (the program ends on a signal) while the toolkit has opened
// something inside them: an overwrite question, a box of the print dialog, a context menu.
#include "GuiFixture.h"

#include "platform/CModalLoop.h"
#include "platform/CQtPromptService.h"

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>

namespace
{
// Adds nothing to GuiFixture; it gives the case below a suite name of its own.
class ChooserEndTest : public GuiFixture
{
};

// Closes whatever is still open, as a user would, so that a failing case cannot hang the test.
void CloseEverything()
{
    while (QWidget* popup = QApplication::activePopupWidget())
    {
        popup->close();
        // Closing can be refused. If the same popup is still active afterwards, going on would
        // loop forever.
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    // Modal windows follow the popups, since an open popup takes the input first. The same check
    // stops the loop at a dialog that will not close.
    while (QWidget* modal = QApplication::activeModalWidget())
    {
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
}
} // namespace

// Each chooser blocks inside its own event loop, so a timer does the work from within: it waits
// for the chooser, opens something inside it, ends all loops once that is showing, and closes by
// force what is left after three seconds.
TEST_F(ChooserEndTest, EndingTheLoopsEndsTheChooserAndWhatTheToolkitOpenedInsideIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("run.csv");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept\r\n");
    }
    CQtPromptService qt;
    const struct
    {
        const char* name;
        // Runs the chooser; answers what it answered.
        std::function<bool()> choose;
        // The chooser's own window.
        std::function<bool(QWidget*)> isChooser;
        // Opens the inner window from inside the chooser's loop.
        std::function<void(QWidget*)> openInside;
    } cases[] = {
        {"the save chooser's question whether to replace a file",
         [&]
         {
             // The name belongs to a file that exists, so accepting raises the overwrite question.
             // The accept is queued because that question blocks, and the timer's callback has to
             // return first.
             CFileChoice choice;
             choice.initialDir = CString::FromQString(dir.path());
             choice.fileName = "run.csv";
             choice.overwritePrompt = true;
             return qt.ChooseSaveFile(choice);
         },
         [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
         [](QWidget* chooser) { QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection); }},
        {"a box of the print dialog",
         [&]
         {
             CPrintChoice choice;
             return qt.ChoosePrinter(choice);
         },
         [](QWidget* w) { return qobject_cast<QPrintDialog*>(w) != nullptr; },
         [](QWidget* chooser)
         {
             // Posted to the next turn of the loop: the question blocks until answered, and called
             // directly it would keep the step from moving to Inside.
             QTimer::singleShot(0, chooser,
                                [chooser]
                                {
                                    QMessageBox::question(chooser, "Print", "Overwrite it?",
                                                          QMessageBox::Yes | QMessageBox::No,
                                                          QMessageBox::No);
                                });
         }},
        {"a context menu in the colour chooser",
         [&]
         {
             CColorChoice choice;
             return qt.ChooseColor(choice);
         },
         [](QWidget* w) { return qobject_cast<QColorDialog*>(w) != nullptr; },
         [](QWidget* chooser)
         {
             QTimer::singleShot(0, chooser,
                                [chooser]
                                {
                                    // The menu is on the stack with the chooser as its parent.
                                    // exec therefore has to return before the chooser is
                                    // destroyed, or Qt would delete a stack object as its child.
                                    QMenu menu(chooser);
                                    menu.addAction("Copy");
                                    menu.exec(chooser->mapToGlobal(QPoint(10, 10)));
                                });
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        enum
        {
            Opening,
            Inside,
            Ended,
            Rescued
        } step = Opening;
        // Turns null when the chooser is deleted, so the later comparison never uses a dangling
        // pointer.
        QPointer<QWidget> chooser;
        auto endedAt = std::chrono::steady_clock::now();
        QTimer hands;
        hands.callOnTimeout(
            [&]
            {
                QWidget* modal = QApplication::activeModalWidget();
                switch (step)
                {
                case Opening:
                    if (modal && modal->isVisible() && c.isChooser(modal))
                    {
                        chooser = modal;
                        c.openInside(modal);
                        step = Inside;
                    }
                    break;
                case Inside:
                    // The inner window is either a popup, such as the menu, or a modal window
                    // other than the chooser, such as a question.
                    if (QApplication::activePopupWidget() || (modal && modal != chooser))
                    {
                        CModalLoop::EndAll();
                        endedAt = std::chrono::steady_clock::now();
                        step = Ended;
                    }
                    break;
                case Ended:
                    if (std::chrono::steady_clock::now() - endedAt > std::chrono::seconds(3))
                    {
                        CloseEverything();
                        step = Rescued;
                    }
                    break;
                case Rescued:
                    // Repeated on each tick, since closing one window may bring another to the
                    // front.
                    CloseEverything();
                    break;
                }
            });
        hands.start(20);
        // Returns only when the chooser has closed; the timer's steps run during this call.
        const bool chosen = c.choose();
        hands.stop();
        EXPECT_EQ(step, Ended) << "the chooser was still open 3 s after its end";
        EXPECT_FALSE(chosen) << "an ended chooser answers as cancelled";
        // Depth and end request are shared by all loops, so both must be back at rest before the
        // next case opens its chooser.
        EXPECT_EQ(CModalLoop::Depth(), 0);
        EXPECT_FALSE(CModalLoop::EndRequested());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        Flush();
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The overwrite question was ended, not answered with yes, so the file keeps its content.
    EXPECT_EQ(f.readAll(), QByteArray("kept\r\n"));
}
