// The graph archive: every chart class's record, the chart's Save and Load, and the classes
// the archive can create by name.

#include "CArchive.h"
#include "CXGraph.h"

#include "platform/FileReplace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
// The smallest records the counts of an archive announce.
constexpr size_t kObjectPartSize = 7 + 16 + 4;
// Counted from the fields a curve always writes: the 27 bytes of its object part, the point count,
// eleven ints, three flags, one short, the fill colour, one byte for an empty label and the line
// type, 89 bytes in all. Points are not counted, as a curve may have none. A field added to
// CXGraphDataSerie::Serialize has to be added here too.
constexpr size_t kCurveRecordMin = kObjectPartSize + 4 + 2 * 4 + 9 * 4 + 3 + 2 + 4 + 1 + 4;
// In the order CXGraphAxis::Serialize writes them: three flags, two empty strings, five doubles,
// five ints, two colours, the grid style, the end space, the date-time flag, two doubles, three
// ints, one flag, the two list counts and the two fonts.
constexpr size_t kAxisRecordMin =
    3 + 2 + 5 * 8 + 5 * 4 + 2 * 4 + 4 + 8 + 1 + 2 * 8 + 3 * 4 + 1 + 2 * 4 + 2 * kArchiveLogFontSize;
constexpr size_t kPointSize = 16;
// The two doubles, two colours and the style take 28 bytes, which leaves 260 for the label.
constexpr size_t kColorRangeSize = 288;
// Fields and filler take 28 bytes, the font the other 60.
constexpr size_t kAxisMarkerSize = 88;
constexpr size_t kMeasureSize = 16;
constexpr size_t kObjectMin = 2 + kObjectPartSize;
constexpr const char* kDefaultFormat = "%5.3f";
// What a chart can show: positions and margins within the window system's coordinates, sizes of
// arrows, markers, ticks, lines and fonts within a screen. An archive is a file a user may have
// edited or damaged; bigger numbers only overflow the painting or make it crawl.
constexpr int kCoordinateLimit = 32767;
constexpr int kSizeLimit = 1000;

int Clamped(int value, int low, int high)
{
    return std::clamp(value, low, high);
}
// Holds a position to the signed 16-bit range on both sides of zero: 40000 becomes 32767 and
// -40000 becomes -32767.
int Coordinate(int value)
{
    return Clamped(value, -kCoordinateLimit, kCoordinateLimit);
}
// For quantities without a meaningful sign: -5 becomes 0 and 5000 becomes 1000. Values that may be
// negative, such as tick lengths and font heights, go through Clamped with a symmetric range
// instead.
int Size(int value)
{
    return Clamped(value, 0, kSizeLimit);
}
// Height and width keep their sign, because a negative lfHeight is a valid way to ask for a
// character height rather than a cell height. The other font fields stay as the archive gives
// them.
LOGFONT ReadFont(CArchive& ar)
{
    LOGFONT lf = ar.ReadLogFont();
    lf.lfHeight = Clamped(lf.lfHeight, -kSizeLimit, kSizeLimit);
    lf.lfWidth = Clamped(lf.lfWidth, -kSizeLimit, kSizeLimit);
    return lf;
}

template <typename T> std::unique_ptr<CXGraphObject> Create()
{
    return std::make_unique<T>();
}

// Every chart class can be named in an archive from the start of the program on.
[[maybe_unused]] const bool g_registered = []
{
    // The strings are what an archive stores to name a class, so renaming one makes files written
    // earlier unreadable. Being registered does not admit a class to a chart's object list;
    // CXGraph::Serialize names the classes it accepts there.
    CArchive::RegisterClass("CXGraphObject", &Create<CXGraphObject>);
    CArchive::RegisterClass("CXGraphAxis", &Create<CXGraphAxis>);
    CArchive::RegisterClass("CXGraphDataSerie", &Create<CXGraphDataSerie>);
    CArchive::RegisterClass("CXGraphLabel", &Create<CXGraphLabel>);
    CArchive::RegisterClass("CXGraphDataNotation", &Create<CXGraphDataNotation>);
    return true;
}();

