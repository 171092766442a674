// The storage page and the parameter-set dialog under a real window manager (openbox on an Xvfb of
// the test's own), where what stands above what and what a drag takes are the window system's:
// - a note or message box that opens while the dialog runs belongs to the dialog: after a click
//   on the dialog's Quit (the window manager raises the dialog) the note still stands above it,
//   the dialog took no input meanwhile, and once the note is closed a click on Quit ends it;
// - a drag from the address into the headline moves only what the headline takes.
// Pictures of the note over the dialog, in German and French, go to the artifact folder.

#include "DialogDriver.h"
#include "FakeDocumentationHost.h"
#include "RealDisplay.h"
#include "TempDir.h"
#include "storage/FakeStorageHost.h"

#include "pages/settings/CDlgDocumentation.h"
#include "pages/settings/CDlgParameterSets.h"
#include "pages/settings/ParameterSetsShared.h"
#include "platform/CQtPromptService.h"
#include "platform/CStringTable.h"
#include "protocol/ZMFlow.h"
#include "storage/ParameterSetTemplate.h"
#include "storage/ParameterSetTexts.h"
#include "ui/IBrowseChangeRoute.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace
{
// What the dialog needs of the frame, with the storage page as the only page.
class CFakeParamHost : public IParameterSetsHost
{
public:
    CFakeParamHost(CSettingsStore& store, ISleeper& sleeper) : m_store(store), m_sleeper(sleeper) {}
    int ParamLanguageOffset() override { return m_language; }
    CSettingsStore& ParamStore() override { return m_store; }
    IPromptService& ParamPrompt() override { return m_prompt; }
    ISleeper& ParamSleeper() override { return m_sleeper; }
    CString ParamDocumentsFolder() override { return "/tmp"; }
    void ParamBeginBusyCursor() override {}
    void ParamEndBusyCursor() override {}
    int ParamGetFlow() override { return m_flow; }
    void ParamSetFlow(int flow) override { m_flow = flow; }
    void ParamClearBlockWriteLock() override {}
    bool ParamMeasurementBusy() override { return false; }
    void ParamSetHighSampleRate(bool) override {}
    CDlgMeasureAdjust* ParamMeasureAdjustPage() override { return nullptr; }
    CDlgDocumentation* ParamDocumentationPage() override { return m_docu; }
    IMeasureDiagramPage* ParamMeasureDiagramPage() override { return nullptr; }
    CWnd* ParamMeasureDiagramWindow() override { return nullptr; }

    CSettingsStore& m_store;
    ISleeper& m_sleeper;
    CRecordingPromptService m_prompt;
    int m_language = LANG_GERMAN;
    int m_flow = ZM_STOP_MEASURE;
    CDlgDocumentation* m_docu = nullptr;
};

// The main window as the browse controls see it.
class CRoute : public CWnd, public IBrowseChangeRoute
{
public:
    void OnChangeMWTargetDirectory(CEdit* e) override { docu->OnChangeMWTargetDirectory(e); }
    void OnChangeIONIOTargetDirectory(CEdit* e) override { docu->OnChangeIONIOTargetDirectory(e); }
    void OnChangeDMTargetDirectory(CEdit* e) override { docu->OnChangeDMTargetDirectory(e); }
    void OnChangeIDENTTargetDirectory(CEdit* e) override { docu->OnChangeIDENTTargetDirectory(e); }
    void OnChangeMeasureStartAddProg(CEdit*) override {}
    void OnChangeMeasureStopAddProg(CEdit*) override {}
    void OnChangeExpFileDirectory(CEdit*) override {}
    CDlgDocumentation* docu = nullptr;
};

class NoteOverDialogWmTest : public DialogDriver
{
public:
    static void SetUpTestSuite()
    {
        // Before the fixture makes the one QApplication of this program.
        if (!qApp)
        {
            s_error = StartXvfb("1024x768x24");
            if (s_error.empty())
                s_error = StartOpenbox();
        }
    }

protected:
    void SetUp() override
    {
        ASSERT_EQ(s_error, "");
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        g_strParamSetsExpFileDirectory = CString();
        g_bParamSetQueryAnswered = 0;
        g_bParamSetNoQueries = 0;
        m_docuHost.m_env.documentsFolder = m_dir.Path().c_str();
        ASSERT_TRUE(m_route.Create("Tormeda", "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 680), nullptr, 0));
        m_app.m_pMainWnd = &m_route;
        m_docu = std::make_unique<CDlgDocumentation>(m_storageHost, &m_docuHost);
        m_route.docu = m_docu.get();
        ASSERT_TRUE(m_docu->Create(136, &m_route));
        m_docu->ShowWindow(SW_SHOW);
        m_param.m_docu = m_docu.get();
        Activate(m_route);
        ASSERT_TRUE(Mapped(m_route.Host()));
    }
    void TearDown() override
    {
        m_docu->DestroyWindow();
        m_route.DestroyWindow();
        m_app.m_pMainWnd = nullptr;
    }
    void SetLanguage(int offset)
    {
        m_docuHost.m_env.languageOffset = offset;
        m_param.m_language = offset;
        m_docu->UpdateControls();
    }

    // Runs events until done, at most ms.
    static bool Settle(const std::function<bool()>& done, int ms = 5000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done())
        {
            if (waited.elapsed() > ms)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            usleep(20000);
        }
        return true;
    }
    // The window's place in the window manager's stack, bottom 0; -1 when it is not managed.
    static int Position(QWidget* w)
    {
        if (!w || !w->isVisible())
            return -1;
        const std::vector<unsigned long> order = StackingOrder();
        const auto at = std::find(order.begin(), order.end(), static_cast<unsigned long>(w->winId()));
        return at == order.end() ? -1 : static_cast<int>(at - order.begin());
    }
    static bool Mapped(QWidget* w)
    {
        return Settle([w] { return Position(w) >= 0; });
    }
    // A user's click through the X server (xdotool), in the middle of w: the window manager
    // raises the window it lands in, and the window takes it if it takes input.
    static void ClickAt(QWidget* w)
    {
        const QPoint at = w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
        CommandOutput("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
                      " click 1");
        Settle([] { return false; }, 300);
    }
    // The note over the dialog: its owner, the dialog shut for input while the note is open,
    // the order after a click on the dialog's Quit.
    static void ExpectAbove(QWidget* note, CDialog& dialog)
    {
        ASSERT_TRUE(Mapped(note));
        QWidget* owner = note->parentWidget() ? note->parentWidget()->window() : nullptr;
        EXPECT_EQ(owner, dialog.Host()) << "owned by the dialog";
        ASSERT_NE(note->windowHandle(), nullptr);
        EXPECT_EQ(note->windowHandle()->transientParent(), dialog.Host()->windowHandle());
        // A note of ours shuts its owner; the toolkit's box shuts every other window while it runs.
        if (QApplication::activeModalWidget() != note)
            EXPECT_FALSE(dialog.Host()->isEnabled()) << "the dialog waits for the note";
        ClickAt(dialog.GetDlgItem(1)->Host());
        EXPECT_FALSE(dialog.IsEnding()) << "the click reached the dialog past the note";
        EXPECT_TRUE(Settle([&] { return Position(note) > Position(dialog.Host()); }, 2000))
            << "note at " << Position(note) << ", dialog at " << Position(dialog.Host());
    }
    // The whole screen as the window manager shows it.
    static void SaveScreen(const QString& name)
    {
        const QString path = QDir(ArtifactDir()).filePath(name + ".png");
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path, "PNG")) << path.toStdString();
    }
    // Set 09 "Speicher": the measured values stored, one file per measurement.
    void StoreSetWithValueStorage()
    {
        std::vector<uint8_t> record(PARAMSET_RECORD_SIZE, 0);
        ParameterSets::PutField(record.data(), 736, 32, "indexed", false);
        ParameterSets::PutField(record.data(), 768, 32, "MW", false);
        ASSERT_TRUE(m_docuHost.Store().WriteBinary(ParameterSetHeaderStrings::SECTION, "09. Speicher",
                                                   record.data(), record.size()));
    }

    static inline std::string s_error;
    CTempDir m_dir;
    CFakeDocumentationHost m_docuHost{CString(m_dir.File("docu.conf").c_str())};
    CFakeStorageHost m_storageHost;
    CFakeParamHost m_param{m_docuHost.Store(), m_clock};
    CWinApp m_app;
    CRoute m_route;
    std::unique_ptr<CDlgDocumentation> m_docu;
};

