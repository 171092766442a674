// The help menu's info box and note box: texts per language, the logo, the light blue, the
// licence text shown from its first line, and the boxes run modally as the frame runs them.

#include "GuiFixture.h"

#include "pages/sensor/CDlgAdvice.h"
#include "pages/sensor/CDlgInfo.h"
#include "pages/sensor/CDlgVMBk.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"

#include <QPalette>
#include <QScrollBar>
#include <QTextEdit>

namespace
{
// The main window as the boxes find it: a window that gives the language.
class CFakeMainWindow : public CWnd, public IInfoBoxHost
{
public:
    int GetLanguageOffset() override { return m_iLanguageOffset; }
    int m_iLanguageOffset = 0;
};

class InfoBoxesTest : public GuiFixture
{
protected:
    InfoBoxesTest() : m_app("TORMEDA") { m_app.m_pMainWnd = &m_main; }
    ~InfoBoxesTest() override
    {
        m_app.m_pMainWnd = nullptr;
        CDialog::SetModalStartHook(nullptr);
    }

    static QColor WindowColour(CWnd* w) { return w->Host()->palette().color(QPalette::Window); }

    CWinApp m_app;
    CFakeMainWindow m_main;
};

const QColor kLightBlue(190, 210, 250);

TEST_F(InfoBoxesTest, InfoBoxShowsTheLogoStretchedAndTheSameVersionLineInEveryLanguage)
{
    struct Case
    {
        int offset;
        const char* caption;
    };
    const Case cases[] = {{LANG_GERMAN, "Info"}, {LANG_ENGLISH, "Info"}, {LANG_FRENCH, "Info"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        m_main.m_iLanguageOffset = c.offset;
        CDlgInfo box;
        ASSERT_TRUE(box.Create(IDD_DLG_INFO));
        box.ShowWindow(SW_SHOW);
        Flush();
        EXPECT_EQ(box.m_pMainFrame, static_cast<IInfoBoxHost*>(&m_main));
        EXPECT_EQ(box.m_iLanguageOffset, c.offset);
        EXPECT_EQ(box.GetWindowText(), CString(c.caption));
        EXPECT_EQ(box.GetDlgItem(IDC_INFO_VERSION)->GetWindowText(), CString("Version 2.19"));
        // The logo window sits where the frame control was, stretched over it.
        EXPECT_EQ(box.GetDlgItem(IDC_LOGO_FRAME), static_cast<CWnd*>(&box.m_wndLogo));
        EXPECT_EQ(box.m_wndLogo.GetFitMode(), 3);
        EXPECT_NE(box.m_wndLogo.GetBitmap(), nullptr);
        CRect client;
        box.m_wndLogo.GetClientRect(&client);
        EXPECT_EQ(box.m_wndLogo.GetDestRect(), client);
        EXPECT_EQ(WindowColour(&box), kLightBlue);
        EXPECT_EQ(WindowColour(box.GetDlgItem(IDC_INFO_VERSION)), kLightBlue);
        EXPECT_EQ(box.GetDlgItem(IDC_INFO_VERSION)->Host()->palette().color(QPalette::WindowText),
                  QColor(0, 0, 0));
        if (c.offset == LANG_GERMAN)
        {
            EXPECT_FALSE(SaveWindowPng(box.Host(), "info-box").isEmpty());
        }
        box.DestroyWindow();
    }
}

TEST_F(InfoBoxesTest, NoteBoxShowsTheLicenceTextOfTheLanguageFromItsFirstLine)
{
    struct Case
    {
        int offset;
        const char* caption;
        const char* heading; // of the text shown
        const char* absent;  // of the other language
    };
    const Case cases[] = {
        {LANG_GERMAN, "Hinweis", "Lizenzbedingungen für Tormeda", "Licence conditions"},
        {LANG_ENGLISH, "Advice", "Licence conditions for Tormeda", "Lizenzbedingungen"},
        {LANG_FRENCH, "Remarque", "Licence conditions for Tormeda", "Lizenzbedingungen"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        m_main.m_iLanguageOffset = c.offset;
        CDlgAdvice box;
        box.m_strCaption = LangText(5044, c.offset);
        ASSERT_TRUE(box.Create(IDD_DLG_ADVICE));
        box.ShowWindow(SW_SHOW);
        Flush();
        EXPECT_EQ(box.GetWindowText(), CString(c.caption));
        const CString text = box.m_editText.GetWindowText();
        EXPECT_EQ(text.Find(c.heading), 0) << text.GetString();
        EXPECT_EQ(text.Find(c.absent), -1);
        // The resource's comment lines and markers stay out of the text.
        EXPECT_EQ(text.Find("#"), -1);
        EXPECT_EQ(text.Find("= "), -1);
        // The text is longer than the field, and it shows from the top.
        auto* edit = qobject_cast<QTextEdit*>(box.m_editText.Host());
        ASSERT_NE(edit, nullptr);
        EXPECT_GT(edit->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(box.m_editText.GetFirstVisibleLine(), 0);
        EXPECT_EQ(box.m_editText.GetLineCount(false), 0); // counter read back by the scroll
        if (c.offset == LANG_GERMAN)
        {
            EXPECT_FALSE(SaveWindowPng(box.Host(), "note-box").isEmpty());
        }
        box.DestroyWindow();
    }
}

TEST_F(InfoBoxesTest, NoteBoxOfALanguageWithoutLicenceTextStaysEmpty)
{
    m_main.m_iLanguageOffset = LANG_SPANISH;
    CDlgAdvice box;
    ASSERT_TRUE(box.Create(IDD_DLG_ADVICE));
    EXPECT_TRUE(box.m_editText.GetWindowText().IsEmpty());
    box.DestroyWindow();
}

TEST_F(InfoBoxesTest, BoxesRunModallyAndOkClosesThem)
{
    CString caption;
    CDialog::SetModalStartHook(
        [&](CDialog& d)
        {
            caption = d.GetWindowText();
            Click(*d.GetDlgItem(IDOK));
        });
    m_main.m_iLanguageOffset = LANG_ENGLISH;
    CDlgInfo info;
    EXPECT_EQ(info.DoModal(), IDOK);
    EXPECT_EQ(caption, CString("Info"));
    CDlgAdvice advice;
    advice.m_strCaption = LangText(5044, LANG_ENGLISH);
    EXPECT_EQ(advice.DoModal(), IDOK);
    EXPECT_EQ(caption, CString("Advice"));
}
} // namespace

namespace
{
class BackgroundPageTest : public GuiFixture
{
protected:
    BackgroundPageTest()
    {
        view.CreateEx(0, "", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 800), nullptr, 0);
        page.Create(131, &view);
        page.MoveWindow(0, 0, 1000, 800, TRUE);
        page.ShowWindow(SW_SHOW);
    }
    ~BackgroundPageTest() override
    {
        page.DestroyWindow();
        view.DestroyWindow();
    }

    CFakeMainWindow host;
    CWnd view;
    CDlgVMBk page{&host};
};

TEST_F(BackgroundPageTest, FirstPlacementPutsTheLogoWindowInTheFramesPlaceLaterOnesOnlyMoveAndZoomIt)
{
    ASSERT_TRUE(page.IsCreated());
    CWnd* frameControl = page.GetDlgItem(IDC_LOGO_FRAME);
    EXPECT_NE(frameControl, static_cast<CWnd*>(&page.m_wndLogo));
    EXPECT_FALSE(page.m_wndLogo.IsCreated()); // nothing until the view places it

    page.PlaceImage(406, 306, 1.17);
    EXPECT_EQ(page.m_bFirstPlace, 0);
    EXPECT_EQ(page.GetDlgItem(IDC_LOGO_FRAME), static_cast<CWnd*>(&page.m_wndLogo));
    ASSERT_NE(page.m_wndLogo.GetBitmap(), nullptr);
    // Unstretched: the 161-pixel logo at the zoom, at the offset.
    EXPECT_EQ(page.m_wndLogo.GetDestRect(), CRect(406, 306, 406 + 188, 306 + 188));
    Flush();
    EXPECT_FALSE(SaveWindowPng(page.Host(), "background-page").isEmpty());
    {
        // The logo's middle is not the background.
        const QImage shot = page.Host()->grab().toImage();
        EXPECT_NE(QColor(shot.pixel(500, 400)), kLightBlue);
    }
    CBitmap* logo = page.m_wndLogo.GetBitmap();

    page.PlaceImage(100, 50, 0.5);
    EXPECT_EQ(page.GetDlgItem(IDC_LOGO_FRAME), static_cast<CWnd*>(&page.m_wndLogo));
    EXPECT_EQ(page.m_wndLogo.GetBitmap(), logo);
    EXPECT_EQ(page.m_wndLogo.GetDestRect(), CRect(100, 50, 180, 130));

    // Around the logo the page's light blue shows, in the dialog and in the logo window.
    Flush();
    const QImage shot = page.Host()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(5, 5)), kLightBlue);
    EXPECT_EQ(QColor(shot.pixel(500, 400)), kLightBlue);
}
} // namespace