// Written field by field rather than as one block, so the layout in the file does not depend on
// how the compiler pads the struct. ReadColorRange must follow the same order.
void WriteColorRange(CArchive& ar, const ColorRange& r)
{
    ar.WriteDouble(r.from);
    ar.WriteDouble(r.to);
    ar.WriteDword(r.color1);
    ar.WriteDword(r.color2);
    ar.WriteInt(r.style);
    // The whole array goes out, not just the text up to its terminator, which keeps every record
    // the same length.
    ar.WriteBytes(r.label, sizeof r.label);
}

ColorRange ReadColorRange(CArchive& ar)
{
    ColorRange r;
    r.from = ar.ReadDouble();
    r.to = ar.ReadDouble();
    r.color1 = ar.ReadDword();
    r.color2 = ar.ReadDword();
    r.style = ar.ReadInt();
    ar.ReadBytes(r.label, sizeof r.label);
    // The bytes come from a file and need not contain a terminator, so the last one is forced to
    // zero before the label is used as text.
    r.label[sizeof r.label - 1] = '\0';
    return r;
}

void WriteAxisMarker(CArchive& ar, const AxisMarker& m)
{
    ar.WriteDouble(m.value);
    ar.WriteDword(m.color);
    ar.WriteByte(m.flag);
    ar.WriteByte(m.showValue);
    // Filler that keeps the fields aligned: 8 + 4 + 1 + 1 bytes precede it, so the pen width
    // starts at offset 16. The second filler word likewise puts the font at offset 24.
    ar.WriteWord(0);
    ar.WriteInt(m.penWidth);
    ar.WriteShort(m.penStyle);
    ar.WriteWord(0);
    ar.WriteLogFont(m.font);
    ar.WriteDword(0);
}

AxisMarker ReadAxisMarker(CArchive& ar)
{
    AxisMarker m;
    m.value = ar.ReadDouble();
    m.color = ar.ReadDword();
    m.flag = ar.ReadByte();
    m.showValue = ar.ReadByte();
    // The filler has to be consumed although its value is dropped, or every later field would be
    // read from the wrong place.
    ar.ReadWord();
    m.penWidth = Size(ar.ReadInt());
    m.penStyle = ar.ReadShort();
    ar.ReadWord();
    m.font = ReadFont(ar);
    ar.ReadDword();
    return m;
}

LOGFONT LogFontOf(const CFont& font)
{
    LOGFONT lf;
    font.GetLogFont(&lf);
    return lf;
}

// Appends to out without clearing it, so callers pass an empty vector. An empty file succeeds with
// no bytes; after a read error the result is false, though out may already hold the first blocks.
bool ReadWholeFile(const CString& file, std::vector<uint8_t>& out)
{
    FILE* f = std::fopen(file.GetString(), "rb");
    if (!f)
        return false;
    uint8_t buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    // It must be asked before the file is closed.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
} // namespace

// ---- the objects' records ----

void CXGraphObject::Serialize(CArchive& ar)
{
    // The archive carries no field names, so the storing and loading halves must list the same
    // fields with the same widths in the same order. This holds for every Serialize here.
    if (ar.IsStoring())
    {
        for (bool b : {m_bSelected, m_bMovable, m_bSizable, m_bSizing, m_bEditing, m_bVisible, m_bEditable})
            ar.WriteBool(b);
        ar.WriteInt(m_rect.left);
        ar.WriteInt(m_rect.top);
        ar.WriteInt(m_rect.right);
        ar.WriteInt(m_rect.bottom);
        ar.WriteDword(m_crColor);
        return;
    }
    for (bool* b :
         {&m_bSelected, &m_bMovable, &m_bSizable, &m_bSizing, &m_bEditing, &m_bVisible, &m_bEditable})
        *b = ar.ReadBool();
    m_rect.left = Coordinate(ar.ReadInt());
    m_rect.top = Coordinate(ar.ReadInt());
    m_rect.right = Coordinate(ar.ReadInt());
    m_rect.bottom = Coordinate(ar.ReadInt());
    m_crColor = ar.ReadDword();
}