// A first user's road: applying a set that switches the value storage on while its note is still
// shown. The note opens from the storage page, over the dialog; a message box opened from the page
// meanwhile behaves the same. After each, the dialog's Quit ends the dialog.
TEST_F(NoteOverDialogWmTest, ANoteOpenedWhileTheDialogRunsStaysAboveItAndQuitWorksAfter)
{
    StoreSetWithValueStorage();
    for (const int language : {LANG_GERMAN, LANG_FRENCH})
        for (const bool box : {false, true})
        {
            SCOPED_TRACE(std::to_string(language) + (box ? " message box" : " note"));
            SetLanguage(language);
            m_docu->m_psDocumentation->sAutoStorageMW.bShowHint = 1;
            m_docu->m_cmbMWStorage.SetCurSel(0);
            m_docu->OnSelChangeMWStorage();
            CDlgParameterSets sets(m_param, m_docu.get());
            bool noteSeen = false;
            OnNextModal(
                [&](CDialog&)
                {
                    ASSERT_TRUE(Mapped(sets.Host()));
                    if (box)
                    {
                        QTimer::singleShot(0,
                                           [&]
                                           {
                                               auto* shown = qobject_cast<QMessageBox*>(
                                                   QApplication::activeModalWidget());
                                               ASSERT_NE(shown, nullptr);
                                               noteSeen = true;
                                               ExpectAbove(shown, sets);
                                               shown->button(QMessageBox::Ok)->click();
                                           });
                        // As the program makes it: with no window of its own.
                        CQtPromptService prompt;
                        EXPECT_EQ(prompt.MessageBox("Gespeichert.", "Hinweis", MB_OK | MB_ICONINFORMATION),
                                  IDOK);
                    }
                    else
                    {
                        OnNextModal(
                            [&](CDialog& note)
                            {
                                noteSeen = note.GetTemplateId() == 201;
                                ExpectAbove(note.Host(), sets);
                                SaveScreen(QString("note-over-dialog-%1")
                                               .arg(language == LANG_FRENCH ? "fr" : "de"));
                                Click(IDOK);
                            });
                        sets.m_cbSets.SetCurSel(8);
                        sets.OnCbnSelchangeComboSets();
                        m_param.m_prompt.QueueAnswer(IDOK);
                        Click(1364);
                        EXPECT_EQ(m_docu->m_psDocumentation->sAutoStorageMW.iSelected, 2u)
                            << "the set was applied";
                    }
                    ASSERT_TRUE(sets.Host()->isEnabled());
                    ClickAt(sets.GetDlgItem(1)->Host());
                    EXPECT_TRUE(Settle([&] { return sets.IsEnding(); }, 2000)) << "Quit after the note";
                    if (!sets.IsEnding())
                        Click(1u);
                });
            EXPECT_EQ(sets.DoModal(), IDOK) << "Quit ended the dialog";
            EXPECT_TRUE(noteSeen);
            EXPECT_TRUE(m_route.IsWindowEnabled());
        }
}

