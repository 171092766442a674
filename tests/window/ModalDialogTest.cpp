// Modal dialogs and their driver, data exchange, control colours, the choosers and the
// templates of the second step.
#include "DialogDriver.h"
#include "platform/CButton.h"
#include "platform/CEdit.h"
#include "platform/CFileDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace
{
// Gives each test a shown and active owner window for its dialogs, built anew in SetUp. The owner
// counts the clicks on its button, which shows whether it took input while a dialog was running.
class ModalDialogTest : public DialogDriver
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(owner.Create(137));
        owner.ShowWindow(SW_SHOW);
        SetPage(&owner);
        Activate(owner);
    }
    void TearDown() override { owner.DestroyWindow(); }

    // The owner: a popup page with a button that counts its clicks.
    class COwner : public CDialog
    {
    public:
        COwner() : CDialog(226) {}
        int clicks = 0;
        void OnApply() { ++clicks; }
        const CMessageMap* GetMessageMap() const override
        {
            using M = MapOf<COwner>;
            // Chained to CDialog's map, so the owner keeps the usual dialog behaviour and adds
            // just the handler for 1364.
            static const CMessageMap map{CDialog::GetMessageMap(),
                                         {M::Command(1364, BN_CLICKED, &COwner::OnApply)}};
            return &map;
        }
        // The window comes from template 226 whatever number is passed; the handler above depends
        // on the button 1364 in that template.
        BOOL Create(UINT) { return CDialog::Create(226, nullptr); }
    } owner;
};

TEST_F(ModalDialogTest, Dialog201EndsWithIdOkFromButtonOneAndIdCancelFromEscape)
{
    struct Case
    {
        const char* what;
        // Runs inside the modal loop and has to end the dialog, otherwise DoModal below would not
        // return.
        std::function<void()> act;
        int result;
    };
    const Case cases[] = {
        {"button 1", [this] { Click(1u); }, IDOK},
        {"Esc", [this] { PressKey(Qt::Key_Escape); }, IDCANCEL},
        {"Enter to the default button", [this] { PressKey(Qt::Key_Return); }, IDOK},
    };
    for (const Case& c : cases)
    {
        CDialog dlg(201, &owner);
        // Has to be registered before DoModal, because that call blocks until the dialog ends. The
        // callback runs while the loop is running, so its captures by reference are still alive.
        OnNextModal(
            [&](CDialog& d)
            {
                EXPECT_EQ(&d, &dlg);
                EXPECT_FALSE(owner.IsWindowEnabled()) << "the owner is disabled while the dialog runs";
                EXPECT_TRUE(dlg.IsWindowEnabled());
                ASSERT_NE(CWnd::GetFocus(), nullptr);
                EXPECT_EQ(CWnd::GetFocus()->GetDlgCtrlID(), 1261u) << "focus on the first tab stop";
                c.act();
            });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
        // The window is gone once DoModal returns, while the C++ object lives on. Anything to be
        // checked on the window must be read in the callback.
        EXPECT_FALSE(dlg.IsCreated());
        EXPECT_TRUE(owner.IsWindowEnabled()) << c.what;
        EXPECT_TRUE(CDialog::ModalStack().empty());
    }
}

// A two-step wizard: the first dialog opens the second from its handler.
class CStepTwo : public CDialog
{
public:
    CStepTwo(CWnd* parent) : CDialog(191, parent) {}
};

class CStepOne : public CDialog
{
public:
    CStepOne(CWnd* parent) : CDialog(189, parent) {}
    int second = 0;
    // Nests a second modal loop inside the handler of the first dialog. The second dialog gets the
    // wizard's parent as its owner, not this dialog, and this one ends only after the second has
    // returned its result.
    void OnContinue()
    {
        CStepTwo two(m_pParentWnd);
        second = two.DoModal();
        EndDialog(IDOK);
    }
    const CMessageMap* GetMessageMap() const override
    {
        using M = MapOf<CStepOne>;
        // Takes IDOK for its own handler, so button 1 opens the next step instead of ending the
        // dialog at once.
        static const CMessageMap map{CDialog::GetMessageMap(),
                                     {M::Command(IDOK, BN_CLICKED, &CStepOne::OnContinue)}};
        return &map;
    }
};

