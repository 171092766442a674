#pragma once
// A drawing context on a printer: StartDoc begins a painter on it, the pages follow one
// another, and EndDoc finishes the job (AbortDoc drops it). Until StartDoc and after the end
// the device capabilities still come from the printer.

#include "CDC.h"
#include "CPrintDialog.h"

#include <QPainter>
#include <memory>

class QPrinter;

struct DOCINFO
{
    int cbSize = sizeof(DOCINFO);
    const char* lpszDocName = nullptr;
    const char* lpszOutput = nullptr;
};

constexpr int SP_ERROR = -1;

class CPrinterDC : public CDC
{
public:
    explicit CPrinterDC(std::shared_ptr<QPrinter> printer);
    ~CPrinterDC() override;

    // A positive job number, or SP_ERROR when the printer cannot be opened.
    int StartDoc(const DOCINFO* info);
    int StartDoc(const char* docName);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();

    int GetDeviceCaps(int index) const override;
    DEVMODE GetDevMode() const { return DevModeOf(m_printer.get()); }
    QPrinter* Printer() const { return m_printer.get(); }

private:
    std::shared_ptr<QPrinter> m_printer;
    QPainter m_docPainter;
    int m_pagesEnded = 0;
};