// A drag from the address into the headline (60 characters) is a move: the address loses what the
// headline took, no more. A full headline takes nothing and the address keeps all; one with room
// for 5 of 9 characters takes 5, and only those 5 leave the address.
TEST_F(NoteOverDialogWmTest, ADragIntoTheHeadlineMovesOnlyWhatItTakes)
{
    auto* headline = qobject_cast<QLineEdit*>(m_docu->m_edtHeadline.Host());
    auto* address = qobject_cast<QPlainTextEdit*>(m_docu->m_edtAddress.Host());
    ASSERT_NE(headline, nullptr);
    ASSERT_NE(address, nullptr);
    const struct
    {
        const char* what;
        int headlineLength;
        QString inserted, addressAfter;
    } cases[] = {
        {"full", 60, "", "Werkstrasse 12"},
        {"room for 5", 55, "Werks", "trasse 12"},
        {"room for all", 40, "Werkstras", "se 12"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_docu->m_edtHeadline.SetWindowText(CString(std::string(c.headlineLength, 'h').c_str()));
        m_docu->m_edtAddress.SetWindowText("Werkstrasse 12");
        m_docu->OnChangeAddress();
        // "Werkstras" selected, 9 characters.
        QTextCursor cursor = address->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(9, QTextCursor::KeepAnchor);
        address->setTextCursor(cursor);
        address->setFocus();
        // Pressed on the selection, moved past the drag distance, over to the headline's end and
        // released there, through the X server; the drag runs its own loop meanwhile.
        const QPoint from =
            address->viewport()->mapToGlobal(address->cursorRect(address->document()->find("s")).center());
        const QPoint to = headline->mapToGlobal(QPoint(headline->width() - 4, headline->height() / 2));
        auto at = [](QPoint p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); };
        CommandOutput("xdotool mousemove " + at(from) + " mousedown 1 sleep 0.2 mousemove " +
                      at(from + QPoint(10, 0)) + " sleep 0.1 mousemove " + at(from + QPoint(30, 0)) +
                      " sleep 0.2 mousemove " + at(to - QPoint(5, 0)) + " sleep 0.2 mousemove " + at(to) +
                      " sleep 0.3 mouseup 1 >/dev/null 2>&1 &");
        Settle([] { return false; }, 2500);
        // Where the text went in depends on the headline's scrolling; what went in does not.
        EXPECT_EQ(headline->text().size(), c.headlineLength + c.inserted.size());
        EXPECT_EQ(QString(headline->text()).remove('h').toStdString(), c.inserted.toStdString());
        EXPECT_EQ(address->toPlainText().toStdString(), c.addressAfter.toStdString());
        EXPECT_EQ(m_docu->Address, CString::FromQString(c.addressAfter)) << "the page took the change";
    }
}
} // namespace