TEST_F(ModalDialogTest, WizardOfTwoModalDialogsRunsToItsEndWhileTheOwnerTakesNoInput)
{
    CStepOne one(&owner);
    std::vector<UINT> seen;
    // The two callbacks are served in the order they were registered: this one gets dialog 189,
    // the next one 191, as the recorded IDs confirm.
    OnNextModal(
        [&](CDialog& d)
        {
            seen.push_back(d.GetTemplateId());
            // The owner's button takes no click while a modal dialog runs.
            GuiFixture::Click(*owner.GetDlgItem(1364));
            EXPECT_EQ(owner.clicks, 0);
            Click(1u);
        });
    OnNextModal(
        [&](CDialog& d)
        {
            seen.push_back(d.GetTemplateId());
            // Step one is still waiting in its handler, so both dialogs are on the stack.
            EXPECT_EQ(CDialog::ModalStack().size(), 2u);
            Click(1u);
        });
    EXPECT_EQ(one.DoModal(), IDOK);
    EXPECT_EQ(one.second, IDOK);
    EXPECT_EQ(seen, (std::vector<UINT>{189, 191}));
    // Counterpart to the click in the first callback: the same button now counts, so the count of
    // 0 there came from the disabled owner and not from a missing handler.
    Click(1364u);
    EXPECT_EQ(owner.clicks, 1) << "the owner takes input again";
}

class CTimedDialog : public CDialog
{
public:
    CTimedDialog(CWnd* parent) : CDialog(201, parent) {}
    bool firedInside = false;
    // A timer repeats until it is killed, so KillTimer makes it a one-shot. IsModal is read before
    // EndDialog, while the dialog is surely still in its loop.
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        firedInside = IsModal();
        EndDialog(IDOK);
    }
};

TEST_F(ModalDialogTest, VirtualClockFiresAOneShotTimerInsideTheLoop)
{
    CTimedDialog dlg(&owner);
    OnNextModal(
        [&](CDialog& d)
        {
            // The clock moves only through Advance: after 499 ms nothing may have fired, and the
            // one further millisecond reaches the 500 and ends the dialog.
            d.SetTimer(7, 500);
            Advance(499);
            EXPECT_FALSE(dlg.firedInside);
            Advance(1);
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.firedInside);
}

TEST_F(ModalDialogTest, DisabledCancelButtonKeepsEscapeAndTheCloseBoxFromEndingTheDialog)
{
    CDialog dlg(189, &owner);
    OnNextModal(
        [&](CDialog& d)
        {
            // Escape and WM_CLOSE both stand for the Cancel button, so while it is disabled
            // neither may end the dialog.
            d.GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
            PressKey(Qt::Key_Escape);
            d.SendMessage(WM_CLOSE);
            EXPECT_FALSE(d.IsEnding());
            // Enabled again so that the same message now gets through; this is also what lets
            // DoModal return.
            d.GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
            d.SendMessage(WM_CLOSE);
        });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// ---- DDX ----

class CImageWnd : public CWnd
{
};

// Binds two member windows and a string to controls of template 198. The string has a value before
// creation, which lets the test see it arrive in the control.
class CDdxDialog : public CDialog
{
public:
    CDdxDialog() : CDialog(198) {}
    CImageWnd m_logo;
    CButton m_exit;
    CString m_text = "Searching";
    // Serves both directions. On creation it attaches the member windows and writes m_text into
    // control 1254; UpdateData(TRUE) runs the same lines to read the text back.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, 1253, m_logo);
        DDX_Control(pDX, 1258, m_exit);
        DDX_Text(pDX, 1254, m_text);
    }
};

TEST_F(ModalDialogTest, DdxControlPutsACustomWindowInThePlaceholdersPlace)
{
    DlgTemplate t;
    ASSERT_TRUE(LoadDialogTemplate(198, t));
    // A plain dialog from the same template shows where the placeholder sits before anything
    // replaces it.
    CDialog probe(198);
    ASSERT_TRUE(probe.Create(198));
    QWidget* before = probe.GetDlgItem(1253)->Host();
    const QRect geometry = before->geometry();
    // The index among the children is also the stacking order in Qt, so a replacement at another
    // index could cover its neighbours or be covered by them.
    const int zIndex = static_cast<int>(probe.Host()->children().indexOf(before));
    // Geometry and index have been copied by now; the pointer to the placeholder must not be used
    // after this.
    probe.DestroyWindow();

    CDdxDialog dlg;
    ASSERT_TRUE(dlg.Create(198));
    ASSERT_TRUE(dlg.m_logo.IsCreated());
    // Looking up the ID yields the member object itself, so code using GetDlgItem and code using
    // m_logo work on one window.
    EXPECT_EQ(dlg.GetDlgItem(1253), &dlg.m_logo);
    EXPECT_EQ(dlg.m_logo.Host()->geometry(), geometry);
    EXPECT_EQ(static_cast<int>(dlg.Host()->children().indexOf(dlg.m_logo.Host())), zIndex);
    EXPECT_TRUE(dlg.m_logo.GetStyle() & WS_VISIBLE);
    EXPECT_EQ(dlg.GetDlgItem(1258), &dlg.m_exit);
    EXPECT_FALSE(dlg.m_exit.GetStyle() & WS_VISIBLE) << "the exit button is hidden in the template";
    EXPECT_EQ(dlg.GetDlgItem(1254)->GetWindowText(), "Searching");
    dlg.GetDlgItem(1254)->SetWindowText("Found");
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_text, "Found");
    dlg.DestroyWindow();
}

