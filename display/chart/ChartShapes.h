#pragma once
// The chart's small drawing helpers: the eight marker shapes, multi-line text measurement,
// colour boxes, and the 2-D vector arithmetic of the hit tests.

#include "CDCEx.h"
#include "IXGraph.h"

// Marker shapes, each inside (x, y) .. (x + size, y + size); flag is unused.
void MarkerSquare(int x, int y, int size, COLORREF colour, int flag, CDCEx* dc);
void MarkerCircle(int x, int y, int size, COLORREF colour, int flag, CDCEx* dc);
void MarkerCross(int x, int y, int size, COLORREF colour, int flag, CDCEx* dc);
void MarkerDiamond(int x, int y, int size, COLORREF colour, int flag, CDCEx* dc);
void MarkerTriangleLeft(int x, int y, int size, COLORREF colour, int flag, CDCEx* dc);
void MarkerTriangleUp(int x, int y, int size, COLORREF colour, int flag, CDCEx* dc);
void MarkerTriangleRight(int x, int y, int size, COLORREF colour, int flag, CDCEx* dc);
void MarkerTriangleDown(int x, int y, int size, COLORREF colour, int flag, CDCEx* dc);

// The chart's marker table, in symbol order.
constexpr int kMarkerShapeCount = 8;
extern const MarkerFunc kMarkerShapes[kMarkerShapeCount];

// A text with a line feed is measured as a centred block, any other as one line, in the font
// selected into dc (unscaled).
void GetTextExtentMultiline(CSize* out, CDCEx* dc, const CString& text);

// Black on light colours, white on dark ones.
COLORREF ContrastColor(COLORREF colour);

struct ColorBox
{
    CRect rect;
    COLORREF fill = 0;
    COLORREF frame = 0;
    int style = 6; // 6 fills the box, any other only frames it
};
void DrawColorBox(CDCEx* dc, const ColorBox& box);

// The rectangle mixed with colour at the given opacity (0 to 255).
void FillSemiTransparent(CDCEx* dc, const CRect& r, COLORREF colour, int alpha);

struct CVector2D
{
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const CVector2D&, const CVector2D&) = default;
};

struct CMatrix2D
{
    double a11 = 1.0, a12 = 0.0;
    double a21 = 0.0, a22 = 1.0;
};

CVector2D VecSub(CVector2D a, CVector2D b);
CVector2D VecAdd(CVector2D a, CVector2D b);
CVector2D VecScale(CVector2D v, double f);
double VecLength(CVector2D v);
double VecDot(CVector2D a, CVector2D b);
CMatrix2D MatMul(const CMatrix2D& a, const CMatrix2D& b);
// A vector of length 1; the zero vector stays zero.
CVector2D VecNormalize(CVector2D v);
// Cosine of the angle between two vectors; 0 when one of them is zero.
double VecCosAngle(CVector2D a, CVector2D b);
CVector2D VecPerpendicular(CVector2D v);
bool VecArePerpendicular(CVector2D a, CVector2D b);
// The line through a and b as normal . p = c; false for two equal points.
bool LineThroughPoints(CVector2D a, CVector2D b, CVector2D* normal, double* c);
// Distance of p from the infinite line through a and b (from a itself when a equals b).
double DistanceToLine(CPoint a, CPoint b, CPoint p);
