// The header block, column line, IO/NIO header lines and end lines of the storage files.

#include "CDocumentationStorage.h"

#include "app/CDateTimeText.h"
#include "app/FrameTexts.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CClock.h"
#include "platform/CStringTable.h"
#include "protocol/CVarnholt_Send.h"
#include "protocol/SensorInfoRecord.h"

#include <cmath>

namespace
{
using S = CMeasureAdjustSettings;

// Takes its argument by value, so the trim works on a copy and the caller's text stays as it was.
CString Trimmed(CString text)
{
    text.Trim();
    return text;
}

// The day of a decoded calibration date (month 1..12, four-digit year).
CString CalibDateText(const std::tm& date, int languageOffset)
{
    // The month and year go in unchanged because the decoded date holds them as calendar numbers.
    // DateOf must add 1 and 1900 first, since it starts from the C library's own fields.
    return Trimmed(FormatDateText(date.tm_mday, date.tm_mon, date.tm_year, languageOffset));
}

// "Torque (N·m) " and its siblings: the name of an axis source's measured variable and the unit of
// its settings row; empty for an axis that carries time or nothing.
CString ColumnText(const MeasureAdjustStruct& r, DWORD source, int languageOffset)
{
    int measurand = 0;
    // Torque's row is the preset, so case 2 sets the measurand alone. Angle and speed share
    // ROW_SECOND.
    int row = ROW_TORQUE;
    switch (source)
    {
    case 2:
        measurand = MEASURAND_TORQUE;
        break;
    case 3:
        measurand = MEASURAND_ANGLE;
        row = ROW_SECOND;
        break;
    case 4:
        measurand = MEASURAND_SPEED;
        row = ROW_SECOND;
        break;
    case 5:
        measurand = MEASURAND_POWER;
        row = ROW_POWER;
        break;
    default:
        return CString();
    }
    // The unit index has to be read together with the measurand, because the index in ROW_SECOND
    // may belong to an angle or to a speed.
    const int unitId = S::GetUnitTextId(static_cast<int>(r.sRows[row].iUnitIndex), measurand);
    return LangText(measurand, languageOffset) + " (" + LangText(unitId, languageOffset) + ")";
}
} // namespace

CString CDocumentationStorage::WithLineEnd(const CString& text) const
{
    // Brings mixed line breaks to the one line end the file uses, so that a pasted headline or
    // address does not bring in breaks of its own.
    const CString eol = GetEndOfLine();
    CString out;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char c = text[i];
        if (c != '\r' && c != '\n')
        {
            out += c;
            continue;
        }
        // CR LF and LF CR are one break each, a lone CR or LF another.
        const char pair = c == '\r' ? '\n' : '\r';
        // Skips the second half of a pair. CR LF thus gives one line end, while LF LF gives two
        // and CR CR LF gives two as well.
        if (i + 1 < text.GetLength() && text[i + 1] == pair)
            ++i;
        out += eol;
    }
    return out;
}

CString CDocumentationStorage::DateOf(int64_t moment, int languageOffset) const
{
    std::tm t{};
    // A moment that cannot be converted gives "n.a." in place of a date made from the zeroed
    // fields.
    if (!m_host.Clock().LocalTime(moment, t))
        return CString("n.a.");
    // std::tm counts months from 0 and years from 1900, so 0 and 125 become month 1 and year 2025.
    return Trimmed(FormatDateText(t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, languageOffset));
}

CString CDocumentationStorage::TimeOf(int64_t moment, int languageOffset) const
{
    return Trimmed(CDateTimeText::TimeTextOf(m_host.Clock(), languageOffset, moment, true, true));
}

