/*
 * Converts the measurement settings record to and from its 336-byte image, with helpers for the
 * repeated rows and axes. Offsets are written out in both directions and must agree with each
 * other and with the header's asserts. No value is checked on the way in: FromBytes takes what the
 * bytes hold, and the check words travel like other fields, to be verified separately.
 */
#include "MeasureAdjustStruct.h"

#include "RecordBytes.h"

using namespace RecordBytes;

namespace
{
// Five rows of 24 bytes from 28 end at 148, where iRateReduction lies; four axes of 12 bytes from
// 152 end at 200, where dStartLevel begins.
constexpr size_t ROWS_AT = 28;
constexpr size_t AXES_AT = 152;

// Three padding bytes after the flag bring the 4-byte fields to offset 4; the last one, at 20,
// ends the row at 24.
void RowToBytes(const MeasurandRow& r, uint8_t* p)
{
    p[0] = r.bShown;
    PutBytes(p + 1, r.abPad1, 3);
    PutU32(p + 4, r.iMeasurandId);
    PutU32(p + 8, r.iDecimals);
    PutU32(p + 12, r.iUnitIndex);
    PutU32(p + 16, r.iAveragingIndex);
    PutU32(p + 20, r.iSign);
}

void RowFromBytes(MeasurandRow& r, const uint8_t* p)
{
    r.bShown = p[0];
    GetBytes(p + 1, r.abPad1, 3);
    r.iMeasurandId = GetU32(p + 4);
    r.iDecimals = GetU32(p + 8);
    r.iUnitIndex = GetU32(p + 12);
    r.iAveragingIndex = GetU32(p + 16);
    r.iSign = GetU32(p + 20);
}

// The source takes bytes 0 to 3, the shown flag 4, the six offered flags 5 to 10 and the padding
// 11.
void AxisToBytes(const AxisSetting& a, uint8_t* p)
{
    PutU32(p, a.iSource);
    p[4] = a.bShown;
    PutBytes(p + 5, a.bOffered, 6);
    p[11] = a.bPad11;
}

void AxisFromBytes(AxisSetting& a, const uint8_t* p)
{
    a.iSource = GetU32(p);
    a.bShown = p[4];
    GetBytes(p + 5, a.bOffered, 6);
    a.bPad11 = p[11];
}
} // namespace

void MeasureAdjustStruct::ToBytes(uint8_t* p) const
{
    p[0] = bTorqueOn;
    p[1] = bAngleOn;
    p[2] = bSpeedOn;
    p[3] = bPowerOn;
    PutBytes(p + 4, abPad4, 4);
    PutU32(p + 8, iMeasureRate);
    PutU32(p + 12, iTimeUnitTextId);
    PutF64(p + 16, dSamplePeriod);
    p[24] = bAutoUnit;
    PutBytes(p + 25, abPad25, 3);
    // Row 3, for example, starts at 28 + 24 * 3 = 100.
    for (int i = 0; i < 5; ++i)
        RowToBytes(sRows[i], p + ROWS_AT + 24 * i);
    PutU32(p + 148, iRateReduction);
    // Axis 3 starts at 152 + 12 * 3 = 188.
    for (int i = 0; i < 4; ++i)
        AxisToBytes(sAxes[i], p + AXES_AT + 12 * i);
    PutF64(p + 200, dStartLevel);
    PutI64(p + 208, tStartTimeOrDelay);
    PutU32(p + 216, iStartSource);
    p[220] = bStartTimeShown;
    PutBytes(p + 221, bStartSourceOffered, 6);
    p[227] = bPad227;
    PutU32(p + 228, iStartDirection);
    p[232] = bStartLevelShown;
    PutBytes(p + 233, bStartDirectionOffered, 2);
    // Five padding bytes, 235 to 239, bring the next double to 240, a multiple of 8.
    PutBytes(p + 235, abPad235, 5);
    PutF64(p + 240, dStopLevel);
    PutF64(p + 248, dStopDuration);
    PutF64(p + 256, dStopCount);
    PutU32(p + 264, iStopSource);
    p[268] = bStopDurationShown;
    p[269] = bStopCountShown;
    // Seven flags fill 270 to 276, and three padding bytes lead up to the 4-byte field at 280.
    PutBytes(p + 270, bStopSourceOffered, 7);
    PutBytes(p + 277, abPad277, 3);
    PutU32(p + 280, iStopDirection);
    p[284] = bStopLevelShown;
    PutBytes(p + 285, bStopDirectionOffered, 2);
    p[287] = bPad287;
    PutF64(p + 288, dLimit1Low);
    PutF64(p + 296, dLimit1High);
    PutF64(p + 304, dLimit2Low);
    PutF64(p + 312, dLimit2High);
    // The check words start at CHECK_OFFSET and are written as they stand, so they must be renewed
    // before the record is converted.
    PutU32(p + 320, dwCheckSize);
    PutU32(p + 324, dwCheckSum1);
    PutU32(p + 328, dwCheckSum2);
    // Rounds the 332 bytes used up to 336, the multiple of 8 that the aligned doubles demand of
    // the structure's size.
    PutBytes(p + 332, abPad332, 4);
}

void MeasureAdjustStruct::FromBytes(const uint8_t* p)
{
    bTorqueOn = p[0];
    bAngleOn = p[1];
    bSpeedOn = p[2];
    bPowerOn = p[3];
    GetBytes(p + 4, abPad4, 4);
    iMeasureRate = GetU32(p + 8);
    iTimeUnitTextId = GetU32(p + 12);
    dSamplePeriod = GetF64(p + 16);
    bAutoUnit = p[24];
    GetBytes(p + 25, abPad25, 3);
    // Uses the same start and stride as ToBytes; a different row size would have to change in both
    // loops.
    for (int i = 0; i < 5; ++i)
        RowFromBytes(sRows[i], p + ROWS_AT + 24 * i);
    iRateReduction = GetU32(p + 148);
    for (int i = 0; i < 4; ++i)
        AxisFromBytes(sAxes[i], p + AXES_AT + 12 * i);
    dStartLevel = GetF64(p + 200);
    tStartTimeOrDelay = GetI64(p + 208);
    iStartSource = GetU32(p + 216);
    bStartTimeShown = p[220];
    GetBytes(p + 221, bStartSourceOffered, 6);
    bPad227 = p[227];
    iStartDirection = GetU32(p + 228);
    bStartLevelShown = p[232];
    GetBytes(p + 233, bStartDirectionOffered, 2);
    GetBytes(p + 235, abPad235, 5);
    dStopLevel = GetF64(p + 240);
    dStopDuration = GetF64(p + 248);
    dStopCount = GetF64(p + 256);
    iStopSource = GetU32(p + 264);
    bStopDurationShown = p[268];
    bStopCountShown = p[269];
    GetBytes(p + 270, bStopSourceOffered, 7);
    GetBytes(p + 277, abPad277, 3);
    iStopDirection = GetU32(p + 280);
    bStopLevelShown = p[284];
    GetBytes(p + 285, bStopDirectionOffered, 2);
    bPad287 = p[287];
    dLimit1Low = GetF64(p + 288);
    dLimit1High = GetF64(p + 296);
    dLimit2Low = GetF64(p + 304);
    dLimit2High = GetF64(p + 312);
    // Taken over without a test, so a damaged record is noticed only when its check words are
    // verified.
    dwCheckSize = GetU32(p + 320);
    dwCheckSum1 = GetU32(p + 324);
    dwCheckSum2 = GetU32(p + 328);
    GetBytes(p + 332, abPad332, 4);
}
