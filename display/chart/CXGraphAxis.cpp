/*
 * Implements one axis of a chart: its range and step, the conversion between values and pixels,
 * its label texts, markers, colour ranges and fonts. Limits set by callers go through
 * WidenEqualLimits, which refuses a reversed range and opens an empty one, before they reach
 * m_dMin and m_dMax. AutoScale then measures the labels on a device context, derives from their
 * size how many ticks fit, picks a round step and moves the limits onto it. The default limits are
 * kept apart from the current ones, so that ResetRange can undo a zoom. ValueToPoint and
 * PixelToValue read the current limits, m_nLength and the chart's inner rectangle, so these have
 * to be up to date before a conversion.
 */
#include "CXGraphAxis.h"

#include "CXGraphDataSerie.h"
#include "ChartFont.h"
#include "ChartPixel.h"
#include "ChartShapes.h"
#include "platform/COleDateTime.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Date axes hold values and steps in days, while the time step table and the alignment work in
// seconds; this converts between the two.
constexpr double kSecondsPerDay = 86400.0;

// Drops the font held before creating the new one, because a CFont owns one GDI object at a time.
void MakeFont(CFont& font, const CString& face, int height, int weight)
{
    font.DeleteObject();
    font.CreateFont(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, CLIP_CHARACTER_PRECIS,
                    ANTIALIASED_QUALITY, 0, face);
}

// Builds a second GDI font from the description of the first. Sharing the handle would leave two
// owners that both delete it.
void CopyFont(CFont& to, const CFont& from)
{
    LOGFONT lf;
    from.GetLogFont(&lf);
    to.DeleteObject();
    to.CreateFontIndirect(&lf);
}

// A value that rounds to zero prints as "-0" or "-0.00" when it was a little below it; the minus
// is dropped when every digit of the number (before an exponent) is a zero.
CString WithoutSignOfZero(const CString& text)
{
    const std::string s = text.GetString();
    const size_t minus = s.find('-');
    // Only a minus with nothing but spaces before it is a sign. In "1e-05" the first character
    // that is not a space is the 1, so the text comes back unchanged.
    if (minus == std::string::npos || s.find_first_not_of(' ') != minus)
        return text;
    size_t i = minus + 1;
    bool digit = false;
    for (; i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.' || s[i] == ',');
         ++i)
    {
        if (s[i] != '0' && s[i] != '.' && s[i] != ',')
            return text;
        digit = digit || s[i] == '0';
    }
    // Reached without a digit for texts such as "-inf", which keep their sign.
    if (!digit)
        return text;
    // Right-aligned text keeps its width.
    std::string out = s;
    if (minus > 0)
        out[minus] = ' ';
    else
        out.erase(minus, 1);
    return CString(out.c_str());
}

} // namespace

