/*
 * Answers questions about a command flow from one constant table, searched by flow number. The
 * lookup hands out a row with the extraction, the dispatch and the restart wait; the name is taken
 * from that row, and the trace text is built on the name. A number without a row ends in a shared
 * fallback row, so the lookup succeeds for any int. Nothing here sets or remembers the current
 * flow: the caller passes it in, and the calls need no order.
 */
#include "ZMFlow.h"

#include <array>

namespace
{
using E = ZMExtract;
using D = ZMDispatch;

// One row per flow the program sets (and the few it only compares against).
constexpr std::array<ZMFlowRow, 40> kRows = {{
    {ZM_START_INIT, "ZM_START_INIT", E::Frame, D::Analyser, false},
    {ZM_GET_ST_SERIAL_NR, "ZM_GET_ST_SERIAL_NR", E::Frame, D::Analyser, false},
    {ZM_START_MEASURE_SOSM, "ZM_START_MEASURE_SOSM", E::None, D::Stream, false},
    {ZM_START_MEASURE_NO_SOSM, "ZM_START_MEASURE_NO_SOSM", E::Frame, D::Nothing, false},
    {ZM_STOP_MEASURE, "ZM_STOP_MEASURE", E::Frame, D::Nothing, false},
    {ZM_RESTART_SENSOR, "ZM_RESTART_SENSOR", E::Frame, D::Analyser, true},
    {ZM_SINGLE_SHOT, "ZM_SINGLE_SHOT", E::FrameRequired, D::Analyser, false},
    {ZM_SET_CTRL_ON, "ZM_SET_CTRL_ON", E::Frame, D::Analyser, false},
    {ZM_SET_CTRL_OFF, "ZM_SET_CTRL_OFF", E::Frame, D::Analyser, false},
    {ZM_SET_TO_ANGLE, "ZM_SET_TO_ANGLE", E::Frame, D::Analyser, false},
    {ZM_SET_TO_SPEED, "ZM_SET_TO_SPEED", E::Frame, D::Analyser, false},
    {ZM_TRIGGER_ACTIV, "ZM_TRIGGER_ACTIV", E::None, D::Stream, false},
    {ZM_SET_ANGLE_TO_ZERO, "ZM_SET_ANGLE_TO_ZERO", E::Frame, D::Analyser, false},
    {ZM_DIAGNOSTIC_STATUS_LONG, nullptr, E::Frame, D::Analyser, false},
    {ZM_ANGLE_ZERO_BEFORE_STREAM, nullptr, E::Frame, D::Analyser, false},
    {ZM_CTRL_ON_IN_STREAM, nullptr, E::None, D::Analyser, false},
    {ZM_CTRL_OFF_IN_STREAM, nullptr, E::None, D::Analyser, false},
    {ZM_USERCALIB_DEACTIVATE, "ZM_USERCALIB_DEACTIVATE", E::Frame, D::Analyser, true},
    {ZM_USERCALIB_ACTIVATE, "ZM_USERCALIB_ACTIVATE", E::Frame, D::Analyser, true},
    {ZM_SET_NEW_USERCALIB, "ZM_SET_NEW_USERCALIB", E::Frame, D::Analyser, true},
    {ZM_SET_NEW_FACCALIB, "ZM_SET_NEW_FACCALIB", E::Frame, D::Analyser, true},
    {ZM_READ_RAW_CALIB_INIT, "ZM_READ_RAW_CALIB_INIT", E::Frame, D::Analyser, false},
    {ZM_SET_INACCURACY_USERCALIB, "ZM_SET_INACCURACY_USERCALIB", E::Frame, D::Analyser, true},
    {ZM_SET_INACCURACY_FACTORYCALIB, "ZM_SET_INACCURACY_FACTORYCALIB", E::Frame, D::Analyser, true},
    {ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED, "ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED", E::Frame,
     D::Analyser, false},
    {ZM_CHECK_OF_THE_LONG_STATUS, "ZM_CHECK_OF_THE_LONG_STATUS", E::FrameRequired, D::Analyser, false},
    {27, nullptr, E::Frame, D::Analyser, false},
    {ZM_NACK_IGNORED_28, nullptr, E::Frame, D::Analyser, false},
    {29, nullptr, E::Frame, D::Analyser, false},
    {30, nullptr, E::Frame, D::Analyser, false},
    {31, nullptr, E::Frame, D::Analyser, false},
    {32, nullptr, E::Frame, D::Analyser, false},
    {ZM_CNFG_ST_OPERATION_BLOCK, "ZM_CNFG_ST_OPERATION_BLOCK", E::Frame, D::Analyser, true},
    {ZM_RESTART_AFTER_BLOCK_34, nullptr, E::Frame, D::Analyser, true},
    {ZM_RESTART_SENSOR_AFTER_INIT, "ZM_RESTART_SENSOR_AFTER_INIT", E::Frame, D::Analyser, true},
    {ZM_SET_ANGLE_TO_ZERO_MSR_STOP, "ZM_SET_ANGLE_TO_ZERO_MSR_STOP", E::Frame, D::Analyser, false},
    {ZM_CNFG_SET_NEW_BAUDRATE, "ZM_CNFG_SET_NEW_BAUDRATE", E::Frame, D::Analyser, false},
    {ZM_RESTART_FOR_NEW_BAUDRATE, nullptr, E::Discard, D::Nothing, false},
    {ZM_USERDATA_READ, nullptr, E::None, D::UserData, false},
    {ZM_USERDATA_WRITE, nullptr, E::None, D::EmptyChain, false},
}};

// Flows 37, 38, 41 to 50, 53, 54 and every number outside the table: bytes collect and are cut
// into frames, but nothing is analysed.
constexpr ZMFlowRow kUnknownRow = {0, nullptr, E::Frame, D::Nothing, false};
} // namespace

