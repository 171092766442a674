#pragma once
// The format of a measurement's rows, captured at its first sample so that the rows follow the
// settings of the start, also when they are saved by hand later. The frame's storage holds it.

#include "platform/CString.h"

class CDocumentationSettings;
class ICurveSource;
struct MeasureAdjustStruct;

// Indexes of m_strUnitText.
enum
{
    UNIT_TEXT_TORQUE = 0,
    UNIT_TEXT_ANGLE = 1,
    UNIT_TEXT_SPEED = 2,
    UNIT_TEXT_POWER = 3
};

struct StorageFormatRecord
{
    int m_iSampleKind = 0;  // MEASURAND_ANGLE: torque + angle; MEASURAND_SPEED: torque + speed + power
    int m_iDecimalMode = 0; // 0 decimal comma, 1000 decimal point
    CString m_strEndOfLine;
    CString m_strColumnSeparator;
    CString m_strUnitText[4];  // " " + unit; angle and speed both carry the second row's unit
    int m_iAxisSource[4] = {}; // X, Y1, Y2, Y3; 0 for an axis that is not shown
    bool m_bFirstSampleTaken = false;
};

// Takes the format at the first sample of a measurement and marks it taken.
void CaptureStorageFormat(StorageFormatRecord& format, int sampleKind, const CDocumentationSettings& docu,
                          const MeasureAdjustStruct& settings, int languageOffset);

// The curve whose points give the rows: Y1's, else Y2's, else, with X time, Y3's; -1 when no Y
// axis has a source.
int GetRowCurve(const StorageFormatRecord& format);
// The rows of a finished measurement: the points of the row curve, less a dropped last row.
int CountStorageRows(const StorageFormatRecord& format, const ICurveSource& curves, bool dropLastRow);
