#include "CPrinterDC.h"

#include <QFile>
#include <QPrinter>

CPrinterDC::CPrinterDC(std::shared_ptr<QPrinter> printer) : m_printer(std::move(printer)) {}

CPrinterDC::~CPrinterDC()
{
    // A document left open is dropped rather than half printed.
    if (m_docPainter.isActive())
        AbortDoc();
}

int CPrinterDC::StartDoc(const DOCINFO* info)
{
    return StartDoc(info ? info->lpszDocName : nullptr);
}

int CPrinterDC::StartDoc(const char* docName)
{
    if (!m_printer || m_docPainter.isActive())
        return SP_ERROR;
    m_printer->setDocName(QString::fromUtf8(docName ? docName : ""));
    if (!m_docPainter.begin(m_printer.get()))
        return SP_ERROR;
    // A PDF would store bitmaps as JPEG otherwise, blurring a diagram's one-pixel curves.
    m_docPainter.setRenderHint(QPainter::LosslessImageRendering, true);
    m_pagesEnded = 0;
    // What was set up before the document (mapping, objects, colours) stays set.
    const State kept = m_s;
    AttachPainter(&m_docPainter);
    m_s = kept;
    return 1;
}

int CPrinterDC::StartPage()
{
    if (!m_docPainter.isActive())
        return SP_ERROR;
    // The painter opens the first page itself; each later one follows an ended page.
    if (m_pagesEnded > 0 && !m_printer->newPage())
        return SP_ERROR;
    return 1;
}

int CPrinterDC::EndPage()
{
    if (!m_docPainter.isActive())
        return SP_ERROR;
    ++m_pagesEnded;
    return 1;
}

int CPrinterDC::EndDoc()
{
    if (!m_docPainter.isActive())
        return SP_ERROR;
    const bool ended = m_docPainter.end();
    AttachPainter(nullptr);
    return ended ? 1 : SP_ERROR;
}

int CPrinterDC::AbortDoc()
{
    if (!m_docPainter.isActive())
        return SP_ERROR;
    const bool aborted = m_printer->abort();
    m_docPainter.end();
    AttachPainter(nullptr);
    // A file printer cannot take back what it has begun to write: remove the file instead,
    // so no half document stays behind.
    if (!aborted && !m_printer->outputFileName().isEmpty())
        QFile::remove(m_printer->outputFileName());
    return 1;
}

int CPrinterDC::GetDeviceCaps(int index) const
{
    if (!m_printer)
        return CDC::GetDeviceCaps(index);
    const QPrinter& p = *m_printer;
    switch (index)
    {
    case LOGPIXELSX:
        return p.logicalDpiX();
    case LOGPIXELSY:
        return p.logicalDpiY();
    case HORZRES:
        return p.width();
    case VERTRES:
        return p.height();
    case HORZSIZE:
        return p.widthMM();
    case VERTSIZE:
        return p.heightMM();
    default:
        return CDC::GetDeviceCaps(index);
    }
}