// ---- control colours ----

class CColouredDialog : public CDialog
{
public:
    // The brush is a member because OnCtlColor hands out its address, which must stay valid while
    // the dialog is painted.
    CColouredDialog() : CDialog(100) { m_brush.CreateSolidBrush(RGB(190, 210, 250)); }
    CBrush m_brush;
    int asked = 0;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override
    {
        if (nCtlColor == CTLCOLOR_DLG)
            ++asked;
        // The dialog's ground and the static 1239 get the own brush; other controls go to the base
        // class and keep their usual colours.
        if (nCtlColor == CTLCOLOR_DLG || (nCtlColor == CTLCOLOR_STATIC && pWnd->GetDlgCtrlID() == 1239))
        {
            pDC->SetBkMode(TRANSPARENT);
            pDC->SetTextColor(RGB(0, 0, 0));
            return &m_brush;
        }
        return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    }
};

TEST_F(ModalDialogTest, CtlColourAppliesAfterInitAndOnEveryShow)
{
    CColouredDialog dlg;
    ASSERT_TRUE(dlg.Create(100));
    // The colour was already asked for during creation, before the dialog is shown.
    EXPECT_GE(dlg.asked, 1);
    dlg.ShowWindow(SW_SHOW);
    QImage img = dlg.Host()->grab().toImage();
    EXPECT_EQ(img.pixelColor(3, 3), QColor(190, 210, 250));
    CRect r;
    dlg.GetDlgItem(1239)->GetWindowRect(&r);
    // A point one pixel inside the static. Its geometry is relative to the dialog, as is the
    // grabbed picture, so no conversion is needed.
    const QPoint in = dlg.GetDlgItem(1239)->Host()->geometry().topLeft() + QPoint(1, 1);
    EXPECT_EQ(img.pixelColor(in), QColor(190, 210, 250));
    dlg.ShowWindow(SW_HIDE);
    // Changed while the dialog is hidden. The new colour appears only if showing it asks
    // OnCtlColor again; an answer kept from the first show would leave the old one.
    dlg.m_brush.CreateSolidBrush(RGB(250, 200, 100));
    const int before = dlg.asked;
    dlg.ShowWindow(SW_SHOW);
    EXPECT_GT(dlg.asked, before);
    img = dlg.Host()->grab().toImage();
    EXPECT_EQ(img.pixelColor(3, 3), QColor(250, 200, 100));
    dlg.DestroyWindow();
}

// ---- choosers ----

TEST(ChooserTest, FileFilterReachesTheResponderAsNameFiltersWithTheirPatterns)
{
    // A filter is a list of label and pattern pairs parted by '|' and closed by "||". Patterns are
    // split at ';', so "*.bat;*.exe" gives two, while the comma in the label splits nothing.
    const auto filters = ParseFileFilter("Executables (*.bat,*.exe)|*.bat;*.exe||");
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].label, "Executables (*.bat,*.exe)");
    EXPECT_EQ(filters[0].patterns, (std::vector<CString>{"*.bat", "*.exe"}));

    CRecordingPromptService prompts;
    // One path is queued for two DoModal calls: the first takes it, the second finds no answer and
    // counts as cancelled.
    prompts.QueuePath("/data/run.bat");
    CFileDialog dlg(prompts, TRUE, "bat", nullptr, 0x882202, "Executables (*.bat,*.exe)|*.bat;*.exe||");
    dlg.m_ofn.lpstrTitle = "Search folder";
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(prompts.m_fileRequests.size(), 1u);
    const CFileChoice& asked = prompts.m_fileRequests[0];
    EXPECT_EQ(asked.title, "Search folder");
    EXPECT_EQ(asked.defaultExt, "bat");
    EXPECT_TRUE(asked.multiSelect);
    ASSERT_EQ(asked.nameFilters.size(), 1u);
    EXPECT_EQ(asked.nameFilters[0].patterns.size(), 2u);
    EXPECT_EQ(dlg.GetPathName(), "/data/run.bat");
    EXPECT_EQ(dlg.GetFileExt(), "bat");
    // Walks the chosen paths as MFC does: the position moves on with each call and becomes 0 after
    // the last one, here after the first.
    POSITION pos = dlg.GetStartPosition();
    EXPECT_EQ(dlg.GetNextPathName(pos), "/data/run.bat");
    EXPECT_EQ(pos, 0u);

    // Cancel keeps what the dialog held.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetPathName(), "/data/run.bat");
}

