#pragma once
// Offscreen GUI tests: one QApplication per test program, a virtual clock with the message
// queue the windows post through, and input sent as a user would send it (the application's
// event filter and the widgets see real Qt events). SaveWindowPng writes a window for review.

#include "platform/CClock.h"
#include "platform/CLocale.h"
#include "platform/CMessageQueue.h"
#include "platform/CWinApp.h"
#include "platform/CWnd.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

class GuiFixture : public ::testing::Test
{
public:
    static QApplication& App()
    {
        static int argc = 1;
        static char name[] = "tormeda-tests";
        static char* argv[] = {name, nullptr};
        static QApplication* app = qApp ? nullptr : NewApp(argc, argv);
        (void)app;
        return *static_cast<QApplication*>(QCoreApplication::instance());
    }

    // Where a test run keeps its pictures: $TORMEDA_ARTIFACT_DIR, else test-artifacts in the
    // working directory (the build folder under ctest).
    static QString ArtifactDir()
    {
        const QByteArray env = qgetenv("TORMEDA_ARTIFACT_DIR");
        const QString dir =
            env.isEmpty() ? QDir::current().filePath("test-artifacts") : QString::fromLocal8Bit(env);
        QDir().mkpath(dir);
        return dir;
    }

    // Renders the window (children included) and writes it as name.png; returns the path,
    // empty on failure.
    static QString SaveWindowPng(QWidget* w, const QString& name)
    {
        if (!w)
            return {};
        const QString path = QDir(ArtifactDir()).filePath(name + ".png");
        return w->grab().save(path, "PNG") ? path : QString();
    }

    // How far a group's title reaches from the box's left edge, as the style places it.
    static QSize GroupTitleReach(const QGroupBox* group)
    {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        const QSize text = QFontMetrics(group->font()).size(Qt::TextShowMnemonic, group->title());
        return {label.left() + text.width(), text.height()};
    }

    // As main does: Qt takes the C library's numbers from the environment, the program puts
    // them back to the C locale.
    static QApplication* NewApp(int& argc, char** argv)
    {
        auto* app = new QApplication(argc, argv);
        ForceCNumericLocale();
        return app;
    }

protected:
    GuiFixture() : m_queue(m_clock)
    {
        App();
        CWnd::SetQueue(&m_queue);
        InstallPreTranslateFilter();
    }

    ~GuiFixture() override
    {
        Flush();
        QApplication::restoreOverrideCursor();
    }

    // Runs Qt's pending events and deferred deletions, then the posted messages.
    void Flush()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        while (m_queue.HasPosted())
            m_queue.ProcessPending();
    }

    void Advance(uint64_t ms) { m_queue.AdvanceTime(m_clock, ms); }

    // Shows the top-level window of w and makes it the active one, so focus and keys work.
    void Activate(CWnd& w)
    {
        QWidget* top = w.Host()->window();
        top->show();
        top->activateWindow();
        QApplication::setActiveWindow(top);
        QApplication::processEvents();
    }

    // Near the left edge, where a check box has its box and a button its face.
    void Click(CWnd& w)
    {
        QTest::mouseClick(w.Host(), Qt::LeftButton, {},
                          QPoint(std::min(6, w.Host()->width() / 2), w.Host()->height() / 2));
    }
    // Letters outside ASCII arrive as key events with their text, as a keyboard layout sends them.
    void Type(CWnd& w, const QString& text)
    {
        w.SetFocus();
        for (const QChar ch : text)
        {
            if (ch.unicode() < 0x80)
                QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
        }
    }
    // A key to the focus widget, as the keyboard sends it.
    void PressKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target =
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, mods);
    }

    CVirtualClock m_clock;
    CMessageQueue m_queue;
};
