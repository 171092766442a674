/*
 * Freezes the settings that shape a measurement's rows into a plain record, then answers from it
 * which curve supplies the rows and how many there are. A record that was never captured has 0 for
 * each axis source, so it yields no curve and no rows.
 */
#include "StorageFormatRecord.h"

#include "ICurveSource.h"
#include "pages/settings/records/CDocumentationSettings.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CStringTable.h"

#include <algorithm>

namespace
{
CString UnitTextOfRow(const MeasurandRow& row, int languageOffset)
{
    const int id = CMeasureAdjustSettings::GetUnitTextId(static_cast<int>(row.iUnitIndex),
                                                         static_cast<int>(row.iMeasurandId));
    return " " + LangText(id, languageOffset);
}

constexpr int FORMAT_AXIS_SOURCE_TIME = 1;
} // namespace

void CaptureStorageFormat(StorageFormatRecord& format, int sampleKind, const CDocumentationSettings& docu,
                          const MeasureAdjustStruct& settings, int languageOffset)
{
    format.m_iSampleKind = sampleKind;
    format.m_iDecimalMode = docu.GetDecimalSeparatorLanguageBase();
    format.m_strEndOfLine = docu.GetEndOfLine();
    format.m_strColumnSeparator = docu.GetColumnSeparator();
    format.m_strUnitText[UNIT_TEXT_TORQUE] = UnitTextOfRow(settings.sRows[ROW_TORQUE], languageOffset);
    // Both slots are filled whatever the sample kind, so either index gives a valid unit.
    format.m_strUnitText[UNIT_TEXT_ANGLE] = format.m_strUnitText[UNIT_TEXT_SPEED] =
        UnitTextOfRow(settings.sRows[ROW_SECOND], languageOffset);
    format.m_strUnitText[UNIT_TEXT_POWER] = UnitTextOfRow(settings.sRows[ROW_POWER], languageOffset);
    // A hidden axis stores 0 even when a source is still selected, so GetRowCurve needs no
    // visibility test.
    for (int axis = AXIS_X; axis <= AXIS_Y3; ++axis)
        format.m_iAxisSource[axis] =
            settings.sAxes[axis].bShown ? static_cast<int>(settings.sAxes[axis].iSource) : 0;
    // Nothing here tests this flag: a second call overwrites the record, so keeping the first
    // capture is up to the caller.
    format.m_bFirstSampleTaken = true;
}

int GetRowCurve(const StorageFormatRecord& format)
{
    const int* source = format.m_iAxisSource;
    // The result is a curve index, not an axis index: with Y1 hidden and Y2 shown it is 1.
    if (source[AXIS_Y1] != 0)
        return 0;
    if (source[AXIS_Y2] != 0)
        return 1;
    // With X a measured variable Y3 carries no column.
    if (source[AXIS_X] == FORMAT_AXIS_SOURCE_TIME && source[AXIS_Y3] != 0)
        return 2;
    return -1;
}

int CountStorageRows(const StorageFormatRecord& format, const ICurveSource& curves, bool dropLastRow)
{
    // The recorded points decide, whatever stop condition ended the run: a configured count may
    // neither cut a longer run nor pad a shorter one with invented rows.
    const int curve = GetRowCurve(format);
    // Keeps -1 from reaching GetPointCount as an index.
    if (curve < 0)
        return 0;
    const int rows = curves.GetPointCount(curve) - (dropLastRow ? 1 : 0);
    // An empty curve with a dropped row gives 0 - 1 = -1, raised to 0 here.
    return std::max(rows, 0);
}