// The reference points into constant data of static storage, so a caller may keep it. The row's
// own number need not be the one asked for: 37 has no row and comes back with flow 0.
const ZMFlowRow& ZM_GetFlowRow(int flow)
{
    // A linear search, because the numbers have gaps (36 is followed by 39, 40 by 51) and so
    // cannot serve as an index. With a number entered twice, the earlier row would win.
    for (const ZMFlowRow& row : kRows)
        if (row.flow == flow)
            return row;
    return kUnknownRow;
}

CString ZM_GetStateName(int flow)
{
    const ZMFlowRow& row = ZM_GetFlowRow(flow);
    // Flow 0 equals the fallback row's number, so only the null name keeps it out of this branch.
    // Flows with a row but no name, such as 14, also go on to the numbered text.
    if (row.flow == flow && row.name)
        return CString(row.name);
    CString text;
    text.Format("default-Zweig here unkown ZM_.... == %d", flow);
    return text;
}

// A non-null pointer must lead to at least six readable bytes; null prints all six as 0.
CString ZM_FormatStateTrace(int flow, const BYTE* buttonFlags)
{
    static const BYTE kNone[6] = {};
    const BYTE* b = buttonFlags ? buttonFlags : kNone;
    CString text = "ZM steht auf: \t";
    text += ZM_GetStateName(flow);
    text += "\n\n\tButton String:\n\t--------------\n";
    // The arguments follow the order of the labels, not of the bytes: the trigger line shows byte
    // 3 and the single-shot line byte 2. Sorting the indexes would swap these two values in the
    // trace.
    text.AppendFormat("\t\t\t sIsVisible.BtnMeasureStart   = %d\n"
                      "\t\t\t sIsVisible.BtnMeasureStop    = %d\n"
                      "\t\t\t sIsVisible.BtnTrigger        = %d\n"
                      "\t\t\t sIsVisible.BtnSingleShot     = %d\n"
                      "\t\t\t sIsVisible.BtnCtrl           = %d\n"
                      "\t\t\t sIsVisible.BtnSetAngleToZero = %d\n",
                      b[0], b[1], b[3], b[2], b[4], b[5]);
    return text;
}