TEST(ChooserTest, FolderChooserReceivesTitleBannerFlagsAndPreselectionAndCancelChangesNothing)
{
    CRecordingPromptService prompts;
    prompts.QueuePath("/data/Versuch (2)");
    // BIF_RETURNONLYFSDIRS is 1, so the request must show 0x1 | 0x140 = 0x141, the flags
    // unchanged.
    CFolderDialog dlg(prompts, "Search folder",
                      "Please select a folder from the list:", BIF_RETURNONLYFSDIRS | 0x140, "/data/old");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(prompts.m_folderRequests.size(), 1u);
    EXPECT_EQ(prompts.m_folderRequests[0].title, "Search folder");
    EXPECT_EQ(prompts.m_folderRequests[0].banner, "Please select a folder from the list:");
    EXPECT_EQ(prompts.m_folderRequests[0].flags, 0x141u);
    EXPECT_EQ(prompts.m_folderRequests[0].folder, "/data/old");
    EXPECT_EQ(dlg.GetFolderPath(), "/data/Versuch (2)");
    // No second path is queued, so this run is cancelled and the folder from the first one stays.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetFolderPath(), "/data/Versuch (2)");
}

// ---- templates ----

TEST_F(ModalDialogTest, Template226HasItsSizeAndButtonPlaceInPixels)
{
    CDialog dlg(226);
    ASSERT_TRUE(dlg.Create(226));
    // Dialog templates measure in dialog units, so these pixel values pin the conversion as well
    // as the template.
    EXPECT_EQ(dlg.Host()->size(), QSize(414, 369));
    EXPECT_EQ(dlg.GetDlgItem(1364)->Host()->geometry(), QRect(225, 29, 177, 23));
    EXPECT_FALSE(dlg.GetDlgItem(1371)->IsWindowEnabled());
    // Checks the style bit rather than real visibility, since the dialog itself has not been
    // shown.
    EXPECT_FALSE(dlg.GetDlgItem(1372)->GetStyle() & WS_VISIBLE);
    dlg.DestroyWindow();
}

TEST_F(ModalDialogTest, StepTwoTemplatesBuildAndRenderForReview)
{
    // Each template has to build and show without error; pictures are written for four of them
    // only.
    for (UINT id : {100u, 187u, 188u, 189u, 190u, 191u, 192u, 195u, 196u, 197u, 198u, 201u, 226u})
    {
        CDialog dlg(id);
        ASSERT_TRUE(dlg.Create(id)) << id;
        dlg.ShowWindow(SW_SHOW);
        if (id == 198 || id == 201 || id == 226 || id == 187)
        {
            EXPECT_FALSE(SaveWindowPng(dlg.Host(), QString("dialog-%1").arg(id)).isEmpty()) << id;
        }
        dlg.DestroyWindow();
    }
}
} // namespace

// A dialog opens centred on its owner, or on the screen when the owner is not shown, and its
// title bar has the buttons its template asks for: a system menu gives a close box, no more.
TEST_F(ModalDialogTest, ADialogOpensCentredOnItsOwnerWithTheButtonsOfItsTemplate)
{
    // The available area leaves out panels and task bars, so its centre may differ from that of
    // the whole screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char* what;
        bool ownerShown;
        QPoint ownerAt;
    } cases[] = {
        {"owner at the top left", true, QPoint(20, 30)},
        {"owner further in", true, QPoint(300, 200)},
        {"owner hidden", false, QPoint(20, 30)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        owner.Host()->move(c.ownerAt);
        owner.ShowWindow(c.ownerShown ? SW_SHOW : SW_HIDE);
        // Lets the move and the show take effect before the frame geometry is read on the next
        // line.
        Flush();
        const QPoint expected = c.ownerShown ? owner.Host()->frameGeometry().center() : screen.center();
        CDialog dlg(201, &owner);
        // Filled inside the callback, because the dialog's window no longer exists after DoModal.
        QPoint centre;
        Qt::WindowFlags flags;
        OnNextModal(
            [&](CDialog& d)
            {
                centre = d.Host()->frameGeometry().center();
                flags = d.Host()->windowFlags();
                Click(1u);
            });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        // The sum of the horizontal and vertical distance may reach 4 pixels, which leaves room
        // for halved odd sizes and frame rounding.
        EXPECT_LE((centre - expected).manhattanLength(), 4) << centre.x() << "," << centre.y();
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        // This hint switches off Qt's default title bar buttons; without it the missing minimise
        // and maximise flags would prove little.
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "the window system's own buttons are off";
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    }
    // The last case leaves the owner hidden, so it is shown again before TearDown.
    owner.ShowWindow(SW_SHOW);
}