// Whether format prints exactly one double: text, "%%", and one conversion e, f, g or a
// (either case) with flags, width and precision but no '*'.
bool IsOneDoubleFormat(const char* f)
{
    int conversions = 0;
    for (const char* p = f; *p; ++p)
    {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // The test of *p comes first because strchr also finds the terminating zero, and the loop
        // would then run past the end of the text.
        while (*p && std::strchr("-+ #0'", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.')
        {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        // One l is accepted since printf reads "%lf" as a double. A capital L would ask for a long
        // double and is refused below.
        if (*p == 'l')
            ++p;
        // Also ends the check when the text stops in the middle of a conversion, as in "50%",
        // before the outer loop can step over the terminator.
        if (!*p || !std::strchr("eEfFgGaA", *p))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// printf has undefined behaviour when a conversion does not match its argument, so a format that
// fails the check is replaced by "%g".
CString FormatDoubleSafely(const CString& format, double value)
{
    CString out;
    if (IsOneDoubleFormat(format))
        out.Format(format.GetString(), value);
    else
        out.Format("%g", value);
    return out;
}

namespace
{
// Whether v is a whole multiple of 10^-decimals, within what the sums of ticks leave over.
bool OnDecimalGrid(double v, int decimals)
{
    const double units = v * std::pow(10.0, decimals);
    // The tolerance is 1e-6 of a unit until units passes 1e9, then grows with it. With v = 0.25,
    // one decimal gives 2.5 units and fails, two give 25 and pass.
    return std::fabs(units - std::round(units)) <= 1e-6 * std::max(1.0, std::fabs(units) * 1e-9);
}
} // namespace

// Raises the precision of format where neighbouring ticks would otherwise print alike, and returns
// it unchanged where it suffices. With step 0.25 and first tick 0, lead is 1, but 0.25 is not on
// the grid of one decimal, so two are needed and "%5.1f" becomes "%5.2f".
CString FormatForTicks(const CString& format, double first, double step, double largest)
{
    if (!IsPositiveFinite(step) || !std::isfinite(first) || !std::isfinite(largest) ||
        !IsOneDoubleFormat(format))
        return format;
    // Places after the point the ticks need: those of the step's leading digit when the step and
    // the first tick lie on them, else one more.
    const int lead = -static_cast<int>(std::floor(std::log10(step) + 1e-9)); // 0.1 may be 0.0999...
    // Negative for large steps: a step of 20 gives lead -1, and for the letter f no precision is
    // then too small.
    int decimals = lead + 1;
    if (OnDecimalGrid(step, lead) && OnDecimalGrid(first, lead))
        decimals = lead;

    // The one conversion: flags, width, precision, length, letter.
    const std::string f = format.GetString();
    size_t at = 0;
    // Steps over each "%%" as a pair, so that its second sign is not taken for the start of the
    // conversion.
    while ((at = f.find('%', at)) != std::string::npos && at + 1 < f.size() && f[at + 1] == '%')
        at += 2;
    if (at == std::string::npos)
        return format;
    size_t p = at + 1;
    while (p < f.size() && std::strchr("-+ #0'", f[p]))
        ++p;
    while (p < f.size() && std::isdigit(static_cast<unsigned char>(f[p])))
        ++p;
    const size_t precisionAt = p;
    int precision = -1;
    if (p < f.size() && f[p] == '.')
    {
        ++p;
        // A point without digits means precision 0 in printf, unlike a missing point, which leaves
        // -1 here and the default of 6 below.
        precision = 0;
        while (p < f.size() && std::isdigit(static_cast<unsigned char>(f[p])))
            precision = std::min(precision * 10 + (f[p++] - '0'), 99);
    }
    const size_t lengthAt = p;
    if (p < f.size() && f[p] == 'l')
        ++p;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(f[p])));
    // e and g count digits from the largest tick's first one.
    const int magnitude = largest > 0.0 ? static_cast<int>(std::floor(std::log10(largest))) : 0;
    int needed = 0;
    switch (letter)
    {
    case 'f':
        needed = decimals;
        precision = precision < 0 ? 6 : precision;
        break;
    case 'e':
        // With ticks from 1000000 to 1200000 in steps of 25000, magnitude is 6 and decimals is -3,
        // so three places are needed: "%5.2e" would print 1025000 with too few digits and becomes
        // "%5.3e".
        needed = magnitude + decimals;
        precision = precision < 0 ? 6 : precision;
        break;
    case 'g':
        // For g the precision counts all significant digits, including the one before the point,
        // hence one more than for e. Precision 0 counts as 1 in printf.
        needed = magnitude + decimals + 1;
        precision = precision < 0 ? 6 : std::max(precision, 1);
        break;
    default:
        return format;
    }
    // 17 significant digits are enough to tell any two doubles apart.
    needed = std::min(needed, 17);
    if (needed <= precision)
        return format;
    // Keeps the text, flags and width before the precision and everything from the length letter
    // on, so only the precision changes.
    const std::string out = f.substr(0, precisionAt) + "." + std::to_string(needed) + f.substr(lengthAt);
    return CString(out.c_str());
}

CXGraphAxis::CXGraphAxis()
{
    MakeFont(m_LabelFont, "Arial", 13, 400);
    MakeFont(m_TitleFont, "Arial", 14, 700);
}

// The base part is built fresh, not copied, because CopyFrom picks the few base fields that carry
// over.
CXGraphAxis::CXGraphAxis(const CXGraphAxis& other) : CXGraphObject()
{
    CopyFrom(other);
}

CXGraphAxis& CXGraphAxis::operator=(const CXGraphAxis& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CXGraphAxis::CopyFrom(const CXGraphAxis& o)
{
    // Of the object part only what an axis shows; selection and tracking stay with the original.
    m_bVisible = o.m_bVisible;
    m_ZoomHistory = o.m_ZoomHistory;
    m_bUserRange = o.m_bUserRange;
    m_dScaleFromMin = o.m_dScaleFromMin;
    m_dScaleFromMax = o.m_dScaleFromMax;
    m_dScaledMin = o.m_dScaledMin;
    m_dScaledMax = o.m_dScaledMax;
    m_crColor = o.m_crColor;
    // Both axes then point to the same chart, but the copy is not entered in the chart's list of
    // axes.
    m_pGraph = o.m_pGraph;
    m_ColorRanges = o.m_ColorRanges;
    m_AxisMarkers = o.m_AxisMarkers;
    m_dDefaultMin = o.m_dDefaultMin;
    m_dDefaultMax = o.m_dDefaultMax;
    m_dMin = o.m_dMin;
    m_dMax = o.m_dMax;
    m_dStep = o.m_dStep;
    m_dEndSpace = o.m_dEndSpace;
    m_dMarkerSpace = o.m_dMarkerSpace;
    m_dSpan = o.m_dSpan;
    m_nOriginY = o.m_nOriginY;
    m_nOriginX = o.m_nOriginX;
    m_nLength = o.m_nLength;
    m_rcBounds = o.m_rcBounds;
    CopyFont(m_LabelFont, o.m_LabelFont);
    CopyFont(m_TitleFont, o.m_TitleFont);
    m_nAxisKind = o.m_nAxisKind;
    m_nScaling = o.m_nScaling;
    m_nPlacement = o.m_nPlacement;
    m_bShowCurveMarkers = o.m_bShowCurveMarkers;
    m_bDateTime = o.m_bDateTime;
    m_bShowGrid = o.m_bShowGrid;
    m_bAutoScale = o.m_bAutoScale;
    m_strTitle = o.m_strTitle;
    m_strFormat = o.m_strFormat;
    m_nArrowSize = o.m_nArrowSize;
    m_nCurveMarkerSize = o.m_nCurveMarkerSize;
    m_nTickLength = o.m_nTickLength;
    m_crGridColor = o.m_crGridColor;
    m_nGridStyle = o.m_nGridStyle;
}

CRect CXGraphAxis::PlotRect() const
{
    return m_pGraph ? m_pGraph->GetInnerRect() : CRect();
}

// Compares addresses, and x and y axes are counted separately. A copy that the chart does not hold
// gives -1, even though its m_pGraph is set.
int CXGraphAxis::IndexInGraph() const
{
    if (!m_pGraph)
        return -1;
    const int n = IsY() ? m_pGraph->GetYAxisCount() : m_pGraph->GetXAxisCount();
    for (int i = 0; i < n; ++i)
        if ((IsY() ? m_pGraph->GetYAxis(i) : m_pGraph->GetXAxis(i)) == this)
            return i;
    return -1;
}

// ---- range and step ----

bool CXGraphAxis::WidenEqualLimits(double& min, double& max) const
{
    // A reversed range is refused with both limits untouched. Equal limits are opened, so that
    // later divisions by the span work: 5 to 5 becomes 4 to 6 on a linear axis, 10 to 10 becomes 1
    // to 100 on a logarithmic one.
    if (min > max)
        return false;
    if (m_nScaling == linear)
    {
        if (min == max)
        {
            min -= 1.0;
            max += 1.0;
        }
        return true;
    }
    if (min == max)
    {
        min *= 0.1;
        max *= 10.0;
    }
    // Logarithms need positive limits. The two floors lie a decade apart, so the range keeps a
    // positive width even when both limits were zero or negative.
    if (min < 1e-16)
        min = 1e-16;
    if (max < 1e-15)
        max = 1e-15;
    return true;
}

// Common path of SetRange and SetCurrentRange. With setDefault the limits also become the ones
// ResetRange goes back to; without it a zoom in progress and the defaults stay.
BOOL CXGraphAxis::ApplyRange(double min, double max, double step, bool setDefault)
{
    if (!WidenEqualLimits(min, max))
        return FALSE;
    if (m_nScaling != linear)
        m_dStep = 0.0;
    // Large numbers switch the axis to exponent notation. Going back to a smaller range does not
    // restore the earlier format.
    if (!m_bDateTime && (std::fabs(min) > 1e6 || std::fabs(max) > 1e6))
        m_strFormat = "%5.2e";
    if (setDefault)
    {
        // The owner's new range takes the axis back from a zoom.
        EndZoom();
        m_dDefaultMin = min;
        m_dDefaultMax = max;
    }
    // The limits are stored before CalcStep runs, because it reads them for the span and for the
    // labels it measures.
    m_dMin = min;
    m_dMax = max;
    if (m_nScaling == linear)
    {
        // A step of 0 asks for one to be computed. A logarithmic axis skips this and keeps the 0
        // set above.
        if (step == 0.0)
            CalcStep(); // a tenth of the span while the chart has no window
        else
            m_dStep = step;
    }
    return TRUE;
}

BOOL CXGraphAxis::SetRange(double min, double max)
{
    return ApplyRange(min, max, 0.0, true);
}

BOOL CXGraphAxis::SetCurrentRange(double min, double max, double step)
{
    return ApplyRange(min, max, step, false);
}

// While m_bUserRange is set, new data must not move what the user is looking at, so only the
// defaults change and ResetRange shows them later.
BOOL CXGraphAxis::FitRange(double min, double max)
{
    if (!m_bUserRange)
        return SetRange(min, max);
    if (!WidenEqualLimits(min, max))
        return FALSE;
    m_dDefaultMin = min;
    m_dDefaultMax = max;
    return TRUE;
}

// The step is a plain tenth of the span, not a rounded one; on a linear axis AutoScale replaces it
// when it finds a usable step.
void CXGraphAxis::ResetRange()
{
    EndZoom();
    m_dMin = m_dDefaultMin;
    m_dMax = m_dDefaultMax;
    m_dStep = (m_dDefaultMax - m_dDefaultMin) / 10.0;
}

void CXGraphAxis::EndZoom()
{
    m_bUserRange = false;
    if (m_ZoomHistory.empty())
        return;
    // The first entry holds the autoScale setting to go back to; later entries are dropped unread,
    // however many zooms were made.
    m_bAutoScale = m_ZoomHistory.front().autoScale;
    m_ZoomHistory.clear();
}

void CXGraphAxis::GetRange(double* min, double* max, double* step) const
{
    *min = m_dMin;
    *max = m_dMax;
    *step = m_dStep;
}

// Chooses the step so that each tick gets the room of one label: a span of 100 over 500 free
// pixels with labels of 50 pixels gives 10. The result is not rounded to a nice number.
void CXGraphAxis::CalcStep()
{
    std::unique_ptr<CDCEx> dc = m_pGraph ? m_pGraph->CreateScreenDC() : nullptr;
    const double span = m_dMax - m_dMin;
    if (!dc)
    {
        m_dStep = span / 10.0;
        return;
    }
    const CRect P = PlotRect();
    int free = 0;
    double label = 0;
    if (IsY())
    {
        free = P.bottom - ChartPixel(P.top + m_dEndSpace + m_dMarkerSpace);
        label = GetMaxLabelHeight(dc.get());
    }
    else
    {
        free = ChartPixel(P.right - m_dEndSpace - m_dMarkerSpace) - P.left;
        label = GetMaxLabelWidth(dc.get());
    }
    // Guards the division below when the end and marker space use up the whole plot.
    if (free == 0)
        free = 1;
    m_dStep = span / free * label;
}

// A count outside 0 to 3 falls back to two decimals.
void CXGraphAxis::SetDecimals(int decimals)
{
    static const char* const formats[] = {"%5.0f", "%5.1f", "%5.2f", "%5.3f"};
    m_strFormat = (decimals >= 0 && decimals <= 3) ? formats[decimals] : "%5.2f";
}

// Rounds the span divided by n up to 1, 2, 5 or 10 times a power of ten. For 0 to 100 and n = 7
// the raw step 14.3 is reduced to 1.43 with e = 1, taken up to 2, and gives 20. The result is left
// untouched when no step can be found, so the caller must set it beforehand.
void CXGraphAxis::GetNiceStep(double* step, int n, double min, double max)
{
    double s = (max - min) / n;
    // A span of 0, a negative one or one that is not finite has no nice step: keep the old.
    if (!IsPositiveFinite(s))
        return;
    int e = 0;
    if (s >= 1.0)
    {
        while (s >= 1.0)
        {
            s *= 0.1;
            ++e;
        }
        // The loop stops one decade too far, below 1, so one factor of ten is given back.
        s *= 10.0;
        --e;
    }
    else
    {
        while (s < 1.0)
        {
            s *= 10.0;
            --e;
        }
    }
    const double nice = s <= 1.0 ? 1.0 : s <= 2.0 ? 2.0 : s <= 5.0 ? 5.0 : 10.0;
    *step = std::trunc(nice) * std::pow(10.0, e);
    // For extremely small spans the power of ten can underflow to 0, which would be useless as a
    // step.
    if (*step == 0.0)
        *step = 0.1;
}

namespace
{
// The remainder of v by step with the sign of v. fmod finds it in one operation however far v
// lies from 0, but a decimal step such as 0.1 has no exact binary value: a v on one of its
// multiples leaves a remainder of almost 0 or almost the step, which counts as 0.
double RemainderOfStep(double v, double step)
{
    const double r = std::fmod(v, step);
    // The first part allows for error in the step, the second for the rounding of v itself, which
    // grows with its size.
    const double tolerance = step * 1e-9 + std::fabs(v) * 16 * DBL_EPSILON;
    if (std::fabs(r) <= tolerance || step - std::fabs(r) <= tolerance)
        return 0.0;
    return r;
}
} // namespace

// Moves the limits outwards onto multiples of the step; a limit already on one stays. With step 5
// a minimum of -3 becomes -5: the remainder of -8 is -3, and -3 - (-3 + 5) is -5. A maximum of 7
// becomes 10: the remainder of 12 is 2, and 7 - (2 - 5) is 10.
void CXGraphAxis::AlignRangeToStep(double* min, double* max, double step)
{
    if (!IsPositiveFinite(step))
        return;
    // A limit that is not finite stays.
    if (std::isfinite(*min))
    {
        const double r = RemainderOfStep(*min - step, step);
        if (r != 0.0)
            *min = *min - (r + step);
    }
    if (std::isfinite(*max))
    {
        const double r = RemainderOfStep(*max + step, step);
        if (r != 0.0)
            *max = *max - (r - step);
    }
}

// Takes the first table entry, in seconds, not below the span divided by n, and returns it in
// days. One day over 10 ticks is 8640 seconds, so 14400 is chosen. A raw step beyond the last
// entry is used unrounded, and n <= 0 gives 0, which AutoScale treats as no step.
void CXGraphAxis::GetTimeStep(double* step, int n, double min, double max)
{
    static const double table[] = {
        0,       1,        2,        5,        10,        15,        20,        30,         60,
        120,     300,      600,      900,      1800,      3600,      7200,      14400,      28800,
        36000,   43200,    86400,    172800,   345600,    604800,    1209600,   2419200,    4838400,
        7257600, 15724800, 31449600, 62899200, 157248000, 314496000, 628992000, 1572480000,
    };
    const double seconds = COleDateTime(max).GetTotalSeconds() - COleDateTime(min).GetTotalSeconds();
    double raw = n <= 0 ? 0.0 : seconds / n;
    if (raw > 0.0)
        for (size_t i = 1; i < std::size(table); ++i)
            if (table[i - 1] < raw && raw <= table[i])
            {
                raw = table[i];
                break;
            }
    *step = raw / kSecondsPerDay;
}

void CXGraphAxis::AlignTimeRangeToStep(double* min, double* max, double step)
{
    const double seconds = step * kSecondsPerDay;
    // The upper bound keeps the cast to a 64-bit integer defined.
    if (!IsPositiveFinite(seconds) || seconds > 1e15)
        return;
    const int64_t s = static_cast<int64_t>(seconds);
    // Steps below one second leave the range as it is; a zero here would also be a division by
    // zero in the remainders below.
    if (s <= 0)
        return;
    int64_t t = 0;
    // Works on multiples of the step in Unix seconds. With a step of 3600, a minimum at 5000 goes
    // to 3600 and a maximum at 5000 to 7200.
    if (COleDateTime(*min).GetAsUnixSeconds(&t) && (t - s) % s != 0)
        *min = COleDateTime::FromUnixSeconds((t / s) * s).m_dt;
    if (COleDateTime(*max).GetAsUnixSeconds(&t) && (t - s) % s != 0)
        *max = COleDateTime::FromUnixSeconds((t / s + 1) * s).m_dt;
}

// Rounds the current range for drawing. The logarithmic branch goes to whole decades, so 35 to 350
// becomes 10 to 1000, and leaves the step alone. The linear branch finds a step from the number of
// labels that fit and then aligns both limits to it.
void CXGraphAxis::AutoScale(CDCEx* dc)
{
    if (m_nScaling == logarithmic)
    {
        double lo = m_dMin;
        double hi = m_dMax;
        if (!IsPositiveFinite(lo) || !IsPositiveFinite(hi))
            return;
        // Down to the multiple of the limit's decade below it, up to the one above it.
        auto snap = [](double v, bool down)
        {
            for (double d = 1e-16; d < v; d *= 10.0)
                for (int k = 1; k < 10; ++k)
                    if (k * d >= v)
                        return down ? k * d - d : k * d;
            return v;
        };
        lo = snap(lo, true);
        hi = snap(hi, false);
        if (lo > 0.0)
            m_dMin = std::pow(10.0, std::floor(std::log10(lo)));
        m_dMax = std::pow(10.0, std::ceil(std::log10(hi)));
        return;
    }
    // A range set since the last paint is the one to round; otherwise the one that was set then.
    if (m_dMin != m_dScaledMin || m_dMax != m_dScaledMax)
    {
        m_dScaleFromMin = m_dMin;
        m_dScaleFromMax = m_dMax;
    }
    // Starting again from the limits as they were set keeps repeated paints from rounding an
    // already rounded range and widening it further as the window or the labels change.
    m_dMin = m_dScaleFromMin;
    m_dMax = m_dScaleFromMax;
    const CRect P = PlotRect();
    double n = 0;
    m_dMarkerSpace = 0;
    if (IsY())
    {
        m_dEndSpace = 2.0 * m_nArrowSize;
        m_dMarkerSpace = DrawCurveMarkers(dc, FALSE);
        // The number of labels that fit in the plot height left after the end space and the space
        // for curve markers, so both must be set before this.
        n = (P.bottom - ChartPixel(P.top + m_dEndSpace + m_dMarkerSpace)) /
            static_cast<double>(GetMaxLabelHeight(dc));
    }
    else
    {
        m_dEndSpace = 4.0 * m_nArrowSize;
        m_dMarkerSpace = DrawCurveMarkers(dc, FALSE);
        n = (ChartPixel(P.right - m_dEndSpace - m_dMarkerSpace) - P.left) /
            static_cast<double>(GetMaxLabelWidth(dc));
    }
    int ticks = ChartPixel(n);
    if (ticks < 2)
        ticks = 2;
    double step = 0.0;
    if (!m_bDateTime)
    {
        GetNiceStep(&step, ticks, m_dMin, m_dMax);
        // The step is still 0 when the span is unusable; the old step and limits are then kept.
        if (step > 0.0)
        {
            m_dStep = step;
            AlignRangeToStep(&m_dMin, &m_dMax, step);
        }
    }
    else
    {
        GetTimeStep(&step, ticks, m_dMin, m_dMax);
        if (step > 0.0)
        {
            m_dStep = step;
            AlignTimeRangeToStep(&m_dMin, &m_dMax, step);
        }
    }
    // Remembered so that the next call can tell its own result from a range set in between. The
    // exact comparison works because the values are plain copies.
    m_dScaledMin = m_dMin;
    m_dScaledMax = m_dMax;
}

// On a number axis both limits are divided by the factor, so the range scales about 0: 100 to 200
// with factor 2 becomes 50 to 100. On a date axis each end moves inwards by span / factor: 8 hours
// with factor 4 loses 2 hours at each end, and the step stays as it was.
void CXGraphAxis::ScaleRange(double factor)
{
    if (!m_bDateTime)
    {
        SetCurrentRange(m_dMin / factor, m_dMax / factor, 0.0);
        return;
    }
    const double shift =
        (COleDateTime(m_dMax).GetTotalSeconds() - COleDateTime(m_dMin).GetTotalSeconds()) / factor;
    if (!std::isfinite(shift))
        return;
    const double s = std::trunc(shift) / kSecondsPerDay;
    m_dMin += s;
    m_dMax -= s;
}

// Rounds halves away from zero: 1.25 to one decimal becomes 125, then 130, then 13, and gives 1.3;
// -1.25 gives -1.3.
double CXGraphAxis::RoundToDecimals(double value, int decimals)
{
    double t = value * std::pow(10.0, decimals + 1);
    t += value >= 0 ? 5.0 : -5.0;
    t /= 10.0;
    return std::trunc(t) / std::pow(10.0, decimals);
}

void CXGraphAxis::FormatSeconds(CString* out, double v) const
{
    // Beyond this size, or for a value that is not finite, the casts to integer below could be
    // undefined.
    if (!std::isfinite(v) || std::fabs(v) > 1e15)
    {
        out->Format("%.3f", v);
        return;
    }
    if (!m_bWholeSeconds)
    {
        // Above one hour the value prints as hours, minutes and seconds with the fraction cut off,
        // so 3725.9 gives "1:02:05". Exactly 3600 still prints as "3600.000".
        if (v > 3600)
        {
            const long long h = static_cast<long long>(v / 3600);
            const long long m = static_cast<long long>((v - h * 3600) / 60);
            const long long s = static_cast<long long>(v - h * 3600 - m * 60);
            out->Format("%lld:%.2lld:%.2lld", h, m, s);
        }
        else
            out->Format("%.3f", v);
        return;
    }
    // The 0.1 lets a value slightly under a whole second reach it before the cut: 4.95 prints as
    // 5, while 4.5 prints as 4.
    out->Format("%lld", static_cast<long long>(v > 0 ? v + 0.1 : v));
}

// ---- conversions ----

void CXGraphAxis::ValueToPoint(CPoint* out, const double value[2])
{
    const CRect P = PlotRect();
    // Each axis uses its own element of the pair and fills only its own coordinate; the other one
    // is returned as 0.
    const double v = IsY() ? value[1] : value[0];
    // Pixels from the minimum end. A range without a positive finite span puts every value at
    // that end, so nothing lands outside the plot.
    double offset = 0.0;
    if (m_nScaling == linear)
    {
        m_dSpan = m_dMax - m_dMin;
        const double perValue = m_nLength / m_dSpan;
        // perValue is checked as well because a tiny positive span can make the division overflow.
        // With 0 to 100 on 500 pixels, the value 20 gives an offset of 100.
        if (IsPositiveFinite(m_dSpan) && std::isfinite(perValue))
            offset = (v - m_dMin) * perValue;
    }
    else
    {
        // Equal ratios take equal lengths: from 1 to 1000 on 300 pixels, 10 lies 100 pixels from
        // the minimum end.
        const double decades = std::log10(m_dMax) - std::log10(m_dMin);
        if (IsPositiveFinite(decades))
            offset = m_nLength * ((std::log10(v) - std::log10(m_dMin)) / decades);
    }
    out->x = 0;
    out->y = 0;
    // Screen y grows downwards, so the offset is taken off the bottom edge.
    if (IsY())
        out->y = ChartPixel(P.bottom - offset, P.bottom);
    else
        out->x = ChartPixel(P.left + offset, P.left);
}

// Inverse of ValueToPoint, with the minimum as the answer when the range or the length allows no
// conversion. Pixels outside the plot give values outside the range.
double CXGraphAxis::PixelToValue(int pixel)
{
    const CRect P = PlotRect();
    const double d = IsY() ? static_cast<double>(P.bottom) - pixel : static_cast<double>(pixel) - P.left;
    if (m_nScaling == linear)
    {
        m_dSpan = m_dMax - m_dMin;
        const double perValue = m_nLength / m_dSpan;
        // perValue must be above 0 here, not merely finite, since the pixel distance is divided by
        // it; an axis of length 0 would fail otherwise.
        if (!IsPositiveFinite(m_dSpan) || !IsPositiveFinite(perValue))
            return m_dMin;
        return d / perValue + m_dMin;
    }
    const double decades = std::log10(m_dMax) - std::log10(m_dMin);
    if (!IsPositiveFinite(decades) || m_nLength == 0)
        return m_dMin;
    return std::pow(10.0, std::log10(m_dMin) + (d / m_nLength) * decades);
}

// Expects the x values of the curve in ascending order. The index is 0 when there is no such curve
// or it has no points.
void CXGraphAxis::FindPointIndex(int* index, double value, int curveIndex)
{
    *index = 0;
    CXGraphDataSerie* curve = (m_pGraph && curveIndex >= 0 && curveIndex < m_pGraph->GetCurveCount())
                                  ? m_pGraph->GetCurve(curveIndex)
                                  : nullptr;
    if (!curve)
        return;
    const int count = curve->GetCount();
    if (count <= 0)
        return;
    // The walk starts where even spacing would put the value; without two distinct points
    // it starts at the first.
    int i = 0;
    if (count >= 2)
    {
        const double spacing = std::fabs(curve->GetX(1) - curve->GetX(0));
        if (IsPositiveFinite(spacing))
        {
            const double guess = (value - curve->GetX(0)) / spacing;
            // NaN has to be sorted out first, because clamp would let it through and the cast to
            // int would be undefined.
            if (!std::isnan(guess))
                i = static_cast<int>(std::clamp(guess, 0.0, static_cast<double>(count - 1)));
        }
    }
    // The walk down stops at the last point not right of the value, or at the first point; the
    // walk up stops at the first point right of the value.
    if (value < curve->GetX(i))
    {
        while (i > 0 && value < curve->GetX(i))
            --i;
    }
    else
    {
        while (i < count && curve->GetX(i) <= value)
            ++i;
    }
    // Right of the last point there is no point after it: the last one is nearest.
    *index = std::min(i, count - 1);
}

// ---- layout ----

CString CXGraphAxis::FormatLabel(double v, bool printfOnly) const
{
    // printfOnly makes a date axis print the bare number as well.
    if (m_bDateTime && !printfOnly)
        return COleDateTime(v).Format(m_strFormat);
    return WithoutSignOfZero(FormatDoubleSafely(m_strFormat, v));
}

CString CXGraphAxis::TickLabel(double v) const
{
    // A y axis always prints numbers.
    if (m_bDateTime && !IsY())
        return COleDateTime(v).Format(m_strFormat);
    // FormatForTicks needs the largest magnitude to count digits for e and g. With m_dStep at 0,
    // as ApplyRange leaves it on a logarithmic axis, the format passes through unchanged.
    const double largest = std::max(std::fabs(m_dMin), std::fabs(m_dMax));
    return WithoutSignOfZero(FormatDoubleSafely(FormatForTicks(m_strFormat, m_dMin, m_dStep, largest), v));
}

// When dc is not scaling, the text is measured in the font already selected there, so the caller
// must have selected the label font.
CSize CXGraphAxis::LabelExtent(CDCEx* dc, const CString& text)
{
    CSize size;
    if (dc->m_bScale)
    {
        // Extents are screen pixels; the scaled font selected for drawing would give more.
        CFontSelector unscaled(&m_LabelFont, dc, false);
        GetTextExtentMultiline(&size, dc, text);
    }
    else
        GetTextExtentMultiline(&size, dc, text);
    return size;
}

// Width one tick needs: the text plus 40 percent as a gap, plus the tick length, so a text of 50
// pixels and ticks of 5 give 75. Only the labels of the two limits are measured, with the step
// held at the time of the call.
int CXGraphAxis::GetMaxLabelWidth(CDCEx* dc)
{
    CFontSelector font(&m_LabelFont, dc, false);
    CSize a;
    CSize b;
    GetTextExtentMultiline(&a, dc, TickLabel(m_dMin));
    GetTextExtentMultiline(&b, dc, TickLabel(m_dMax));
    const int wa = static_cast<int>(a.cx * 1.4) + m_nTickLength;
    const int wb = static_cast<int>(b.cx * 1.4) + m_nTickLength;
    return std::max(wa, wb);
}

int CXGraphAxis::GetMaxLabelHeight(CDCEx* dc)
{
    CFontSelector font(&m_LabelFont, dc, false);
    CSize size;
    // One label stands for the rest in height. A y axis prints numbers even when it holds dates,
    // so the number format is asked for there.
    GetTextExtentMultiline(&size, dc, FormatLabel(m_dDefaultMin, IsY()));
    return size.cy + m_nTickLength;
}

CSize CXGraphAxis::GetTitleSize(CDCEx* dc)
{
    CFontSelector font(&m_TitleFont, dc, false);
    CSize size;
    GetTextExtentMultiline(&size, dc, m_strTitle);
    return size;
}

// ---- markers, colour ranges, fonts ----

void CXGraphAxis::SetAxisMarker(int index, double value, COLORREF colour, int width)
{
    AxisMarker marker;
    marker.value = value;
    marker.color = colour;
    marker.flag = 1;
    marker.showValue = 1;
    marker.penWidth = width;
    marker.penStyle = PS_DASH;
    // The marker takes a copy of the label font as it is now; a later SetLabelFont does not reach
    // it.
    m_LabelFont.GetLogFont(&marker.font);
    if (!IsY())
    {
        // Up the x axis's marker line, bottom to top.
        marker.font.lfEscapement = 900;
        // GDI gives both angles in tenths of a degree, and in the default graphics mode they have
        // to be equal.
        marker.font.lfOrientation = 900;
        marker.font.lfClipPrecision = CLIP_LH_ANGLES;
    }
    const int count = static_cast<int>(m_AxisMarkers.size());
    if (index == count)
        m_AxisMarkers.push_back(marker);
    else if (index >= 0 && index < count)
        m_AxisMarkers[index] = marker;
    if (m_pGraph)
        m_pGraph->InvalidateChart(true);
}

// Markers behind the deleted one move down by one index. No redraw is requested here.
void CXGraphAxis::DeleteAxisMarker(UINT index)
{
    if (index < m_AxisMarkers.size())
        m_AxisMarkers.erase(m_AxisMarkers.begin() + index);
}

// The pointer leads into the vector, so it holds only until markers are added or deleted.
const AxisMarker* CXGraphAxis::GetAxisMarker(UINT index) const
{
    return index < m_AxisMarkers.size() ? &m_AxisMarkers[index] : nullptr;
}

// The index follows the same rule as in SetAxisMarker: the count appends, a smaller index
// replaces, others change nothing.
void CXGraphAxis::SetColorRange(int index, double from, double to, COLORREF color1, COLORREF color2,
                                const CString& label, int style)
{
    ColorRange range;
    range.from = from;
    range.to = to;
    range.color1 = color1;
    range.color2 = color2;
    range.style = style;
    // A longer label is cut to fit the array. The last byte is not written here and has to be zero
    // already.
    std::strncpy(range.label, label.GetString(), sizeof(range.label) - 1);
    const int count = static_cast<int>(m_ColorRanges.size());
    if (index == count)
        m_ColorRanges.push_back(range);
    else if (index >= 0 && index < count)
        m_ColorRanges[index] = range;
    if (m_pGraph)
        m_pGraph->InvalidateChart(true);
}

void CXGraphAxis::DeleteColorRange(UINT index)
{
    if (index < m_ColorRanges.size())
        m_ColorRanges.erase(m_ColorRanges.begin() + index);
}

void CXGraphAxis::SetLabelFont(const CString& face, int height, int weight)
{
    // The label size decides how many ticks fit, but the step is not recomputed here; the next
    // CalcStep or AutoScale measures the new font.
    MakeFont(m_LabelFont, face, height, weight);
}

void CXGraphAxis::SetLabelFont(const LOGFONT* lf)
{
    m_LabelFont.DeleteObject();
    m_LabelFont.CreateFontIndirect(lf);
}

void CXGraphAxis::SetTitleFont(const CString& face, int height, int weight)
{
    MakeFont(m_TitleFont, face, height, weight);
}

void CXGraphAxis::SetTitleFont(const LOGFONT* lf)
{
    m_TitleFont.DeleteObject();
    m_TitleFont.CreateFontIndirect(lf);
}
