// The storage settings page, built alone with a recording frame and driven as a user drives it:
// the combo fills and their special rules, the storage hint, the completeness check, the active
// storages, the uncertainty box, the filters of prefixes and folders, the layout, relabelling,
// the default folder. Pictures of the page go to the artifact folder.

#include "DialogDriver.h"
#include "FakeDocumentationHost.h"
#include "TempDir.h"
#include "storage/FakeStorageHost.h"

#include "pages/settings/CDlgDocumentation.h"
#include "pages/settings/records/StoredRecord.h"
#include "platform/CClipboard.h"
#include "platform/CStringTable.h"
#include "ui/IBrowseChangeRoute.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <filesystem>

namespace
{
// The main window as the browse controls see it: hands the directory changes to the page.
class CPageRoute : public CWnd, public IBrowseChangeRoute
{
public:
    // Hands the change on without a null check, so page has to be set before a picker can report
    // anything. Build does that ahead of creating the dialog.
    void OnChangeMWTargetDirectory(CEdit* e) override { page->OnChangeMWTargetDirectory(e); }
    void OnChangeIONIOTargetDirectory(CEdit* e) override { page->OnChangeIONIOTargetDirectory(e); }
    void OnChangeDMTargetDirectory(CEdit* e) override { page->OnChangeDMTargetDirectory(e); }
    void OnChangeIDENTTargetDirectory(CEdit* e) override { page->OnChangeIDENTTargetDirectory(e); }
    // The interface also carries three changes that this page has no picker for. They are
    // swallowed here so that the class can be instantiated.
    void OnChangeMeasureStartAddProg(CEdit*) override {}
    void OnChangeMeasureStopAddProg(CEdit*) override {}
    void OnChangeExpFileDirectory(CEdit*) override {}
    // Borrowed from the fixture's unique_ptr, not owned. Each Build points it at the new page.
    CDlgDocumentation* page = nullptr;
};

// Owns one page at a time inside a view window. A test calls Build itself, so it can first set
// language, monitors or folders in host. The same host and its store outlive the page, which is
// what lets Restart check what survives a program end.
class DocumentationPageTest : public DialogDriver
{
protected:
    DocumentationPageTest() : host(CString(temp.File("settings.conf").c_str()))
    {
        // The browse controls find their change route through the application's main window, so it
        // has to be in place before a picker exists.
        app.m_pMainWnd = &route;
        host.m_env.documentsFolder = temp.Path().c_str();
    }
    // Windows go down while host and route are still alive. The main window pointer is cleared
    // because route, declared after app, is destroyed before it.
    ~DocumentationPageTest() override
    {
        Destroy();
        app.m_pMainWnd = nullptr;
    }

