#pragma once
// The command flows of the protocol driver: their fixed numbers, their names, and per flow what
// the receive chain does with received bytes. The numbers are shared with the pages and stored
// nowhere, but every page compares against them, so they never change.

#include "CString.h"
#include "WinTypes.h"

constexpr int ZM_START_INIT = 1;
constexpr int ZM_GET_ST_SERIAL_NR = 2;
constexpr int ZM_START_MEASURE_SOSM = 3;
constexpr int ZM_START_MEASURE_NO_SOSM = 4;
constexpr int ZM_STOP_MEASURE = 5;
constexpr int ZM_RESTART_SENSOR = 6;
constexpr int ZM_SINGLE_SHOT = 7;
constexpr int ZM_SET_CTRL_ON = 8;
constexpr int ZM_SET_CTRL_OFF = 9;
constexpr int ZM_SET_TO_ANGLE = 10;
constexpr int ZM_SET_TO_SPEED = 11;
constexpr int ZM_TRIGGER_ACTIV = 12;
constexpr int ZM_SET_ANGLE_TO_ZERO = 13;
constexpr int ZM_DIAGNOSTIC_STATUS_LONG = 14; // no name of its own
constexpr int ZM_ANGLE_ZERO_BEFORE_STREAM = 15;
constexpr int ZM_CTRL_ON_IN_STREAM = 16;
constexpr int ZM_CTRL_OFF_IN_STREAM = 17;
constexpr int ZM_USERCALIB_DEACTIVATE = 18;
constexpr int ZM_USERCALIB_ACTIVATE = 19;
constexpr int ZM_SET_NEW_USERCALIB = 20;
constexpr int ZM_SET_NEW_FACCALIB = 21;
constexpr int ZM_READ_RAW_CALIB_INIT = 22;
constexpr int ZM_SET_INACCURACY_USERCALIB = 23;
constexpr int ZM_SET_INACCURACY_FACTORYCALIB = 24;
constexpr int ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED = 25;
constexpr int ZM_CHECK_OF_THE_LONG_STATUS = 26;
constexpr int ZM_NACK_IGNORED_28 = 28; // never set; the NACK analyser leaves the chain alone in it
constexpr int ZM_CNFG_ST_OPERATION_BLOCK = 33;
constexpr int ZM_RESTART_AFTER_BLOCK_34 = 34; // never set; waits for a restart like 33
constexpr int ZM_RESTART_SENSOR_AFTER_INIT = 35;
constexpr int ZM_SET_ANGLE_TO_ZERO_MSR_STOP = 36;
constexpr int ZM_CNFG_SET_NEW_BAUDRATE = 39;
constexpr int ZM_RESTART_FOR_NEW_BAUDRATE = 40;
constexpr int ZM_USERDATA_READ = 51;
constexpr int ZM_USERDATA_WRITE = 52;
constexpr int ZM_PARAMETER_SET_APPLY = 53;
constexpr int ZM_PARAMETER_SET_DIRECTIONS = 54;

// What the receive chain does with its bytes in a flow.
enum class ZMExtract : BYTE
{
    Frame,         // cut out a reply frame at the head, then dispatch
    FrameRequired, // the same; without a complete frame nothing else happens
    None,          // no extraction: the dispatch sees the chain as received
    Discard        // every received byte is dropped
};

enum class ZMDispatch : BYTE
{
    Nothing,   // the bytes wait in the chain
    Analyser,  // the installed analyser
    Stream,    // the streaming analyser, installed for every block
    UserData,  // a copy of the whole chain to the user-data page
    EmptyChain // the chain is emptied
};

struct ZMFlowRow
{
    int flow;
    const char* name; // null: the flow has no name
    ZMExtract extract;
    ZMDispatch dispatch;
    bool waitsForRestart; // a short chain is analysed only after a pause
};

// The row of a flow; numbers without a row get the row of an unknown flow.
const ZMFlowRow& ZM_GetFlowRow(int flow);
CString ZM_GetStateName(int flow);
// The debug text of the flow and the measurement page's six button-visibility bytes.
CString ZM_FormatStateTrace(int flow, const BYTE* buttonFlags);