void CXGraphAxis::Serialize(CArchive& ar)
{
    // Unlike curves, labels and notations, an axis does not write the CXGraphObject part first;
    // its colour is stored among its own fields below.
    if (ar.IsStoring())
    {
        ar.WriteBool(m_bAutoScale);
        ar.WriteBool(m_bVisible);
        ar.WriteBool(m_bShowGrid);
        ar.WriteString(m_strFormat);
        ar.WriteString(m_strTitle);
        for (double d : {m_dDefaultMax, m_dDefaultMin, m_dMax, m_dMin, m_dStep})
            ar.WriteDouble(d);
        for (int i : {m_nOriginY, m_nOriginX, m_nAxisKind, m_nArrowSize, m_nTickLength})
            ar.WriteInt(i);
        ar.WriteDword(m_crColor);
        ar.WriteDword(m_crGridColor);
        ar.WriteInt(m_nGridStyle);
        ar.WriteDouble(m_dEndSpace);
        ar.WriteBool(m_bDateTime);
        ar.WriteDouble(m_dMarkerSpace);
        ar.WriteDouble(m_dSpan);
        for (int i : {m_nLength, m_nCurveMarkerSize, m_nPlacement})
            ar.WriteInt(i);
        ar.WriteBool(m_bShowCurveMarkers);
        ar.WriteInt(static_cast<int32_t>(m_ColorRanges.size()));
        for (const ColorRange& r : m_ColorRanges)
            WriteColorRange(ar, r);
        ar.WriteInt(static_cast<int32_t>(m_AxisMarkers.size()));
        for (const AxisMarker& m : m_AxisMarkers)
            WriteAxisMarker(ar, m);
        ar.WriteLogFont(LogFontOf(m_LabelFont));
        ar.WriteLogFont(LogFontOf(m_TitleFont));
        return;
    }
    m_bAutoScale = ar.ReadBool();
    m_bVisible = ar.ReadBool();
    m_bShowGrid = ar.ReadBool();
    // Held in a local because whether it is acceptable depends on m_bDateTime, which comes later
    // in the record.
    const CString format = ar.ReadString();
    m_strTitle = ar.ReadString();
    for (double* d : {&m_dDefaultMax, &m_dDefaultMin, &m_dMax, &m_dMin, &m_dStep})
        *d = ar.ReadDouble();
    // Sizes are clamped as they are read: the axis is the chart's already, and a file that ends
    // within its record leaves what was read.
    m_nOriginY = Coordinate(ar.ReadInt());
    m_nOriginX = Coordinate(ar.ReadInt());
    m_nAxisKind = ar.ReadInt();
    m_nArrowSize = Size(ar.ReadInt());
    m_nTickLength = Clamped(ar.ReadInt(), -kSizeLimit, kSizeLimit);
    m_crColor = ar.ReadDword();
    m_crGridColor = ar.ReadDword();
    m_nGridStyle = ar.ReadInt();
    m_dEndSpace = ar.ReadDouble();
    m_bDateTime = ar.ReadBool();
    m_dMarkerSpace = ar.ReadDouble();
    m_dSpan = ar.ReadDouble();
    m_nLength = Coordinate(ar.ReadInt());
    m_nCurveMarkerSize = Size(ar.ReadInt());
    m_nPlacement = ar.ReadInt();
    m_bShowCurveMarkers = ar.ReadBool();
    // A number format reaches printf (tick labels, cursor read-out): one that does not take
    // exactly one double is not taken. A date-time axis formats dates with its text instead.
    m_strFormat = (m_bDateTime || IsOneDoubleFormat(format)) ? format : CString(kDefaultFormat);
    // The count is read once, when the loop starts. Entries are appended, so the axis is expected
    // to start with empty lists, as a newly created one does.
    for (int n = ar.ReadCount(kColorRangeSize); n > 0; --n)
        m_ColorRanges.push_back(ReadColorRange(ar));
    for (int n = ar.ReadCount(kAxisMarkerSize); n > 0; --n)
        m_AxisMarkers.push_back(ReadAxisMarker(ar));
    // Both fonts are read before either is set, so a record that breaks off in the second one
    // leaves both of the axis's fonts as they were.
    const LOGFONT label = ReadFont(ar);
    const LOGFONT title = ReadFont(ar);
    SetLabelFont(&label);
    SetTitleFont(&title);
}