    // The page as the view creates it and the frame's start-up fills it.
    void Build()
    {
        // Runs in the order construct, route, view, page window, fill. A failed ASSERT leaves only
        // this function, not the test that called it.
        page = std::make_unique<CDlgDocumentation>(storageHost, &host);
        route.page = page.get();
        ASSERT_TRUE(view.Create(226, nullptr));
        view.SetWindowPos(nullptr, 0, 0, 600, 520, SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(page->Create(136, &view));
        view.ShowWindow(SW_SHOW);
        page->ShowWindow(SW_SHOW);
        // Click, Pick, Type and Item take bare control ids, so the driver has to know which dialog
        // they refer to.
        SetPage(page.get());
        Activate(view);
        EXPECT_TRUE(page->UpdateControls());
    }
    // Child before parent, and the object last. The null check allows a second call, which happens
    // when a test ends with Destroy and the fixture's destructor runs it again. The view object
    // stays and is created anew by the next Build.
    void Destroy()
    {
        if (page)
            page->DestroyWindow();
        view.DestroyWindow();
        page.reset();
    }
    // The stored record as the frame writes it when the program ends, then a new run.
    void Restart()
    {
        // Has to come before Destroy, since the page holds the record. Whatever a test assigned
        // directly to the page's fields reaches the store here too, without passing through an
        // edit.
        page->WriteSettingsToRegistry(host.Store());
        Destroy();
        Build();
    }

    // Fetched through the current page at each call. Don't keep the reference across Restart or
    // Destroy, which replace or drop the page.
    DocumentationStruct& Record() { return *page->m_psDocumentation; }
    // Without a selection GetCurSel is negative. The placeholder then makes a comparison fail with
    // a readable text instead of asking for entry -1.
    static CString Selected(const CKombiBox& box)
    {
        return box.GetCurSel() < 0 ? CString("<none>") : box.GetLBText(box.GetCurSel());
    }
    CString TextOf(UINT id) { return page->GetDlgItem(id)->GetWindowText(); }
    void ClickBrowseButton(CBrowseCtrl& picker)
    {
        // The button is only an area inside the picker, so the click goes to the picker's own
        // window at the middle of that area: edges 100 and 120 give x = 110.
        const CRect b = picker.ButtonRect();
        QTest::mouseClick(picker.Host(), Qt::LeftButton, {},
                          QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
        Flush();
    }

    // Declared first because members are built in this order: the constructor takes the settings
    // file path for host from it. It is also destroyed last, after everything that uses the
    // folder.
    CTempDir temp;
    CWinApp app;
    CPageRoute route;
    CFakeDocumentationHost host;
    CFakeStorageHost storageHost;
    CDialog view{226};
    std::unique_ptr<CDlgDocumentation> page;
};

// One page is refilled for each row, with language and stored codes changed in between. The
// selection has to follow the record, while the brackets have to follow the language alone.
TEST_F(DocumentationPageTest, SeparatorCombosSelectTheRecordAndBracketTheLanguageDefaults)
{
    // In the first row column code 1 selects \";\" while entry 2 reads \"[,]\", and decimal code 0
    // selects \",\" while entry 1 reads \"[.]\". In the last row decimal code 0 is also the
    // language default, so the selected entry itself carries the brackets.
    const struct
    {
        int language;
        DWORD column, decimal;
        const char *selectedColumn, *selectedDecimal;
        int bracketedColumn, bracketedDecimal;
        const char *bracketColumnText, *bracketDecimalText;
    } cases[] = {
        // English texts with a German-style locale: the locale's separators are chosen, the
        // brackets stay on the English defaults.
        {1000, 1, 0, ";", ",", 2, 1, "[,]", "[.]"},
        {1000, 2, 1, "[,]", "[.]", 2, 1, "[,]", "[.]"},
        {0, 2, 1, ",", ".", 1, 0, "[;]", "[,]"},
        {2000, 0, 0, "TAB", "[,]", 1, 0, "[;]", "[,]"},
    };
    Build();
    for (const auto& c : cases)
    {
        host.m_env.languageOffset = c.language;
        Record().ColumnSeparatorIndex = c.column;
        Record().DecimalSeparatorIndex = c.decimal;
        Record().LineEndIndex = 0;
        EXPECT_TRUE(page->UpdateControls());
        EXPECT_EQ(Selected(page->m_cmbColumnSeparator), c.selectedColumn) << c.language;
        EXPECT_EQ(Selected(page->m_cmbDecimalSeparator), c.selectedDecimal) << c.language;
        EXPECT_EQ(page->m_cmbColumnSeparator.GetLBText(c.bracketedColumn), c.bracketColumnText) << c.language;
        EXPECT_EQ(page->m_cmbDecimalSeparator.GetLBText(c.bracketedDecimal), c.bracketDecimalText)
            << c.language;
        // The box has been filled several times by now. Still five entries means that a fill
        // replaces the old ones and does not append to them.
        EXPECT_EQ(page->m_cmbColumnSeparator.GetCount(), 5);
        EXPECT_EQ(Selected(page->m_cmbLineEnd), "[CRLF]");
    }
    // A pick writes the code into the record.
    Pick(1172, 4);
    EXPECT_EQ(Record().ColumnSeparatorIndex, 4u);
    Pick(1101, 3);
    EXPECT_EQ(Record().LineEndIndex, 3u);
    // The page translates the stored code 3 into the characters that end a line, here a lone line
    // feed.
    EXPECT_EQ(page->GetEndOfLine(), "\n");
}

// The diagram size \"max\" has code 0 and is offered only with two monitors, so a stored 0 has to
// give way when there is one.
TEST_F(DocumentationPageTest, IdentificationEntryNamesTheFileAndMaxNeedsASecondMonitor)
{
    const struct
    {
        int language;
        int monitors;
        const char* identEntry;
        int sizes;
        const char* firstSize;
        DWORD storedSize;
        const char* selectedSize;
    } cases[] = {
        {1000, 1, "Save any file with an own index", 3, "normal", 1, "normal"},
        {1000, 2, "Save any file with an own index", 4, "max", 0, "max"},
        {0, 1, "Jede Datei mit eigenem Index speichern", 3, "normal", 1, "normal"},
        {2000, 2, "Enregistrer chaque fichier avec un propre index", 4, "max", 0, "max"},
    };
    Build();
    for (const auto& c : cases)
    {
        host.m_env.languageOffset = c.language;
        host.m_monitors = c.monitors;
        // Set back for each row because UpdateControls may write to the record. With one monitor 0
        // becomes 1 and the list starts at \"normal\"; with two monitors 0 stays and selects
        // \"max\".
        Record().DiagramSize = 0;
        EXPECT_TRUE(page->UpdateControls());
        ASSERT_EQ(page->m_cmbIdentStorage.GetCount(), 2);
        EXPECT_EQ(page->m_cmbIdentStorage.GetLBText(1), c.identEntry);
        EXPECT_EQ(page->m_cmbDiagramSize.GetCount(), c.sizes) << c.monitors;
        EXPECT_EQ(page->m_cmbDiagramSize.GetLBText(0), c.firstSize) << c.monitors;
        EXPECT_EQ(Record().DiagramSize, c.storedSize) << c.monitors;
        EXPECT_EQ(Selected(page->m_cmbDiagramSize), c.selectedSize) << c.monitors;
    }
}

// Each row starts from default folders and prefixes, removes some, switches storages on and asks
// for the verdict. An incomplete setting has to give one message, a complete one none.
TEST_F(DocumentationPageTest, CompletenessCheckStopsOnlyAnActiveStorageWithoutFolderOrPrefix)
{
    // The fifth row shows the exception: identification storage counts as complete with neither
    // folder nor prefix. The second shows that a storage which is off is not checked at all.
    const struct
    {
        const char* what;
        DWORD mw, ionio, dm, ident;
        bool clearFolders, clearPrefixes;
        bool complete;
    } cases[] = {
        {"measured values in one file, no prefix", 1, 0, 0, 0, false, true, false},
        {"measured values off, no prefix", 0, 0, 0, 0, false, true, true},
        {"IO/NIO with an own index, no folder", 0, 2, 0, 0, true, false, false},
        {"diagram, no folder", 0, 0, 1, 0, true, false, false},
        {"identification, no folder", 0, 0, 0, 1, true, true, true},
        {"all on with folders and prefixes", 2, 1, 2, 1, false, false, true},
    };
    Build();
    for (const auto& c : cases)
    {
        host.m_prompt.Clear();
        // Puts back what the row before may have cleared, so that each row misses only what its
        // own flags remove.
        page->SetDefaultStrings();
        if (c.clearFolders)
            page->MWTargetDirectory = page->IONIOTargetDirectory = page->DMTargetDirectory =
                page->IDENTTargetDirectory = "";
        if (c.clearPrefixes)
            page->MWPrefix = page->IONIOPrefix = page->DMPrefix = page->IDENTPrefix = "";
        // The modes go straight into the record. Picking them in the combos would bring up the
        // storage hint, which is not the subject here.
        Record().sAutoStorageMW.iSelected = c.mw;
        Record().sAutoStorageIONIO.iSelected = c.ionio;
        Record().sAutoStorageDM.iSelected = c.dm;
        Record().IdentStorageMode = c.ident;
        EXPECT_EQ(page->CheckStorageSettingsComplete(), c.complete) << c.what;
        if (c.complete)
        {
            EXPECT_EQ(host.m_prompt.CountMessages(), 0) << c.what;
        }
        else
        {
            // Exactly one message is expected, and the ASSERT also guards the access to entry 0
            // below.
            ASSERT_EQ(host.m_prompt.Records().size(), 1u) << c.what;
            EXPECT_EQ(host.m_prompt.Records()[0].text, LangText(5490, 1000)) << c.what;
            EXPECT_EQ(host.m_prompt.Records()[0].type, UINT(MB_OK | MB_ICONEXCLAMATION)) << c.what;
        }
    }
}

TEST_F(DocumentationPageTest, ActiveValueStoragesFollowModesAndFolders)
{
    // A page whose window was never created reports -1, which differs from 0, where no storage is
    // active.
    CDlgDocumentation unopened(storageHost, &host);
    EXPECT_EQ(unopened.ActiveValueStorages, -1);
    Build();
    EXPECT_EQ(page->ActiveValueStorages, 0);
    // With both hint bytes off, the picks below open no modal dialog, which the driver would not
    // expect.
    Record().sAutoStorageMW.bShowHint = 0;
    Record().sAutoStorageIONIO.bShowHint = 0;

    Pick(1175, 1);
    // Measured values contribute 1 and IO/NIO contributes 2, so both together give 3. A storage
    // contributes only when its mode is on and its folder is not empty.
    EXPECT_EQ(page->ActiveValueStorages, 1);
    page->m_brwMWDir.SetPathName("");
    EXPECT_EQ(page->MWTargetDirectory, "");
    EXPECT_EQ(page->ActiveValueStorages, 0) << "on, but no folder";
    Pick(1295, 2);
    EXPECT_EQ(page->ActiveValueStorages, 2);
    page->m_brwMWDir.SetPathName("/data/mw");
    EXPECT_EQ(page->ActiveValueStorages, 3);
    // Prefixes do not count.
    page->m_edtIONIOPrefix.SetWindowText("");
    EXPECT_EQ(page->IONIOPrefix, "");
    EXPECT_EQ(page->ActiveValueStorages, 3);
    Pick(1175, 0);
    EXPECT_EQ(page->ActiveValueStorages, 2);
    // The three picks are 1175 on, 1295 on and 1175 off. The folder and prefix changes between
    // them add nothing to the count.
    EXPECT_EQ(host.m_textsOutdated, 3) << "each mode change marks the measurement page";
}

// Follows the box through a loss, a second loss, a return and a restart. The live choice is what
// the page uses; the saved one remembers it while the box is disabled.
TEST_F(DocumentationPageTest, UncertaintyBoxKeepsTheChoiceWhileNoValidUncertaintyIsConnected)
{
    Build();
    CWnd* box = page->GetDlgItem(1184);
    // With both arguments true the box is enabled. The losses below use true, false and then
    // false, false, and both disable it.
    page->SetUncertaintyAvailable(true, true);
    EXPECT_TRUE(box->IsWindowEnabled());
    Click(1184);
    EXPECT_EQ(Record().ShowUncertainity, 1);

    page->SetUncertaintyAvailable(true, false);
    EXPECT_FALSE(box->IsWindowEnabled());
    // On the loss the live choice 1 moves to the saved field, and both the live field and the tick
    // are cleared.
    EXPECT_EQ(Record().ShowUncertainity, 0);
    EXPECT_EQ(page->m_chkDetail[2].GetCheck(), BST_UNCHECKED);
    // The live choice is already 0 at this point. Saving it again would overwrite the remembered
    // 1, and the return below would find nothing to restore.
    page->SetUncertaintyAvailable(false, false);
    EXPECT_EQ(Record().SavedShowUncertainity, 1) << "a second loss keeps the first saved choice";

    page->SetUncertaintyAvailable(true, true);
    EXPECT_TRUE(box->IsWindowEnabled());
    EXPECT_EQ(Record().ShowUncertainity, 1);
    EXPECT_EQ(page->m_chkDetail[2].GetCheck(), BST_CHECKED);

    // The saved choice is stored, but a new run does not bring it back.
    page->SetUncertaintyAvailable(false, false);
    Restart();
    EXPECT_EQ(Record().SavedShowUncertainity, 1);
    page->SetUncertaintyAvailable(true, true);
    // The stored byte is still 1, yet the box stays clear. The saved byte alone does not bring the
    // choice back; that needs a loss and a return within one run.
    EXPECT_EQ(Record().ShowUncertainity, 0);
}

TEST_F(DocumentationPageTest, StorageHintRunsWhenAStorageGoesOnUntilTheUserDeclinesIt)
{
    Build();
    // The handler is queued before the pick, because the pick does not return until the dialog it
    // opens has been closed.
    OnNextModal(
        [&](CDialog& d)
        {
            EXPECT_EQ(d.GetTemplateId(), 201u);
            EXPECT_EQ(d.GetWindowText(), LangText(5044, 1000));
            EXPECT_EQ(d.GetDlgItem(1262)->GetWindowText(), "");
            EXPECT_EQ(d.GetDlgItem(1263)->GetWindowText(), LangText(5310, 1000));
            EXPECT_EQ(d.GetDlgItem(1264)->GetWindowText(), LangText(5311, 1000));
            // What the user reads, not only what the window holds.
            auto* text = qobject_cast<QLabel*>(d.GetDlgItem(1263)->Host());
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), QString::fromUtf8(LangText(5310, 1000).GetString()));
            EXPECT_EQ(d.GetDlgItem(1261)->GetWindowText(), LangText(5309, 1000));
            EXPECT_EQ(d.GetDlgItem(IDOK)->GetWindowText(), "Continue");
            // Cancel is hidden, but Esc still closes the dialog, as the later handler shows.
            EXPECT_FALSE(d.GetDlgItem(IDCANCEL)->IsWindowVisible());
            EXPECT_FALSE(SaveWindowPng(d.Host(), "dialog201_storage_hint").isEmpty());
            // The tick followed by Continue is what switches the hint off, and only for the
            // storage that raised it.
            Click(1261);
            Click(IDOK);
        });
    Pick(1175, 1);
    EXPECT_EQ(Record().sAutoStorageMW.iSelected, 1u);
    EXPECT_EQ(Record().sAutoStorageMW.bShowHint, 0);
    EXPECT_EQ(Record().sAutoStorageIONIO.bShowHint, 1) << "the IO/NIO storage keeps its own byte";
    Pick(1175, 0);
    Pick(1175, 2); // no hint any more: a dialog here would fail the driver

