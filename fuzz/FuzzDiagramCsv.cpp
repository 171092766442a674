// A table of curves for the live diagram, as a spreadsheet or a user may have written it:
// whatever the import takes, it paints, and the export of it imports again into the same curves.

#include "FuzzGui.h"
#include "FuzzTargets.h"

#include "display/CGraphicDisplayWnd.h"
#include "display/chart/CXGraph.h"

#include <array>

namespace
{
using Counts = std::array<int, CGraphicDisplayWnd::kCurves>;

// Imports the file into a new diagram and paints it; when the import takes it, exports the
// curves to exported. counts are the curves' points after the import.
bool ImportPaintExport(const std::string& file, const std::string& exported, Counts& counts)
{
    // The application comes before the diagram's fonts.
    CWnd& parent = FuzzParentWindow();
    CGraphicDisplayWnd wnd;
    FUZZ_CHECK(
        wnd.Create("GraphicDisplayWnd", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 250), &parent, 500));
    FUZZ_CHECK(wnd.CreateDisplay(&parent, 500, 0));
    const bool imported = wnd.ImportCSV(CString(file.c_str()), ";");
    wnd.GetChart()->RenderSurface();
    for (int i = 0; i < CGraphicDisplayWnd::kCurves; ++i)
    {
        counts[static_cast<size_t>(i)] = wnd.GetPointCount(i);
        // A refused table leaves the new diagram's curves empty.
        FUZZ_CHECK(imported || counts[static_cast<size_t>(i)] == 0);
    }
    if (imported)
        FUZZ_CHECK(wnd.ExportCSV(CString(exported.c_str()), ";"));
    wnd.DestroyWindow();
    FuzzFlushGui();
    return imported;
}
} // namespace

void FuzzDiagramCsv(const uint8_t* data, size_t size)
{
    const std::string input = FuzzScratchFile("curves.csv");
    const std::string exported = FuzzScratchFile("exported.csv");
    const std::string exportedAgain = FuzzScratchFile("exported-again.csv");
    FuzzWriteFile(input, data, size);
    Counts first{}, second{};
    if (!ImportPaintExport(input, exported, first))
        return;
    // The diagram reads what it wrote, into as many points per curve, and writes it again
    // unchanged.
    FUZZ_CHECK(ImportPaintExport(exported, exportedAgain, second));
    FUZZ_CHECK(second == first);
    FUZZ_CHECK(FuzzReadFile(exportedAgain) == FuzzReadFile(exported));
}
