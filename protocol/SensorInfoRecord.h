#pragma once
// What the program knows about the connected sensor: the decoded long status, the fields of the
// configuration blocks it reads and a few values derived from them. A plain record, copied whole
// into every port record.

#include "CString.h"
#include "WinTypes.h"

#include <cstdint>
#include <ctime>

// The decoded calibration block; both calibration blocks share this layout.
struct CalibFields
{
    int64_t tDate = 0;
    std::tm tmDate = {};
    DWORD uGain1Raw = 0;
    double dGain1 = 0.0; // 32768 is a gain of 1.0
    int iOffset1 = 0;
    DWORD uGain2Raw = 0;
    double dGain2 = 0.0;
    int iOffset2 = 0;
    DWORD uFactor1Raw = 0;
    double dFactor1 = 0.0;
    DWORD uFactor2Raw = 0;
    double dFactor2 = 0.0;
    DWORD uWord17 = 0; // span: the raw count of the upper range value
    DWORD uWord19 = 0;
    DWORD uUncertaintyRaw = 0;
    DWORD uValue23Raw = 0;
    double dUncertainty = 0.0; // percent
    double dValue23 = 0.0;
    int iCheck = 0;
};

struct SensorInfoRecord
{
    BYTE ucNackCode = 0;
    BYTE ucBusAddress = 0;
    BYTE ucOkByte = 0;
    BYTE ucCalibState = 0; // 0 undefined, 1 none, 2 factory, 3 user
    BYTE ucSupportInfo = 0;
    BYTE ucNoDigitalInput = 0;
    BYTE ucDeviceKind = 0; // 1 AMX-USB
    BYTE ucOemVersion = 0;
    BYTE ucStatorType = 0;
    BYTE ucStatorRev = 0;
    BYTE ucRotorType = 0;
    BYTE ucRotorRev = 0;
    BYTE ucWatchdog = 0;

    DWORD uStatorModelNr = 0;
    DWORD uStatorSerialNr = 0;
    int iStatorHeaderCheck = 0;

    int64_t tStatorHwDate = 0;
    std::tm tmStatorHwDate = {};
    BYTE ucHwVariant = 0;
    DWORD uHwVariantClass = 0;
    BYTE ucPulsesCode = 0;
    DWORD uPulsesPerRev = 0;
    int iStatorHardwareCheck = 0;

    int64_t tStatorOpDate = 0;
    std::tm tmStatorOpDate = {};
    BYTE ucOpByte6 = 0;
    BYTE ucOpByte6Bit0 = 0;
    BYTE ucOpByte7 = 0;
    BYTE ucOpByte9Bit0 = 0;
    BYTE ucBaudCode = 0;
    DWORD uBaudRate = 0;
    BYTE ucTorqueMode = 0;
    BYTE ucAngleSpeedMode = 0; // 3 speed, 4 angle, 7 angle in the alternative mode
    DWORD uTorqueTextId = 0;
    DWORD uAngleSpeedTextId = 0;
    DWORD uOpWord13 = 0;
    DWORD uOpWord15 = 0;
    BYTE ucAltAngleMode = 0;
    int iStatorOperationCheck = 0;

    DWORD uRotorModelNr = 0;
    DWORD uRotorSerialNr = 0;
    BYTE ucRotorByte8 = 0;
    BYTE ucRotorByte9 = 0;
    DWORD uRangeCode = 0; // coded decimal, cN·m
    double dRangeValue = 0.0;
    BYTE ucAccuracyCode = 0;
    BYTE ucRotorByte13 = 0;
    DWORD uRangeCode2 = 0;
    double dRangeValue2 = 0.0;
    BYTE ucRotorByte16 = 0;
    int iRotorHeaderCheck = 0;

    CalibFields sFactoryCalib;
    CalibFields sUserCalib;

    int64_t tRotorOpDate = 0;
    std::tm tmRotorOpDate = {};
    CString strRotorOpText1; // six characters each, "n.a." for an erased block
    CString strRotorOpText2;
    int iRotorOperationCheck = 0;
};