// Besides returning the text, this sets state used later: the start stamp and row span that
// BuildCsvEndLines reads, and the kept copy of a measured-values header.
CString CDocumentationStorage::BuildCsvHeader(int kind, bool fileIsEmpty)
{
    const DocumentationStruct& d = *m_psDocumentation;
    // Results of a one-file IO/NIO storage go under the header written there before.
    if (kind == STORAGE_FILE_IONIO && d.sAutoStorageIONIO.iSelected == 1 && m_host.GetAutoRepeat() == 0 &&
        !fileIsEmpty)
        return CString();

    const int L = m_host.GetLanguageOffset();
    const CString eol = GetEndOfLine();
    const CString sep = GetColumnSeparator();
    const MeasureAdjustStruct& r = *m_host.GetMeasureAdjustSettings().m_psMeasureAdjust;
    const SensorInfoRecord& sensor = m_host.GetSensorInfo();

    // A rule of 55 dashes opens each header block. The three user texts below it appear only where
    // their Show flag is exactly 1.
    CString h(CString('-', 55) + eol);
    if (d.ShowHeadline == 1)
        h += LangText(5214, L) + ":" + eol + WithLineEnd(Headline) + eol + eol;
    if (d.ShowAddress == 1)
        h += LangText(5215, L) + ":" + eol + WithLineEnd(Address) + eol + eol;
    if (d.ShowComment == 1)
        h += LangText(5216, L) + ":" + eol + WithLineEnd(Comment) + eol + eol;
    h += LangText(5250, L) + ":" + eol + eol;

    h += LangText(5112, L) + ":" + sep + CString::Formatted("KV-%u", sensor.uStatorModelNr) + eol;
    h += LangText(5113, L) + ":" + sep + CString::Formatted("%u", sensor.uStatorSerialNr) + eol;
    CString range;
    CVarnholt_Send::VarnSend_DecodeCodedDecimal(range, sensor.uRangeCode);
    // "n.a." is no number: its points stay.
    const CString rangeText = m_host.FormatWithUnit(range);
    h += LangText(5118, L) + ":" + sep +
         (rangeText == "n.a." ? rangeText : ApplyDecimalSeparator(rangeText)) + eol;
    h += LangText(5119, L) + ":" + sep +
         ApplyDecimalSeparator(CVarnholt_Send::VarnSend_DecodeAccuracyClass(sensor.ucAccuracyCode)) + " %" +
         eol;
    if (d.ShowUncertainity == 1)
    {
        // The flag starts as false and the value is used only if COM_GetInaccuracy sets it.
        // Otherwise the line reads "n.a." without a percent sign.
        bool valid = false;
        const double uncertainty = m_host.COM_GetInaccuracy(&valid, nullptr, nullptr);
        const CString value =
            valid ? ApplyDecimalSeparator(CString::Formatted("%3.4f", uncertainty)) + " %" : CString("n.a.");
        h += LangText(5217, L) + ":" + sep + value + eol + eol;
    }

    h += LangText(5151, L) + ":" + sep +
         LangText(S::GetMeasureRateTextId(static_cast<int>(r.iMeasureRate)), L) + eol;
    // The averaging of the shown rows, up to the first row that is not shown.
    const bool speedVariant = r.bSpeedOn != 0;
    // The second row carries speed or angle depending on the variant, so its name must be chosen
    // here. The array index is the row number, which needs the order torque, second, power.
    const int names[3] = {MEASURAND_TORQUE, speedVariant ? MEASURAND_SPEED : MEASURAND_ANGLE,
                          MEASURAND_POWER};
    for (int row = ROW_TORQUE; row <= ROW_POWER; ++row)
    {
        // A break, not a continue: with torque shown, the second row hidden and power shown, only
        // the torque line is written. Power also needs the speed variant.
        if (r.sRows[row].bShown == 0 || (row == ROW_POWER && !speedVariant))
            break;
        h += LangText(5293, L) + " " + LangText(names[row], L) + ":" + sep +
             CString::Formatted("%d", S::GetAveragingCount(static_cast<int>(r.sRows[row].iAveragingIndex))) +
             eol;
    }
    const int reduction = static_cast<int>(r.iRateReduction);
    // The text behind the number differs for a reduction above 1 and for 1 or less.
    h += LangText(5312, L) + " " + CString::Formatted("%d", reduction) + " " +
         (reduction > 1 ? LangText(5313, L) : LangText(5322, L)) + eol;
    h += LangText(5124, L) + ":" + sep + CString::Formatted("%u", sensor.uPulsesPerRev) + eol;

    h += LangText(5120, L) + ":" + sep + CalibDateText(sensor.sFactoryCalib.tmDate, L) + " " +
         (sensor.ucCalibState == 2 ? LangText(5125, L) : LangText(5187, L)) + eol;
    h += LangText(5121, L) + ":" + sep;
    // The user calibration has a date to show only in state 3. The "*" marks one that equals the
    // factory calibration.
    if (sensor.ucCalibState == 3)
        h += CalibDateText(sensor.sUserCalib.tmDate, L) + " " + LangText(5125, L) +
             (m_host.COM_IsUserCalibEqualFactory() ? "*" : "");
    else
        h += CString("n.a. ") + LangText(5187, L);
    h += eol + eol;

    if (m_host.GetTriggerMode() != 0)
    {
        h += LangText(5152, L) + " - " + LangText(5153, L) + " - " + LangText(5155, L) + ":" + sep +
             LangText(S::GetTriggerStartSourceTextId(static_cast<int>(r.iStartSource)), L) + eol;
        h += LangText(5152, L) + " - " + LangText(5154, L) + " - " + LangText(5155, L) + ":" + sep +
             LangText(S::GetTriggerStopSourceTextId(static_cast<int>(r.iStopSource)), L) + eol + eol;
    }
    if (d.ShowDateAndTime == 1)
    {
        // The start stamp is taken while the header is built, so the date line and a later
        // duration rest on the same moment. The negative span means that no rows have given a
        // duration yet. BuildCsvEndLines tests the same Show flag, so it does not use a stamp that
        // this step left unset.
        m_tStart = m_host.Clock().Now();
        m_dRowSpan = -1.0;
        h +=
            LangText(5251, L) + ":" + sep + DateOf(m_tStart, L) + sep + TimeOf(m_tStart, L) + eol + eol + eol;
    }

    if (kind == STORAGE_FILE_MEASURED_VALUES)
    {
        BuildValueColumnHeader(h, L);
        // The copy is taken after the column line was added, so it holds the complete header. The
        // IO/NIO branch leaves it untouched.
        m_strKeptHeader = h;
    }
    else
    {
        BuildIoNioSection(h, L);
    }
    return h;
}

