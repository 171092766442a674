#pragma once
// One COM port as the protocol sees it. The driver keeps two tables of 256: the current one and
// a copy taken before each refresh.

#include "CString.h"
#include "SensorInfoRecord.h"
#include "WinTypes.h"

#include <array>

// Port record states.
constexpr int PORT_REC_UNCLASSIFIED = -1;
constexpr int PORT_REC_CANDIDATE = 0;
constexpr int PORT_REC_REDIRECTOR = 3;
constexpr int PORT_REC_NOT_AVAILABLE = 4;
constexpr int PORT_REC_AVAILABLE = 5;
constexpr int PORT_REC_NO_ANSWER = 6;
constexpr int PORT_REC_WRONG_DEVICE = 7;
constexpr int PORT_REC_ACTIVE = 8;

constexpr int COM_PORT_TABLE_SIZE = 256;

struct ComPortRecord
{
    CString strDspName; // empty: the end of the table
    int iMark = 0;
    SensorInfoRecord sSensorInfo;
    int iState = PORT_REC_UNCLASSIFIED;
    int iBaudrate = -1;
    BYTE byAddress = 0;
    std::array<BYTE, 256> abyAddressAnswered = {};
    std::array<CString, 256> astrStatusLong;
    int iPrevState = PORT_REC_UNCLASSIFIED;
    // Why a port that could not be tested failed to open (its errno; 0 when it opened).
    int iOpenErrno = 0;
};

using ComPortTable = std::array<ComPortRecord, COM_PORT_TABLE_SIZE>;