void CXGraphDataSerie::Serialize(CArchive& ar)
{
    CXGraphObject::Serialize(ar);
    if (ar.IsStoring())
    {
        // The count goes first so that the reader knows how many 16-byte points follow: three
        // points take 4 + 48 bytes.
        ar.WriteInt(m_nCount);
        for (int i = 0; i < m_nCount; ++i)
        {
            ar.WriteDouble(m_pData[i].fXVal);
            ar.WriteDouble(m_pData[i].fYVal);
        }
        for (int i : {m_nFirstIndex, m_nLastIndex, m_nXAxis, m_nYAxis, m_nIndex, m_nLineWidth, m_nFillStyle,
                      m_nMarkerType, m_nMarker, m_nMarkerSize, m_nLineStyle})
            ar.WriteInt(i);
        ar.WriteBool(m_bShowMarker);
        ar.WriteBool(m_bFillBeneath);
        ar.WriteBool(m_bFillTransparent);
        ar.WriteShort(m_nFillCurve);
        ar.WriteDword(m_crFillColor);
        ar.WriteString(m_strLabel);
        ar.WriteInt(m_nLineType);
        return;
    }
    const int count = ar.ReadCount(kPointSize);
    std::vector<TDataPoint> points(static_cast<size_t>(count));
    for (TDataPoint& p : points)
    {
        p.fXVal = ar.ReadDouble();
        p.fYVal = ar.ReadDouble();
    }
    // The points sit in a local vector that ends with this function, so the curve needs its own
    // copy. The indices are read afterwards, which lets the archive's values replace whatever
    // SetPoints puts there.
    SetPoints(points.data(), count, true);
    for (int* i : {&m_nFirstIndex, &m_nLastIndex, &m_nXAxis, &m_nYAxis, &m_nIndex, &m_nLineWidth,
                   &m_nFillStyle, &m_nMarkerType, &m_nMarker, &m_nMarkerSize, &m_nLineStyle})
        *i = ar.ReadInt();
    // Clamping after the loop is enough here, unlike for an axis: CXGraph::Serialize adds a curve
    // to the chart only once its record is completely read.
    m_nLineWidth = Size(m_nLineWidth);
    m_nMarkerSize = Size(m_nMarkerSize);
    m_bShowMarker = ar.ReadBool();
    m_bFillBeneath = ar.ReadBool();
    m_bFillTransparent = ar.ReadBool();
    m_nFillCurve = ar.ReadShort();
    m_crFillColor = ar.ReadDword();
    m_strLabel = ar.ReadString();
    m_nLineType = ar.ReadInt();
}

void CXGraphLabel::Serialize(CArchive& ar)
{
    CXGraphObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteString(m_strText);
        ar.WriteLogFont(LogFontOf(m_Font));
        ar.WriteDword(m_crBackColor);
        ar.WriteDword(m_crTextColor);
        ar.WriteBool(m_bBorder);
        ar.WriteBool(m_bTransparent);
        // The unsigned format flags travel as a signed int and are cast back on reading, which
        // keeps all 32 bits.
        ar.WriteInt(static_cast<int32_t>(m_nFormat));
        ar.WriteInt(m_nCurve);
        return;
    }
    m_strText = ar.ReadString();
    const LOGFONT lf = ReadFont(ar);
    SetFont(&lf);
    m_crBackColor = ar.ReadDword();
    m_crTextColor = ar.ReadDword();
    m_bBorder = ar.ReadBool();
    m_bTransparent = ar.ReadBool();
    m_nFormat = static_cast<UINT>(ar.ReadInt());
    m_nCurve = ar.ReadInt();
}

void CXGraphDataNotation::Serialize(CArchive& ar)
{
    CXGraphObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteDouble(m_dX);
        ar.WriteDouble(m_dY);
        ar.WriteInt(m_nCurve);
        ar.WriteInt(m_nPoint);
        ar.WriteString(m_strText);
        return;
    }
    m_dX = ar.ReadDouble();
    m_dY = ar.ReadDouble();
    m_nCurve = ar.ReadInt();
    m_nPoint = ar.ReadInt();
    m_strText = ar.ReadString();
}

// ---- the chart ----

