// The chart's graph archive as a damaged or edited file: whatever loads, paints in bounded time,
// saves, and loads again into the same chart.

#include "FuzzGui.h"
#include "FuzzTargets.h"

#include "display/chart/CXGraph.h"

namespace
{
constexpr int kAllParts = XGRAPH_ARCHIVE_SETTINGS | XGRAPH_ARCHIVE_CURVES | XGRAPH_ARCHIVE_OBJECTS;

// Loads the file into a new chart and saves all of it to saved, painting it before the save or
// after it; false when the load refuses the file. A paint may change what is saved: an axis that
// scales itself takes the range of its curves, and the layout places the axes.
bool LoadSave(const std::string& file, const std::string& saved, bool paintFirst)
{
    // The application comes before the chart's fonts.
    CWnd& parent = FuzzParentWindow();
    CXGraph chart;
    FUZZ_CHECK(
        chart.Create(CXGraph::kClassName, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 1));
    const bool loaded = chart.Load(CString(file.c_str()));
    // A refused file leaves what was read, which paints too.
    if (paintFirst || !loaded)
        chart.RenderSurface();
    if (loaded)
        FUZZ_CHECK(chart.Save(CString(saved.c_str()), kAllParts));
    if (!paintFirst)
        chart.RenderSurface();
    chart.DestroyWindow();
    FuzzFlushGui();
    return loaded;
}
} // namespace

void FuzzGraphArchive(const uint8_t* data, size_t size)
{
    const std::string input = FuzzScratchFile("graph.bin");
    const std::string saved = FuzzScratchFile("saved.bin");
    const std::string reloaded = FuzzScratchFile("reloaded.bin");
    const std::string again = FuzzScratchFile("again.bin");
    FuzzWriteFile(input, data, size);
    if (!LoadSave(input, saved, true))
        return;
    // What the chart wrote, it reads. The first reload takes what the paint laid out into the
    // loaded limits; from then on the chart writes what it read byte for byte.
    FUZZ_CHECK(LoadSave(saved, reloaded, false));
    FUZZ_CHECK(LoadSave(reloaded, again, false));
    FUZZ_CHECK(FuzzReadFile(again) == FuzzReadFile(reloaded));
}
