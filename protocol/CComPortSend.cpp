// The senders the reply analysers chain to: initialisation, restart, raw values, angle reset
// and the stream start.

#include "CComPort.h"

void CComPort::COM_ZMCOMConfgStartInit()
{
    COM_ZMCOMConfgStartInitGetStatusLong();
}

bool CComPort::COM_ZMCOMConfgStartInitGetStatusLong()
{
    m_iZMCOMConfgFlow = ZM_START_INIT;
    m_strReceiveCOM.Empty();
    CString frame;
    VarnSend_BuildGetStatusLong(frame);
    const bool sent = COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgStartInitGetStatusLong");
    // The measurement page gives up on the connection when no long status comes in time.
    if (m_pHost)
        m_pHost->SetMeasurePageTimer(9, 200);
    return sent;
}

bool CComPort::StartMeasureSOSM()
{
    m_strReceiveCOM.Empty();
    m_bStreamRunning = 0;
    CString frame;
    VarnSend_BuildStartMeasureSOSM(frame);
    return COM_SendCommand(frame, "CComPort::StartMeasureSOSM");
}

bool CComPort::COM_ZMCOMConfgRestartSensor(const int* flow)
{
    m_iZMCOMConfgFlow = flow ? *flow : ZM_RESTART_SENSOR;
    CString frame;
    VarnSend_BuildRestart(frame);
    const bool sent = COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgRestartSensor");
    if (sent)
        m_bStreamRunning = 0;
    return sent;
}

bool CComPort::COM_ZMCOMConfgRestartSensorInit()
{
    CString frame;
    VarnSend_BuildRestart(frame);
    const bool sent = COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgRestartSensorInit");
    if (sent)
        m_bStreamRunning = 0;
    return sent;
}

bool CComPort::COM_RequestRawValues()
{
    COM_ZMCOMConfgReadRaw();
    return true;
}

bool CComPort::COM_ZMCOMConfgReadRaw()
{
    m_iZMCOMConfgFlow = ZM_SINGLE_SHOT;
    CString frame;
    VarnSend_BuildReadRaw(frame);
    const bool sent = COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgReadRaw");
    m_pfnAnalyse = m_pfnRawValues;
    return sent;
}

bool CComPort::COM_ZMCOMConfgReadRawInit()
{
    CString frame;
    VarnSend_BuildReadRaw(frame);
    return COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgReadRawInit");
}

int CComPort::COM_ZMCOMConfgReadRawCalib(int stage)
{
    if (m_pHost)
        m_pHost->ResetAdjustmentAverages();
    m_iRawCalibStage = stage;
    m_iZMCOMConfgFlow = ZM_READ_RAW_CALIB_INIT;
    m_pfnAnalyse = m_pfnRawCalib;
    m_iSampleCounter = 0;
    // Each tick of the page's poll timer requests one raw value.
    if (m_pHost)
        m_pHost->StartPollTimer(8);
    return 1;
}

bool CComPort::COM_ZMCOMConfgResetAngle()
{
    CString frame;
    VarnSend_BuildSetAngleToZero(frame);
    // Written straight to the port: the chain keeps what arrived.
    return WriteRequest(frame, false);
}