void CXGraph::Serialize(CArchive& ar, int flags)
{
    if (ar.IsStoring())
    {
        // Stored first because it tells the reader which parts follow: 5 means settings and
        // objects without curves and axes.
        ar.WriteInt(flags);
        if (flags & XGRAPH_ARCHIVE_SETTINGS)
        {
            ar.WriteDword(m_crBackColor);
            ar.WriteDword(m_crGraphColor);
            ar.WriteDword(m_crInnerColor);
            ar.WriteBool(m_bDoubleBuffer);
            ar.WriteBool(m_bShowLegend);
            ar.WriteInt(m_LegendAlignment);
            ar.WriteBool(m_bSnapCursor);
            ar.WriteInt(m_nSnapRange);
            for (int i : {m_nLeftMargin, m_nTopMargin, m_nRightMargin, m_nBottomMargin, m_nAxisSpace,
                          m_nSelectedSerie})
                ar.WriteInt(i);
        }
        if (flags & XGRAPH_ARCHIVE_CURVES)
        {
            ar.WriteInt(GetCurveCount());
            for (auto& c : m_Data)
                c.Serialize(ar);
            ar.WriteInt(GetXAxisCount());
            for (auto& a : m_XAxis)
                a.Serialize(ar);
            ar.WriteInt(GetYAxisCount());
            for (auto& a : m_YAxis)
                a.Serialize(ar);
        }
        if (flags & XGRAPH_ARCHIVE_OBJECTS)
        {
            ar.WriteInt(static_cast<int32_t>(m_Measures.size()));
            for (const MeasureDef& m : m_Measures)
                for (int i : {m.nCurve1, m.nIndex1, m.nCurve2, m.nIndex2})
                    ar.WriteInt(i);
            // The cursor read-out label, always first, is the chart's own.
            ar.WriteInt(static_cast<int32_t>(m_Objects.size()) - 1);
            // Starts at 1 to match the count just written: with the read-out label and three
            // others in m_Objects, 3 is written and entries 1 to 3 follow. The order is kept, as
            // it is also the drawing order.
            for (size_t i = 1; i < m_Objects.size(); ++i)
            {
                CXGraphObject* o = m_Objects[i];
                // Whatever is not a notation is stored under the label's name. A further object
                // class needs its own name here, a registration at the top and an entry in the
                // list given to ReadObject below.
                ar.WriteObject(*o, dynamic_cast<CXGraphDataNotation*>(o) ? "CXGraphDataNotation"
                                                                         : "CXGraphLabel");
            }
        }
        return;
    }
    // The parameter is overwritten, so when loading the archive alone decides which parts are
    // read. Members of a part it lacks are not touched here.
    flags = ar.ReadInt();
    if (flags & XGRAPH_ARCHIVE_SETTINGS)
    {
        m_crBackColor = ar.ReadDword();
        m_crGraphColor = ar.ReadDword();
        m_crInnerColor = ar.ReadDword();
        m_bDoubleBuffer = ar.ReadBool();
        m_bShowLegend = ar.ReadBool();
        m_LegendAlignment = ar.ReadInt();
        m_bSnapCursor = ar.ReadBool();
        m_nSnapRange = Size(ar.ReadInt());
        // Each is clamped as it is read: a file that ends among them leaves what was read.
        for (int* i : {&m_nLeftMargin, &m_nTopMargin, &m_nRightMargin, &m_nBottomMargin, &m_nAxisSpace})
            *i = Clamped(ar.ReadInt(), 0, kCoordinateLimit);
        m_nSelectedSerie = ar.ReadInt();
    }
    if (flags & XGRAPH_ARCHIVE_CURVES)
    {
        for (int n = ar.ReadCount(kCurveRecordMin); n > 0; --n)
        {
            // Read into a local and moved into m_Data only when complete, so a record that breaks
            // off leaves no half-read curve in the chart.
            CXGraphDataSerie c;
            c.Serialize(ar);
            c.SetGraph(this);
            m_Data.push_back(std::move(c));
        }
        for (int n = ar.ReadCount(kAxisRecordMin); n > 0; --n)
        {
            // An axis is created inside the vector and then filled, so a partly read one stays in
            // the chart. Growing the vector may move the earlier axes, so no pointer to one may be
            // kept across this loop.
            m_XAxis.emplace_back();
            m_XAxis.back().SetGraph(this);
            m_XAxis.back().Serialize(ar);
        }
        for (int n = ar.ReadCount(kAxisRecordMin); n > 0; --n)
        {
            m_YAxis.emplace_back();
            m_YAxis.back().SetGraph(this);
            m_YAxis.back().Serialize(ar);
        }
    }
    if (flags & XGRAPH_ARCHIVE_OBJECTS)
    {
        for (int n = ar.ReadCount(kMeasureSize); n > 0; --n)
        {
            MeasureDef m;
            for (int* i : {&m.nCurve1, &m.nIndex1, &m.nCurve2, &m.nIndex2})
                *i = ar.ReadInt();
            m_Measures.push_back(m);
        }
        for (int n = ar.ReadCount(kObjectMin); n > 0; --n)
        {
            // The list holds the two names the storing half can write.
            std::unique_ptr<CXGraphObject> o = ar.ReadObject({"CXGraphLabel", "CXGraphDataNotation"});
            o->SetGraph(this);
            if (auto* label = dynamic_cast<CXGraphLabel*>(o.get()))
                label->SetWindow(this);
            // m_Objects holds plain pointers, so release passes ownership to the chart. The object
            // lands behind the read-out label, which must remain the first entry.
            m_Objects.push_back(o.release());
        }
    }
    // Reached only when every announced part was read; Load repaints by itself when an exception
    // cuts the reading short.
    InvalidateChart(true);
}