    // Esc leaves the byte; the IO/NIO storage asks again each time it goes on.
    OnNextModal([&](CDialog&) { PressKey(Qt::Key_Escape); });
    Pick(1295, 1);
    // The mode is kept although the dialog was left with Esc: the hint informs and does not veto
    // the pick.
    EXPECT_EQ(Record().sAutoStorageIONIO.iSelected, 1u);
    EXPECT_EQ(Record().sAutoStorageIONIO.bShowHint, 1);
    Pick(1295, 0); // "None" never asks
    OnNextModal([&](CDialog&) { Click(IDOK); });
    Pick(1295, 2);
    EXPECT_EQ(Record().sAutoStorageIONIO.bShowHint, 1) << "Continue without the tick keeps asking";
}

TEST_F(DocumentationPageTest, PrefixesKeepPortableCharactersFoldersKeepPathCharacters)
{
    // The filters have to work the same in both languages. Each pass builds a fresh page, since
    // the language is set before Build.
    for (int language : {1000, 0})
    {
        host.m_env.languageOffset = language;
        Build();
        page->m_edtMWPrefix.SetWindowText("");
        // The dot, backslash, accented letter, hyphen and comma are dropped. Letters, underscore,
        // blank and digit stay, which leaves \"Ab_ 1\" in the edit and in the stored field.
        Type(1174, QString::fromUtf8("A.b\\é-_ 1,"));
        EXPECT_EQ(page->m_edtMWPrefix.GetWindowText(), "Ab_ 1") << language;
        EXPECT_EQ(page->MWPrefix, "Ab_ 1") << language;

        page->m_brwDMDir.SetPathName("");
        Type(page->m_brwDMDir.Edit(), QString::fromUtf8("/home/é/Prüf.stand-1\\x"));
        // The literal is split because the f after \\xBC would otherwise be read as a further hex
        // digit. The folder keeps all that was typed, including the characters a prefix loses.
        EXPECT_EQ(page->DMTargetDirectory, CString("/home/\xC3\xA9/Pr\xC3\xBC"
                                                   "f.stand-1\\x"))
            << language;
        EXPECT_EQ(page->m_brwDMDir.Edit().GetWindowText(), page->DMTargetDirectory);

        // The chooser's folder reaches the page with the caret at the start: taken whole.
        host.m_prompt.QueuePath("/home/u/Versuch (2)");
        // The answer is queued beforehand because this click asks the prompt service for a folder.
        // The brackets in the name have to survive as well.
        ClickBrowseButton(page->m_brwMWDir);
        EXPECT_EQ(page->MWTargetDirectory, "/home/u/Versuch (2)") << language;
        Destroy();
    }
}

// The headline, address, comment and prefixes go into files of code page 1252: a character it
// has no byte for is refused as it is typed or pasted, with a message; the text before stays.
TEST_F(DocumentationPageTest, TextsOutsideTheFilesCharacterSetAreRefusedOnEntry)
{
    host.m_env.languageOffset = 1000;
    Build();
    const struct
    {
        const char* what;
        UINT id;
        // A pointer to member lets one loop reach three different fields of the page.
        CString CDlgDocumentation::*stored;
        bool paste;
        const char* text; // what the page takes
    } edits[] = {
        // The prefixes keep to the file-name characters, all of them in the code page.
        {"headline typed", 1198, &CDlgDocumentation::Headline, false, "Prüf 45°"},
        {"address typed", 1199, &CDlgDocumentation::Address, false, "Prüf 45°"},
        {"comment pasted", 1200, &CDlgDocumentation::Comment, true, "Prüf 45°"},
    };
    for (const auto& e : edits)
    {
        SCOPED_TRACE(e.what);
        CEdit& edit = *static_cast<CEdit*>(Item(e.id));
        edit.SetWindowText("");
        host.m_prompt.Clear();
        // The pasted row also types its valid text first; only the refused text arrives by
        // clipboard.
        Type(e.id, QString::fromUtf8(e.text));
        // unique_ptr has no ->* operator, hence the get().
        EXPECT_EQ(page.get()->*e.stored, CString(e.text)) << "code page 1252 holds these";
        EXPECT_EQ(host.m_prompt.CountMessages(), 0);

        if (e.paste)
        {
            // The paste is refused as a whole: the 1 would fit the code page, but it must not get
            // in without the character before it.
            SetClipboardText("Ω1");
            PressKey(Qt::Key_V, Qt::ControlModifier);
        }
        else
            Type(e.id, QString::fromUtf8("Ω"));
        EXPECT_EQ(page.get()->*e.stored, CString(e.text));
        EXPECT_EQ(edit.GetWindowText(), CString(e.text));
        ASSERT_EQ(host.m_prompt.Records().size(), 1u);
        EXPECT_EQ(host.m_prompt.Records()[0].text, LangText(5986, 1000));
        EXPECT_EQ(host.m_prompt.Records()[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));

        // Typing goes on where the refused character would have been.
        Type(e.id, "x");
        // The x lands at the end, so the refusal has neither moved the caret nor left the edit
        // blocked.
        EXPECT_EQ(page.get()->*e.stored, CString(e.text) + "x");
    }
}

// The address and the comment take 200 characters from the user however a text comes in: a paste
// from the context menu and a drop are cut there as typing is.
TEST_F(DocumentationPageTest, AddressAndCommentKeepTheirLimitOnEveryRoad)
{
    Build();
    // Longer than the limit by 55, so a road that skips the cut shows up as 255 characters instead
    // of 200.
    const QString longText(255, QChar('a'));
    const CString kept(std::string(200, 'a').c_str());
    const struct
    {
        UINT id;
        CString CDlgDocumentation::*stored;
    } edits[] = {{1199, &CDlgDocumentation::Address}, {1200, &CDlgDocumentation::Comment}};
    for (const auto& e : edits)
    {
        // Hides the fixture's host inside this loop. The Qt widget is needed because the menu and
        // the drop go past the CEdit wrapper.
        auto* host = qobject_cast<QPlainTextEdit*>(Item(e.id)->Host());
        ASSERT_NE(host, nullptr);
        CEdit& edit = *static_cast<CEdit*>(Item(e.id));
        const struct
        {
            const char* road;
            std::function<void()> put;
        } roads[] = {
            {"context menu Paste",
             [&]
             {
                 QApplication::clipboard()->setText(longText);
                 // Qt hands this menu to the caller, so the unique_ptr has to delete it. Its paste
                 // action belongs to the menu and must be triggered before that.
                 std::unique_ptr<QMenu> menu(host->createStandardContextMenu());
                 QAction* paste = menu->findChild<QAction*>("edit-paste");
                 ASSERT_NE(paste, nullptr);
                 paste->trigger();
             }},
            {"drop",
             [&]
             {
                 QMimeData data;
                 data.setText(longText);
                 QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                 // Drag events of a scrolling text edit go to its viewport. The enter event comes
                 // first so that the edit can accept the drag; data lives on the stack, which is
                 // enough because sendEvent returns only after delivery.
                 QApplication::sendEvent(host->viewport(), &enter);
                 QDropEvent drop(QPointF(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(host->viewport(), &drop);
             }},
        };
        for (const auto& r : roads)
        {
            SCOPED_TRACE(std::to_string(e.id) + " " + r.road);
            edit.SetWindowText("");
            // The handler is called directly so that the stored field is empty too. Otherwise the
            // text of the previous road could pass for the result of this one.
            e.id == 1199 ? page->OnChangeAddress() : page->OnChangeComment();
            r.put();
            QApplication::processEvents();
            EXPECT_EQ(edit.GetWindowText(), kept);
            EXPECT_EQ(page.get()->*e.stored, kept);
        }
    }
}

// The headline is one line: a text of two lines goes in with a blank between them on every road
// a user's text takes, and a headline with a line break from the settings file shows on one line.
TEST_F(DocumentationPageTest, TheHeadlineTakesNoLineBreakOnAnyRoad)
{
    Build();
    auto* host = qobject_cast<QLineEdit*>(Item(1198)->Host());
    ASSERT_NE(host, nullptr);
    CEdit& edit = *static_cast<CEdit*>(Item(1198));
    // The break is two characters but has to become a single blank: 16 characters go in and 15
    // come out.
    const QString twoLines = "Zeile 1\r\nZeile 2";
    const CString oneLine("Zeile 1 Zeile 2");
    const struct
    {
        const char* road;
        std::function<void()> put;
    } roads[] = {
        {"Ctrl+V",
         [&]
         {
             QApplication::clipboard()->setText(twoLines);
             edit.SetFocus();
             QTest::keyClick(host, Qt::Key_V, Qt::ControlModifier);
         }},
        {"context menu Paste",
         [&]
         {
             QApplication::clipboard()->setText(twoLines);
             std::unique_ptr<QMenu> menu(host->createStandardContextMenu());
             QAction* paste = nullptr;
             // The action is recognised by its object name or by the start of its label, whichever
             // the menu provides.
             for (QAction* a : menu->actions())
                 if (a->objectName() == "edit-paste" || a->text().startsWith("&Paste"))
                     paste = a;
             ASSERT_NE(paste, nullptr);
             paste->trigger();
         }},
        {"drop",
         [&]
         {
             QMimeData data;
             data.setText(twoLines);
             QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(host, &enter);
             QDragMoveEvent move(QPoint(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(host, &move);
             QDropEvent drop(QPointF(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(host, &drop);
         }},
        {"input method",
         [&]
         {
             // A commit string inserts text without key presses, so a filter that looks at keys
             // alone would miss it.
             QInputMethodEvent event;
             event.setCommitString(twoLines);
             QApplication::sendEvent(host, &event);
         }},
    };
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.road);
        edit.SetWindowText("");
        page->OnChangeHeadline();
        r.put();
        QApplication::processEvents();
        EXPECT_EQ(edit.GetWindowText(), oneLine);
        EXPECT_EQ(page->Headline, oneLine);
    }
    // Written to the field directly, past the edit, so the break really gets into the settings
    // file. Only the text shown after the restart is checked.
    page->Headline = "Zeile 1\r\nZeile 2";
    Restart();
    EXPECT_EQ(TextOf(1198), oneLine);
}

// The settings file holds up to 255 characters of a headline, an address or a comment (so does a
// parameter set), more than the edits take from the user (60, 200, 200). Such a text is shown
// whole and stored back whole at every start; the user cannot make it longer, and what they delete
// is stored.
TEST_F(DocumentationPageTest, LongTextsFromTheSettingsFileStayWhole)
{
    Build();
    // count characters of pattern over and over; line breaks as the file holds them.
    auto chars = [](const char* pattern, int count)
    {
        QString t;
        while (t.size() < count)
            t += QString::fromUtf8(pattern);
        t.truncate(count);
        CString text = CString::FromQString(t);
        text.Replace("\n", "\r\n");
        return text;
    };
    // Goes through QString so that a last character of several UTF-8 bytes is removed whole, not
    // just its final byte.
    auto withoutLast = [](const CString& text)
    {
        QString t = text.ToQString();
        t.chop(1);
        return CString::FromQString(t);
    };
    const struct
    {
        UINT id;
        CString CDlgDocumentation::*stored;
        CString text;
    } texts[] = {
        {1198, &CDlgDocumentation::Headline,
         chars("Pr\xC3\xBC"
               "fstand 3, Drehmoment bis 500 N\xC2\xB7m; ",
               255)},
        {1199, &CDlgDocumentation::Address,
         chars("Werk S\xC3\xBC"
               "d, Halle 7\n",
               235)},
        {1200, &CDlgDocumentation::Comment, chars("Kupplung getauscht, Lauf 2. ", 255)},
    };
    for (const auto& t : texts)
        page.get()->*t.stored = t.text;
    // The first start shows that the long text is read whole. The second shows that what this
    // first page wrote back was not shortened either.
    for (int start = 1; start <= 2; ++start)
    {
        Restart();
        for (const auto& t : texts)
        {
            SCOPED_TRACE(std::to_string(t.id) + ", start " + std::to_string(start));
            EXPECT_EQ(TextOf(t.id), t.text);
            EXPECT_EQ(page.get()->*t.stored, t.text);
        }
    }
    for (const auto& t : texts)
    {
        SCOPED_TRACE(t.id);
        CEdit& edit = *static_cast<CEdit*>(Item(t.id));
        edit.SetFocus();
        // Leaves no selection and the caret at the end: typing must not replace anything, and
        // Backspace has to take the last character.
        edit.SetSel(-1, -1);
        QTest::keyClicks(edit.Host(), "xy");
        EXPECT_EQ(page.get()->*t.stored, t.text) << "typed past the limit";
        PressKey(Qt::Key_Backspace);
        // Deleting has to work although the text is still over the limit; a headline of 255 goes
        // to 254, not to 60.
        EXPECT_EQ(page.get()->*t.stored, withoutLast(t.text));
    }
}

// The headline takes 60 characters from the user. Over a selection, a paste puts in what fits in
// place of the selection, by key and by the context menu alike, even where the settings file
// gave a longer text (the edit keeps that one whole).
TEST_F(DocumentationPageTest, APasteOverASelectionOfTheHeadlineHoldsItsLimit)
{
    Build();
    // Set again after each Restart, which replaces the widget. The lambdas capture it by reference
    // and so use the current edit.
    QLineEdit* host = nullptr;
    const QString eighty = QString(50, QChar('h')) + QString(30, QChar('s'));
    const QString hundred(100, QChar('p'));
    auto menuPaste = [&]
    {
        // Sends what a right click sends, so the edit's own menu handling is tested. The menu is
        // picked up as the active popup after sendEvent returns, so it has to open without
        // blocking.
        QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), host->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(host, &open);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "the context menu";
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().startsWith("&Paste"))
                paste = a;
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        menu->close();
    };
    auto keyPaste = [&] { QTest::keyClick(host, Qt::Key_V, Qt::ControlModifier); };
    // The room is 60 less what stays outside the selection. With all 80 selected, 60 of the 100 go
    // in. With the last 30 selected, 50 stay and 10 of the 40 go in.
    const struct
    {
        const char* what;
        int selStart, selLength, pasted;
        QString result;
    } cases[] = {
        {"all 80 selected, 100 pasted", 0, 80, 100, hundred.left(60)},
        {"the last 30 selected, 40 pasted", 50, 30, 40, eighty.left(50) + hundred.left(10)},
    };
    for (const bool byMenu : {true, false})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(byMenu ? "menu: " : "Ctrl+V: ") + c.what);
            // The 80 characters come by way of the settings file, because typing would stop at 60.
            page->Headline = CString::FromQString(eighty);
            Restart();
            host = qobject_cast<QLineEdit*>(Item(1198)->Host());
            ASSERT_NE(host, nullptr);
            ASSERT_EQ(host->text(), eighty);
            Item(1198)->SetFocus();
            host->setSelection(c.selStart, c.selLength);
            QApplication::clipboard()->setText(hundred.left(c.pasted));
            byMenu ? menuPaste() : keyPaste();
            QApplication::processEvents();
            EXPECT_EQ(host->text(), c.result);
            EXPECT_EQ(page->Headline, CString::FromQString(c.result));
        }
}

// Reads the record or field right after each action, with no save step in between.
TEST_F(DocumentationPageTest, EveryChangeIsWrittenThroughAtOnce)
{
    Build();
    Click(1182);
    Click(1187);
    EXPECT_EQ(Record().ShowHeadline, 1);
    EXPECT_EQ(Record().ShowPhysUnit, 0);
    Type(1198, "Test bench 3");
    EXPECT_EQ(page->Headline, "Test bench 3");
    Type(1199, "Hall 2");
    PressKey(Qt::Key_Return);
    Type(1199, "Gate 5");
    EXPECT_EQ(page->Address, page->m_edtAddress.GetWindowText()) << "stored with the edit's own line break";
    // \"Hall 2\" fills positions 0 to 5, so a position above 6 proves that at least one break
    // character stands before \"Gate 5\". Its exact form is left to the edit.
    EXPECT_TRUE(page->Address.Find(std::string_view("Hall 2")) == 0 &&
                page->Address.Find(std::string_view("Gate 5")) > 6);
    Pick(1296, 1);
    EXPECT_EQ(Record().IdentStorageMode, 1u);
    Pick(1099, 2); // one monitor: "normal", "min", "window"
    // With one monitor the list lacks \"max\", so position and code differ by one: position 2,
    // \"window\", is stored as 3.
    EXPECT_EQ(Record().DiagramSize, 3u);
    Click(1367);
    EXPECT_EQ(host.m_parameterSets, 1);

    // Folders the frame's start-up check restores reach a picker the user has typed into.
    page->m_brwMWDir.SetPathName("");
    Type(page->m_brwMWDir.Edit(), "/typed");
    // The record no longer matches its checksum, so the check reports false and puts the default
    // folders back. UpdateControls then has to carry them over the typed text.
    Record().dwCheckSum2 += 1;
    ASSERT_FALSE(page->CheckRecordAtStartUp(host.DocuEnvironment()));
    page->UpdateControls();
    EXPECT_EQ(page->m_brwMWDir.Edit().GetWindowText(), page->MWTargetDirectory);
    EXPECT_EQ(page->MWTargetDirectory, CString((temp.Path() + "/TORMEDA").c_str()));
}

TEST_F(DocumentationPageTest, OuterGroupFollowsTheViewDownToItsSmallestSize)
{
    Build();
    const struct
    {
        // The group is 19 narrower and 15 lower than the view, but at least 426 by 456. A view of
        // 500 by 471 gives 481 by 456; at 440 by 470 the differences 421 and 455 are both raised
        // to the minimum.
        int cx, cy, width, height;
    } cases[] = {{440, 470, 426, 456}, {500, 471, 481, 456}, {445, 600, 426, 585}, {300, 200, 426, 456}};
    for (const auto& c : cases)
    {
        view.SetWindowPos(nullptr, 0, 0, c.cx, c.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        CRect client;
        view.GetClientRect(&client);
        // Makes sure that the view's outer size is also its client size, on which the expected
        // numbers rest.
        ASSERT_EQ(client.Width(), c.cx);
        page->LayoutPage();
        CRect group;
        page->GetDlgItem(1082)->GetClientRect(&group);
        EXPECT_EQ(group.Width(), c.width) << c.cx;
        EXPECT_EQ(group.Height(), c.height) << c.cy;
        CRect pageRect;
        page->GetClientRect(&pageRect);
        // Only the group stops shrinking; the page itself keeps the width of the view, even at
        // 300.
        EXPECT_EQ(pageRect.Width(), c.cx);
    }
}

TEST_F(DocumentationPageTest, LanguageSwitchWhileHiddenRelabelsAtTheNextShowing)
{
    Build();
    EXPECT_EQ(TextOf(1082), "Documentation");
    EXPECT_EQ(TextOf(1181), "Automatic storage:");
    page->ShowWindow(SW_HIDE);
    host.m_env.languageOffset = 0;
    page->m_bRelabelPending = 1; // as the frame's language switch marks a hidden page
    Flush();
    // Processing pending events must not relabel a hidden page: the old text stays until it is
    // shown.
    EXPECT_EQ(TextOf(1082), "Documentation");
    page->ShowWindow(SW_SHOW);
    // Read without a Flush, so the relabelling has to be finished when ShowWindow returns.
    EXPECT_EQ(TextOf(1082), "Dokumentation");
    EXPECT_EQ(TextOf(1181), "Automatische Speicherung:");
    // The combo entries change language as well, and the selection stays on the same entry.
    EXPECT_EQ(Selected(page->m_cmbMWStorage), "Keine");
    EXPECT_EQ(page->m_bRelabelPending, 0);
}

TEST_F(DocumentationPageTest, DefaultsCreateAMissingDocumentsFolder)
{
    namespace fs = std::filesystem;
    const std::string documents = temp.File("Dokumente");
    // Has to precede Build, because the defaults are derived from this folder during the first
    // load.
    host.m_env.documentsFolder = documents.c_str();
    Build(); // nothing stored: the first load falls back to the defaults
    EXPECT_TRUE(fs::is_directory(documents));
    EXPECT_FALSE(fs::exists(documents + "/TORMEDA")) << "the storage creates its own level";
    EXPECT_EQ(page->MWTargetDirectory, CString((documents + "/TORMEDA").c_str()));
    EXPECT_EQ(page->IDENTTargetDirectory, page->MWTargetDirectory);

    // The frame's restore at start-up, after the folder went again.
    fs::remove(documents);
    // The other checksum field than in the write-through test: a mismatch in this one alone also
    // brings the defaults back.
    Record().dwCheckSum1 += 1;
    EXPECT_FALSE(page->CheckRecordAtStartUp(host.DocuEnvironment()));
    EXPECT_TRUE(fs::is_directory(documents));
}

TEST_F(DocumentationPageTest, PicturesInEnglishAndGerman)
{
    // Two monitors put the \"max\" entry into the diagram size list of the pictured page.
    host.m_monitors = 2;
    for (int language : {1000, 0})
    {
        host.m_env.languageOffset = language;
        Build();
        // Larger than Build's 600 by 520, so the layout has to run again before the picture is
        // taken.
        view.SetWindowPos(nullptr, 0, 0, 840, 720, SWP_NOZORDER | SWP_NOACTIVATE);
        page->LayoutPage();
        Flush();
        EXPECT_FALSE(
            SaveWindowPng(page->CDialog::Host(), language ? "documentation_page_en" : "documentation_page_de")
                .isEmpty());
        Destroy();
    }
}
} // namespace
