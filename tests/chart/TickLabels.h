#pragma once
// The tick labels an axis draws, read from a text recorder, each with the tick it stands at: the
// tick whose pixel is nearest the label's middle (across a y axis, along an x axis).

#include "TextRecorder.h"
#include "display/chart/CDCEx.h"
#include "display/chart/CXGraphAxis.h"

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

struct CShownTickLabel
{
    std::string text;
    double value = 0.0; // what the label names
    double tick = 0.0;  // the value of the tick it stands at
    int index = 0;      // that tick's number from the axis's minimum
};

inline std::ostream& operator<<(std::ostream& out, const CShownTickLabel& l)
{
    return out << '"' << l.text << "\" at the tick " << l.tick;
}

// The number a label names; false for a text that is not one number (a title, a unit).
inline bool LabelNumber(const QString& text, double* value)
{
    const std::string s = text.trimmed().toStdString();
    if (s.empty())
        return false;
    char* end = nullptr;
    *value = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(*value);
}

// Draws the axis as it stands (its layout from the chart's last paint) into a recorder and answers
// the labels it wrote beside its ticks. Curve markers and the title stand elsewhere.
inline std::vector<CShownTickLabel> ShownTickLabels(CXGraphAxis& axis, int width, int height)
{
    CTextRecorder recorder(width, height);
    {
        CDCEx dc;
        dc.AttachPainter(recorder.Painter());
        axis.Draw(&dc);
        dc.AttachPainter(nullptr);
    }
    const bool y = axis.m_nAxisKind == CXGraphAxis::yAxis;
    std::vector<CShownTickLabel> shown;
    for (const CTextRecorder::Text& t : recorder.Texts())
    {
        double value = 0.0;
        if (!LabelNumber(t.text, &value))
            continue;
        if (y && (axis.m_nPlacement == 0 ? t.box.right() > axis.m_nOriginX - axis.m_nTickLength + 1
                                         : t.box.left() < axis.m_nOriginX + axis.m_nTickLength - 1))
            continue;
        if (!y && t.box.top() < axis.m_nOriginY + axis.m_nTickLength - 1)
            continue;
        const double middle = y ? t.CentreY() : t.CentreX();
        CShownTickLabel best;
        double nearest = 1e300;
        double v = axis.m_dMin;
        for (int k = 0; k < 10000 && v <= axis.m_dMax + axis.m_dStep / 2; ++k, v += axis.m_dStep)
        {
            const double pair[2] = {v, v};
            CPoint p;
            axis.ValueToPoint(&p, pair);
            const double d = std::fabs((y ? p.y : p.x) - middle);
            if (d < nearest)
            {
                nearest = d;
                best = {t.text.trimmed().toStdString(), value, v, k};
            }
        }
        shown.push_back(best);
    }
    return shown;
}
