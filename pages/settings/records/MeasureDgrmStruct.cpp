/*
 * Converts the options record to and from its 16-byte stored image; both directions must keep the
 * same offsets, since the check words at 4, 8 and 12 are computed over that image.
 */
#include "MeasureDgrmStruct.h"

#include "RecordBytes.h"

using namespace RecordBytes;

void MeasureDgrmStruct::ToBytes(uint8_t* p) const
{
    p[0] = bSetAngleZeroAtStart;
    p[1] = bSetAngleZeroAtStop;
    p[2] = bTrggrAutoRepeat;
    p[3] = bStartBySystemTime;
    PutU32(p + 4, dwLength);
    PutU32(p + 8, dwSum1);
    PutU32(p + 12, dwSum2);
}

void MeasureDgrmStruct::FromBytes(const uint8_t* p)
{
    bSetAngleZeroAtStart = p[0];
    bSetAngleZeroAtStop = p[1];
    bTrggrAutoRepeat = p[2];
    bStartBySystemTime = p[3];
    dwLength = GetU32(p + 4);
    dwSum1 = GetU32(p + 8);
    dwSum2 = GetU32(p + 12);
}
