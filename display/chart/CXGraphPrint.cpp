// Printing the chart: through the print dialog, onto a printer the caller opened, or into any
// drawing context. On a printer the chart is laid out in screen pixels and CDCEx scales every
// coordinate, pen and font by the ratio of the printer's resolution to the screen's.

#include "CXGraph.h"
#include "platform/CPrintDialog.h"
#include "platform/CPrinterDC.h"

#include <algorithm>

namespace
{
constexpr const char* kDocumentName = "Graph";

// A chart context drawing on one device and asking another (the attribute context) for the
// device's resolution and size.
class CAttribDCEx : public CDCEx
{
public:
    explicit CAttribDCEx(const CDC* attrib) : m_attrib(attrib) {}
    int GetDeviceCaps(int index) const override { return m_attrib->GetDeviceCaps(index); }

private:
    const CDC* m_attrib;
};
} // namespace

void CXGraph::Print()
{
    if (!m_pPrompts)
        return;
    CPrintDialog dialog(*m_pPrompts, FALSE,
                        PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE,
                        this);
    if (dialog.DoModal() != IDOK || !dialog.GetPrinter())
        return;
    CPrinterDC printer(dialog.GetPrinter());
    PrintTo(&printer);
}

bool CXGraph::PrintTo(CPrinterDC* dc)
{
    if (!dc)
        return false;
    CAttribDCEx ex(dc);
    ex.PrepareFactors();
    m_clPrintRect = CRect(0, 0, static_cast<int>(dc->GetDeviceCaps(HORZRES) / ex.m_fScaleX),
                          static_cast<int>(dc->GetDeviceCaps(VERTRES) / ex.m_fScaleY));
    ex.m_bScale = true;
    return PrintDocument(dc, &ex);
}

bool CXGraph::PrintToRect(CPrinterDC* dc, int left, int top, int right, int bottom)
{
    if (!dc)
        return false;
    CAttribDCEx ex(dc);
    ex.PrepareFactors();
    m_clPrintRect = CRect(static_cast<int>(left / ex.m_fScaleX), static_cast<int>(top / ex.m_fScaleY),
                          static_cast<int>(right / ex.m_fScaleX), static_cast<int>(bottom / ex.m_fScaleY));
    ex.m_bScale = true;
    return PrintDocument(dc, &ex);
}

bool CXGraph::PrintDocument(CPrinterDC* printer, CDCEx* dc)
{
    if (printer->StartDoc(kDocumentName) == SP_ERROR)
        return false;
    if (printer->StartPage() == SP_ERROR)
    {
        printer->AbortDoc();
        return false;
    }
    // The painter of the document exists from StartDoc on.
    dc->ShareOutput(*printer);
    Paint(dc, m_clPrintRect);
    const bool ok = printer->EndPage() != SP_ERROR && printer->EndDoc() != SP_ERROR;
    // The plot was laid out for the paper: lay it out for the window again.
    InvalidateChart(true);
    return ok;
}

void CXGraph::PaintTo(CDC* dc)
{
    if (!dc)
        return;
    CAttribDCEx ex(dc);
    ex.ShareOutput(*dc);
    ex.PrepareFactors();
    ex.m_bMonochrome = false;
    ex.m_bScale = false;
    ex.m_bNoRescale = false;
    m_clPrintRect = CRect(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
    m_pDrawDC = &ex;
    Paint(&ex, m_clPrintRect);
    m_pDrawDC = nullptr;
    InvalidateChart(true);
}
