// The printer as the page sees it: the print chooser, the printer context's capabilities and
// the document's life.

#include "GuiFixture.h"
#include "PrintTestSupport.h"
#include "TempDir.h"

#include "platform/CPrintDialog.h"
#include "platform/CPrinterDC.h"
#include "platform/CQtPromptService.h"
#include "ui/CPrinter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{
constexpr DWORD kPrintoutFlags =
    PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;

class PrinterDeviceTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so they come to life without the application;
    // what a test creates itself can count on it.
    PrinterDeviceTest() { GuiFixture::App(); }
    QString Path(const char* name) const { return QString::fromStdString(m_dir.File(name)); }

    CTempDir m_dir;
    CRecordingPromptService m_prompts;
};

int PdfPages(const QString& path)
{
    // Asks pdfinfo from poppler-utils. -1 stands for a tool that did not start or finish within 20
    // seconds and for output without a page count, so it cannot be mistaken for a real number of
    // pages.
    QProcess info;
    info.start("pdfinfo", {path});
    if (!info.waitForFinished(20000))
        return -1;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}
} // namespace

TEST_F(PrinterDeviceTest, ChosenPdfPrinterReportsItsResolutionNameAndPage)
{
    // The flags must have their Windows values: 4 + 8 + 0x40000 + 0x100000.
    EXPECT_EQ(kPrintoutFlags, 0x0014000Cu);
    const QString pdf = Path("page.pdf");
    // The queue supplies the answer to the chooser that DoModal opens, so it has to be filled
    // first; an empty queue cancels.
    m_prompts.QueuePrinter(MakePdfPrinter(pdf, 600), "my pdf printer");
    CPrintDialog dialog(m_prompts, FALSE, kPrintoutFlags);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(m_prompts.m_printRequests.size(), 1u);
    EXPECT_EQ(m_prompts.m_printRequests[0].flags, kPrintoutFlags);
    ASSERT_NE(dialog.GetDevMode(), nullptr);
    EXPECT_EQ(dialog.GetDevMode()->dmPrintQuality, 600);
    EXPECT_EQ(dialog.GetDevMode()->dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(dialog.GetDeviceName(), "my pdf printer");

    CPrinterDC dc(dialog.GetPrinter());
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetTextColor(RGB(1, 2, 3));
    // The same answers before the document starts (the page is laid out from them) and on it.
    for (const bool started : {false, true})
    {
        if (started)
        {
            ASSERT_GT(dc.StartDoc("Messen"), 0);
            EXPECT_TRUE(dc.IsPrinting());
            // What was set before the document stays set.
            EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
            EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
        }
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600) << started;
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 600) << started;
        // 8.5 x 11 in at 600 dpi: the printer is set to the full page without margins, so the
        // printable area is the whole sheet.
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 5100) << started;
        EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 6600) << started;
    }
    CPageState ps;
    ps.m_iPointSize = 10;
    // 10 x 600 / 72 = 83.3, cut to 83. The sign is GDI's: a negative height is that of the
    // characters, without the internal leading.
    EXPECT_EQ(CPrinter::TextFont(ps, dc.GetDeviceCaps(LOGPIXELSY)).lfHeight, -83);
    EXPECT_GT(dc.StartPage(), 0);
    EXPECT_GT(dc.EndPage(), 0);
    EXPECT_GT(dc.EndDoc(), 0);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    // Qt opens a first page as soon as painting begins, so the first StartPage must not add
    // another one.
    EXPECT_EQ(PdfPages(pdf), 1);
}

TEST_F(PrinterDeviceTest, CancelledChooserGivesNoPrinterAndWritesNothing)
{
    const QString pdf = Path("never.pdf");
    // A null printer in the queue stands for a user who presses Cancel.
    m_prompts.QueuePrinter(nullptr, "my pdf printer");
    CPrintDialog dialog(m_prompts, FALSE, kPrintoutFlags);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetPrinter(), nullptr);
    EXPECT_EQ(dialog.GetDevMode(), nullptr);
    EXPECT_TRUE(dialog.GetDeviceName().IsEmpty());
    // Nothing queued at all cancels as well.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Both requests are on record, also the one that found the queue empty.
    ASSERT_EQ(m_prompts.Records().size(), 2u);
    EXPECT_EQ(m_prompts.Records()[0].kind, CRecordingPromptService::Record::Printer);
    EXPECT_EQ(m_prompts.Records()[0].answer, IDCANCEL);
    EXPECT_FALSE(QFileInfo::exists(pdf));

    // Qt's dialog closed with Cancel answers the same.
    CQtPromptService qt;
    // Has to be set up before ChoosePrinter, which does not return while its dialog is open. The
    // timer fires once an event loop runs, which is then the dialog's own.
    QTimer::singleShot(0,
                       []
                       {
                           // reject is a slot of QDialog, not of QWidget, so it is called by name.
                           if (QWidget* modal = QApplication::activeModalWidget())
                               QMetaObject::invokeMethod(modal, "reject");
                       });
    CPrintChoice choice;
    choice.flags = kPrintoutFlags;
    EXPECT_FALSE(qt.ChoosePrinter(choice));
    EXPECT_EQ(choice.printer, nullptr);
}

TEST_F(PrinterDeviceTest, PagesFollowOneAnotherAndAnAbortedDocumentLeavesNoFile)
{
    const QString twoPages = Path("two.pdf");
    {
        CPrinterDC dc(MakePdfPrinter(twoPages, 300));
        DOCINFO info;
        info.lpszDocName = "Messen";
        ASSERT_GT(dc.StartDoc(&info), 0);
        // A second document is refused while one is running and leaves the first alone: both of
        // its pages still come out.
        EXPECT_EQ(dc.StartDoc("again"), SP_ERROR);
        for (int page = 0; page < 2; ++page)
        {
            ASSERT_GT(dc.StartPage(), 0);
            dc.FillRect(CRect(100, 100, 200, 200),
                        static_cast<CBrush*>(CGdiObject::GetStockObject(BLACK_BRUSH)));
            ASSERT_GT(dc.EndPage(), 0);
        }
        ASSERT_GT(dc.EndDoc(), 0);
        EXPECT_EQ(dc.EndDoc(), SP_ERROR);
    }
    EXPECT_EQ(PdfPages(twoPages), 2);

    const QString aborted = Path("aborted.pdf");
    {
        CPrinterDC dc(MakePdfPrinter(aborted, 300));
        ASSERT_GT(dc.StartDoc("Messen"), 0);
        // The page stays open on purpose: AbortDoc has to work without an EndPage before it.
        dc.StartPage();
        dc.FillRect(CRect(100, 100, 200, 200), static_cast<CBrush*>(CGdiObject::GetStockObject(BLACK_BRUSH)));
        EXPECT_GT(dc.AbortDoc(), 0);
        EXPECT_FALSE(dc.IsPrinting());
    }
    EXPECT_FALSE(QFileInfo::exists(aborted));

    // A document its context drops unfinished is aborted as well.
    const QString dropped = Path("dropped.pdf");
    {
        // The inner block ends the life of the context before the file is looked for; its
        // destructor does the aborting.
        CPrinterDC dc(MakePdfPrinter(dropped, 300));
        ASSERT_GT(dc.StartDoc("Messen"), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(dropped));
}