void CDocumentationStorage::BuildValueColumnHeader(CString& text, int languageOffset) const
{
    const CString sep = GetColumnSeparator();
    const MeasureAdjustStruct& r = *m_host.GetMeasureAdjustSettings().m_psMeasureAdjust;
    text += "#" + sep;
    // Every column, the last one too, ends with the separator, as every row's cell does.
    if (const CString x = ColumnText(r, r.sAxes[AXIS_X].iSource, languageOffset); !x.IsEmpty())
        text += x + sep;
    for (int axis = AXIS_Y1; axis <= AXIS_Y3; ++axis)
    {
        // The X axis above is written without looking at a shown flag; the Y axes need theirs to
        // be 1.
        if (r.sAxes[axis].bShown != 1)
            continue;
        // An axis with time or no source yields an empty text and adds no separator either, so it
        // leaves no empty column.
        if (const CString y = ColumnText(r, r.sAxes[axis].iSource, languageOffset); !y.IsEmpty())
            text += y + sep;
    }
    text += GetEndOfLine();
}

void CDocumentationStorage::BuildIoNioSection(CString& text, int languageOffset) const
{
    const int L = languageOffset;
    const CString sep = GetColumnSeparator();
    const CString eol = GetEndOfLine();
    // Nine columns: two single ones, two groups of three and a last single one. The runs of three
    // separators let 5381 and 5382 each head three cells.
    text += LangText(5370, L) + sep + LangText(5256, L) + sep + LangText(5381, L) + sep + sep + sep +
            LangText(5382, L) + sep + sep + sep + LangText(5110, L) + sep + eol;
    // One group of three cells, used twice below so that it falls under the two group titles.
    // Changing its cell count means changing the separator runs in the line above too.
    const CString test = LangText(5380, L) + sep + LangText(5137, L) + sep + "IO/NIO" + sep;
    text += "(Stop - Event)" + sep + sep + test + test + "IO/NIO" + sep + eol;
}

CString CDocumentationStorage::BuildCsvEndLines() const
{
    // Without the date and time option no start was stamped in the header, so the end lines, which
    // show the stop and the duration, are left out as a whole.
    if (m_psDocumentation->ShowDateAndTime != 1)
        return CString();
    const int L = m_host.GetLanguageOffset();
    const CString eol = GetEndOfLine();
    const CString sep = GetColumnSeparator();
    // The measurement's own duration where it has rows: the stamps are whole seconds of the wall
    // clock, taken when Start was handled and when the stop was, not when the rows were measured.
    const int64_t seconds = m_dRowSpan >= 0.0 ? std::llround(m_dRowSpan) : m_tStop - m_tStart;
    // The duration is in whole seconds: a row span of 12.6 is shown as 13, and with a negative
    // span the stamps 100 and 160 give 60.
    return eol + eol + LangText(5252, L) + ":" + sep + DateOf(m_tStop, L) + sep + TimeOf(m_tStop, L) + sep +
           "(" + Trimmed(FormatSecondsAsTime(seconds, L)) + ")" + eol + eol + eol;
}