bool CXGraph::Save(const CString& file, int flags)
{
    if (flags == 0)
        return false;
    // Saving ends any sizing or current-object state, and does so even if writing the file then
    // fails. With flags 0 the function has already returned and the state survives.
    m_pTracker = nullptr;
    m_pCurrentObject = nullptr;
    CArchive ar;
    Serialize(ar, flags);
    // The archive is built completely in memory before the disk is touched. The reference points
    // into ar, which has to live until the write is done.
    const std::vector<uint8_t>& bytes = ar.Bytes();
    return WriteFileReplacing(file, bytes.data(), bytes.size());
}

bool CXGraph::Load(const CString& file)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, bytes))
        return false;
    // Comes after the file has been read, so a file that cannot be opened or read leaves the chart
    // as it was. From here on the old contents are gone, whatever the archive turns out to hold.
    ResetAll();
    // An archive made from bytes is for loading, one made without arguments, as in Save, for
    // storing; Serialize picks its half by that.
    CArchive ar(std::move(bytes));
    try
    {
        // The 0 has no effect, since the loading half takes its flags from the archive.
        Serialize(ar, 0);
    }
    catch (const CArchiveException&)
    {
        // What was read before the error is kept and has to be shown, and the repaint at the end
        // of Serialize was skipped.
        InvalidateChart(true);
        return false;
    }
    return true;
}

void CXGraphDataSerie::GetPropertyRecord(PropertyRecord* r) const
{
    r->count = m_nCount;
    r->firstIndex = m_nFirstIndex;
    r->lastIndex = m_nLastIndex;
    r->xAxis = m_nXAxis;
    r->yAxis = m_nYAxis;
    r->index = m_nIndex;
    r->lineWidth = m_nLineWidth;
    r->fillStyle = m_nFillStyle;
    r->markerType = m_nMarkerType;
    r->marker = m_nMarker;
    r->markerSize = m_nMarkerSize;
    r->lineStyle = m_nLineStyle;
    // Set unconditionally, also for a curve without points.
    r->valid = 1;
    r->showMarker = m_bShowMarker;
    r->fillBeneath = m_bFillBeneath;
    r->fillCurve = m_nFillCurve;
    r->fillTransparent = m_bFillTransparent;
    r->fillColor = m_crFillColor;
    std::memset(r->name, 0, sizeof r->name);
    // Copies at most one byte less than the array holds, so the zero set by memset stays as
    // terminator; a longer label is cut off.
    std::strncpy(r->name, m_strLabel.GetString(), sizeof r->name - 1);
    r->lineType = m_nLineType;
}
