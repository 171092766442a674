#pragma once
// The measurement page's stored options (16 bytes, stored whole as "MeasureDgrmStruct") and its
// run state, which the protocol, the frame and the other pages share through the page.

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

struct MeasureDgrmStruct
{
    static constexpr size_t SIZE = 16;
    static constexpr size_t CHECK_OFFSET = 4;

    BYTE bSetAngleZeroAtStart{}; // at measure start and at the trigger start event
    BYTE bSetAngleZeroAtStop{};  // at measure stop and at the trigger stop event
    BYTE bTrggrAutoRepeat{};     // re-arm the trigger after each trigger measurement
    BYTE bStartBySystemTime{};   // the trigger start source is the system time
    DWORD dwLength{SIZE};
    DWORD dwSum1{};
    DWORD dwSum2{};

    void ToBytes(uint8_t* out) const;
    void FromBytes(const uint8_t* in);
};
static_assert(sizeof(MeasureDgrmStruct) == MeasureDgrmStruct::SIZE);
static_assert(offsetof(MeasureDgrmStruct, dwLength) == 4);
static_assert(offsetof(MeasureDgrmStruct, dwSum1) == 8);
static_assert(offsetof(MeasureDgrmStruct, dwSum2) == 12);

// Not stored. The multimedia-timer tick clears single-byte flags here without a lock, so the
// flags stay single bytes.
struct MeasureDgrmRunState
{
    BYTE bMeasuring{};
    BYTE bTrggrArmed{};
    BYTE bTrggrWasActivLastTime{};
    BYTE bTrggrMode{};
    BYTE bTrggrDisarmedEarly{};
    BYTE bCtrlStepPending{};
    BYTE bAngleZeroPending{};
    BYTE bAngleVariant{};
    DWORD iTrggrLedState{}; // 0 dark, 1 green, 2 yellow
    DWORD iCtrlMode{};      // 0 off, 1 on
    BYTE bEnableStart{};
    BYTE bEnableStop{};
    BYTE bEnableSingle{};
    BYTE bEnableTrigger{};
    BYTE bEnableControl{};
    BYTE bEnableAngleZero{};
    BYTE bEnableAngleZeroBoxes{1};
    BYTE bEnableParameterSets{};
};
