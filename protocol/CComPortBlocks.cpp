// The long status, the seven configuration blocks and the end of the initialisation; the
// services on the sensor information that the pages and the storage use; the block table.
//
// One chain of requests serves the connection (flow 1: the current sensor information, then a
// raw value that ends the initialisation) and the search's probe (flow 25: the probed port's
// record, then the next search step).

#include "CComPort.h"

#include "CTrace.h"
#include "app/SharedUtilities.h"
#include "pages/settings/records/DocumentationStruct.h"
#include "pages/settings/records/MeasureAdjustStruct.h"
#include "pages/settings/records/MeasureDgrmStruct.h"

namespace
{
// The position in the table matters as much as the pair: ConfigBlockIndexOf returns it, and
// MakeConfigBlockTable puts the label at the same index. An entry moved here therefore moves in
// both at once, while code that keeps an index of its own would then point to another block.
struct BlockName
{
    BYTE nr;
    const char* name;
};
// The fourth block (0x03) is never read by the program; its entry keeps its initial values.
constexpr BlockName kBlockNames[CONFIG_BLOCK_COUNT] = {
    {0x00, "Stator Header"},         {0x01, "Stator Hardware"}, {0x02, "Stator Operation"},
    {0x03, "Stator SoftwareConfig"}, {0x80, "Rotor  Header"},   {0x81, "Rotor  FactoryCalib"},
    {0x82, "Rotor  UserCalib"},      {0x83, "Rotor  Operation"}};

// Index into the reply frame, not into the block's content. The stator operation analyser uses it
// to patch the frame at the byte it has decoded as ucOpByte7.
constexpr int kOpByte7InFrame = 13;

// Translates the sensor's rate code; 0 as the result means that the code is not known. Example:
// code 7 gives 38400, code 255 gives 115200 on revision 6 but 230400 on revision 5.
DWORD BaudRateOfCode(BYTE code, BYTE statorRev)
{
    switch (code)
    {
    case 4:
        return 9600;
    case 7:
        return 38400;
    case 9:
        return 115200;
    case 16:
        return 230400;
    case 18:
        return 921600;
    case 0:
    case 255:
        // An unset code: the sensor runs at its revision's default rate.
        return statorRev > 5 ? 115200 : 230400;
    default:
        return 0;
    }
}
} // namespace

// Maps a block number to its place in the block table. The numbers have a gap, so they cannot
// serve as indices themselves: 0x02 gives 2, but 0x80 gives 4 and 0x83 gives 7. An unknown number
// gives -1, which a caller must rule out before indexing.
int ConfigBlockIndexOf(unsigned char blockNr)
{
    for (int i = 0; i < CONFIG_BLOCK_COUNT; ++i)
        if (kBlockNames[i].nr == blockNr)
            return i;
    return -1;
}

ConfigBlockTable MakeConfigBlockTable()
{
    ConfigBlockTable table;
    for (int i = 0; i < CONFIG_BLOCK_COUNT; ++i)
        table[i].strName = kBlockNames[i].name;
    return table;
}

// --- Long status ----------------------------------------------------------------------------

void CComPort::ZMCOMConfg_AnalyseStatusLong()
{
    // An incomplete reply leaves both the chain and the analyser as they are, so a later call can
    // read the same reply once the rest has arrived.
    if (m_strReceiveCOM.GetLength() < VARN_LEN_STATUS_LONG)
        return;
    if (m_pHost)
        m_pHost->KillMeasurePageTimer(9);
    const CString reply = m_strReceiveCOM.Left(VARN_LEN_STATUS_LONG);
    SensorInfoRecord& s = m_sSensorInfo;
    BYTE userCalibActive = 0;
    CString text;
    // The fields go straight into the one shared sensor record, during the search's probe too. The
    // stator revision set here is needed later: the operation block uses it to choose the default
    // baud rate and to accept angle mode 7.
    VarnSend_DecodeStatusLong(reply, &s.ucBusAddress, &s.ucOkByte, &s.ucCalibState, &userCalibActive,
                              &s.ucNoDigitalInput, &s.ucDeviceKind, &s.ucOemVersion, &s.ucSupportInfo,
                              &s.ucStatorType, &s.ucStatorRev, &s.ucRotorType, &s.ucRotorRev, &s.ucWatchdog,
                              &text);
    if (m_pHost)
    {
        m_pHost->SetUserCalibActive(userCalibActive);
        m_pHost->AppendTraceLine(text);
    }
    // Only the reply goes: what came after it is the next reply's.
    RemoveHead(VARN_LEN_STATUS_LONG);
    // Cleared before the flow goes on, because the steps below may send the next request, and its
    // reply must not be read as another long status.
    m_pfnAnalyse = nullptr;

    switch (m_iZMCOMConfgFlow)
    {
    case ZM_START_INIT:
        // Stays set through the block requests. ZMCOMConfg_InitDone clears it when the mode switch
        // at the end cannot be sent.
        m_bInitialising = 1;
        RequestNextBlock(0x00, "CComPort::ZMCOMConfg_AnalyseStatusLong");
        break;
    case ZM_DIAGNOSTIC_STATUS_LONG:
        m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
        break;
    case ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED:
    {
        if (m_iSearchIdx < 0 || m_iSearchIdx >= COM_PORT_TABLE_SIZE)
            break;
        ComPortRecord& rec = m_sComPortAkt[m_iSearchIdx];
        // The rate that got an answer is noted twice. The copy in sSensorInfo is replaced when the
        // whole sensor record is copied after the last block, which brings the rate decoded from
        // the sensor's own code; iBaudrate keeps the rate of the probe.
        rec.sSensorInfo.uBaudRate = static_cast<DWORD>(m_iBaudrate);
        rec.iBaudrate = m_iBaudrate;
        const CString digits = GetPortIndexFromName(rec.strDspName, false);
        long portNo = -1;
        // Remembers the answering rate by port number: a name whose digits read 12 sets entry 12.
        // Names without digits, and numbers outside 0 to 254, are not remembered, which also keeps
        // the index inside the 256 entries.
        if (!digits.IsEmpty() && ParseLongC(digits.str(), portNo) && portNo >= 0 && portNo <= 254)
            m_iLastBaudByPortNo[static_cast<size_t>(portNo)] = m_iBaudrate;
        rec.byAddress = s.ucBusAddress;
        // The sensor's own address is set before the search takes over, as the requests that
        // follow are built for it.
        VarnSend_SetAddress(s.ucBusAddress, VARN_PROGRAM_ADDRESS);
        if (m_pHost)
            m_pHost->KillFrameTimer(41);
        // Control passes to the search here, and no block is requested by this function. Without a
        // search attached the probe goes no further from this point.
        if (m_pSearch)
            m_pSearch->ZMKV4600_CheckIfItIsKv4600();
        break;
    }
    case ZM_CHECK_OF_THE_LONG_STATUS:
    {
        if (m_iSearchIdx < 0 || m_iSearchIdx >= COM_PORT_TABLE_SIZE)
            break;
        ComPortRecord& rec = m_sComPortAkt[m_iSearchIdx];
        const BYTE a = s.ucBusAddress;
        // Replies are filed by bus address, so several sensors on one port keep separate entries
        // and a second answer from the same address replaces the first. byAddress holds the
        // address that answered last. No request follows here; the frame's timer 39 is started
        // instead.
        rec.astrStatusLong[a] = reply;
        rec.abyAddressAnswered[a] = 1;
        rec.byAddress = a;
        if (m_pHost)
        {
            m_pHost->KillFrameTimer(41);
            m_pHost->SetFrameTimer(39, 100);
        }
        break;
    }
    default:
        break;
    }
}

// --- Blocks ---------------------------------------------------------------------------------

void CComPort::RequestNextBlock(BYTE blockNr, const char* caller)
{
    CString frame;
    VarnSend_ReadConfig(frame, blockNr);
    COM_SendCommand(frame, caller);
    // Each block request arms the watchdog anew, so its time covers one reply and not the whole
    // sequence. The awaited kind tells the expiry which step to end. In other flows a block is
    // requested without this watchdog.
    if (m_iZMCOMConfgFlow == ZM_START_INIT)
        ArmWatchdog(AwaitedReply::Init);
    else if (m_iZMCOMConfgFlow == ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED)
        ArmWatchdog(AwaitedReply::Probe);
}

CString CComPort::TakeBlockReply(BYTE blockNr, int& check, CString& copy)
{
    // The caller must have checked that a full frame is there. The frame is only copied: it stays
    // at the head of the chain until the caller removes it, so a caller that leaves that out would
    // meet the same reply again.
    const CString reply = m_strReceiveCOM.Left(VARN_LEN_BLOCK_FRAME);
    check = VarnSend_CheckBlock(reply);
    copy = reply;
    const int index = ConfigBlockIndexOf(blockNr);
    if (index >= 0)
    {
        m_sConfigBlocks[static_cast<size_t>(index)].strReadFrame = reply;
        m_sConfigBlocks[static_cast<size_t>(index)].iReadCheck = check;
    }
    return reply;
}

void CComPort::FinishBlockStep(BYTE nextBlock, const char* caller, bool progressInInit)
{
    // The order counts: the reply leaves the chain and its analyser is cleared before the next
    // request is sent, so that the next reply starts at the head and is not read by this block's
    // analyser.
    RemoveHead(VARN_LEN_BLOCK_FRAME);
    m_pfnAnalyse = nullptr;
    const int flow = m_iZMCOMConfgFlow;
    // Outside the initialisation and the probe a block was read on its own, and the sequence ends
    // here.
    if (flow != ZM_START_INIT && flow != ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED)
        return;
    // The progress steps differ by flow. The probe shows one for each of the seven blocks, the
    // last from the rotor operation analyser. The initialisation shows five, as the user
    // calibration passes false and the rotor operation block shows none there.
    if (m_pHost && (progressInInit || flow == ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED))
        m_pHost->StartupProgressStep(0);
    RequestNextBlock(nextBlock, caller);
}

void CComPort::ZMCOMConfg_AnalyseReadConfigStHeader()
{
    if (m_strReceiveCOM.GetLength() < VARN_LEN_BLOCK_FRAME)
        return;
    SensorInfoRecord& s = m_sSensorInfo;
    const CString reply = TakeBlockReply(0x00, s.iStatorHeaderCheck, m_strBlockStHeader);
    VarnSend_ReadBlockGetContentStatorHeader(reply, &s.uStatorModelNr, &s.uStatorSerialNr);
    FinishBlockStep(0x01, "CComPort::ZMCOMConfg_AnalyseReadConfigStHeader", true);
}

void CComPort::ZMCOMConfg_AnalyseReadConfigStHardware()
{
    if (m_strReceiveCOM.GetLength() < VARN_LEN_BLOCK_FRAME)
        return;
    SensorInfoRecord& s = m_sSensorInfo;
    const CString reply = TakeBlockReply(0x01, s.iStatorHardwareCheck, m_strBlockStHardware);
    VarnSend_ReadBlockGetContentStatorHardware(reply, &s.tStatorHwDate, &s.tmStatorHwDate, &s.ucHwVariant,
                                               &s.ucPulsesCode);
    // Reduces the variant to three classes: the unset values 0 and 255 give 0, variant 1 gives 1,
    // and the rest, such as 7, give 2.
    s.uHwVariantClass = s.ucHwVariant == 0 || s.ucHwVariant == 255 ? 0 : s.ucHwVariant == 1 ? 1 : 2;
    CString pulsesText;
    int pulsesIndex = 0;
    VarnSend_DecodePulsesPerRev(pulsesText, s.ucPulsesCode, &pulsesIndex, &s.uPulsesPerRev);
    // A wheel of 1000 pulses measures the angle only.
    if (s.uPulsesPerRev == 1000 && m_pHost)
        if (MeasureAdjustStruct* adjust = m_pHost->GetMeasureAdjust())
        {
            // ZMCOMConfg_InitDone reads these settings to choose between the speed and the angle
            // switch, so with speed off here it asks the sensor for angle.
            adjust->bAngleOn = 1;
            adjust->bSpeedOn = 0;
            adjust->bPowerOn = 0;
        }
    FinishBlockStep(0x02, "CComPort::ZMCOMConfg_AnalyseReadConfigStHardware", true);
}

void CComPort::ZMCOMConfg_AnalyseReadConfigStOperation()
{
    if (m_strReceiveCOM.GetLength() < VARN_LEN_BLOCK_FRAME)
        return;
    SensorInfoRecord& s = m_sSensorInfo;
    CString reply = TakeBlockReply(0x02, s.iStatorOperationCheck, m_strBlockStOperation);
    VarnSend_ReadBlockGetContentStatorOperation(
        reply, &s.tStatorOpDate, &s.tmStatorOpDate, &s.ucOpByte6, &s.ucOpByte6Bit0, &s.ucOpByte7,
        &s.ucOpByte9Bit0, &s.ucBaudCode, &s.ucTorqueMode, &s.ucAngleSpeedMode, &s.uOpWord13, &s.uOpWord15);
    // Relies on the stator revision from the long status, which therefore has to be read before
    // this block.
    s.uBaudRate = BaudRateOfCode(s.ucBaudCode, s.ucStatorRev);
    s.uTorqueTextId = s.ucTorqueMode == 0 || s.ucTorqueMode == 1 || s.ucTorqueMode == 255 ? 5030 : 5129;
    // Reset first because the record is reused from one sensor to the next; only mode 7 sets it
    // again.
    s.ucAltAngleMode = 0;
    switch (s.ucAngleSpeedMode)
    {
    case 3:
        s.uAngleSpeedTextId = 5032;
        break;
    case 4:
        s.uAngleSpeedTextId = 5031;
        break;
    case 7:
        // The alternative angle mode exists from stator revision 2 on.
        if (s.ucStatorRev > 1)
        {
            s.uAngleSpeedTextId = 5031;
            s.ucAltAngleMode = 1;
        }
        break;
    default:
        s.uAngleSpeedTextId = 5129;
        break;
    }
    // Values from 1 to 249 are kept, others become 1: 249 stays, 250 turns into 1. The record and
    // the frame copy are changed together so that they agree.
    if (s.ucOpByte7 == 0 || s.ucOpByte7 > 249)
    {
        s.ucOpByte7 = 1;
        reply.SetAt(kOpByte7InFrame, 1);
    }
    // The template of the angle/speed switch carries the corrected byte; the baud-rate change
    // works on the block as read.
    m_strBlockStOperationMode = reply;
    FinishBlockStep(0x80, "CComPort::ZMCOMConfg_AnalyseReadConfigStOperation", true);
}

void CComPort::ZMCOMConfg_AnalyseReadConfigRtHeader()
{
    if (m_strReceiveCOM.GetLength() < VARN_LEN_BLOCK_FRAME)
        return;
    SensorInfoRecord& s = m_sSensorInfo;
    const CString reply = TakeBlockReply(0x80, s.iRotorHeaderCheck, m_strBlockRtHeader);
    VarnSend_ReadBlockGetContentRotorHeader(reply, &s.uRotorModelNr, &s.uRotorSerialNr, &s.ucRotorByte8,
                                            &s.ucRotorByte9, &s.uRangeCode, &s.dRangeValue, &s.ucAccuracyCode,
                                            &s.ucRotorByte13, &s.uRangeCode2, &s.dRangeValue2,
                                            &s.ucRotorByte16);
    FinishBlockStep(0x81, "CComPort::ZMCOMConfg_AnalyseReadConfigRtHeader", true);
}

void CComPort::ZMCOMConfg_AnalyseReadConfigRtFactCalib()
{
    if (m_strReceiveCOM.GetLength() < VARN_LEN_BLOCK_FRAME)
        return;
    SensorInfoRecord& s = m_sSensorInfo;
    const CString reply = TakeBlockReply(0x81, s.sFactoryCalib.iCheck, m_strBlockRtFactCalib);
    // The check result lies inside the structure that the decoder fills, so it is kept aside and
    // put back afterwards.
    const int check = s.sFactoryCalib.iCheck;
    VarnSend_ReadBlockGetContentRotorCalibFactory(reply, s.sFactoryCalib);
    s.sFactoryCalib.iCheck = check;
    FinishBlockStep(0x82, "CComPort::ZMCOMConfg_AnalyseReadConfigRtFactCalib", true);
}

void CComPort::ZMCOMConfg_AnalyseReadConfigRtUserCalib()
{
    if (m_strReceiveCOM.GetLength() < VARN_LEN_BLOCK_FRAME)
        return;
    SensorInfoRecord& s = m_sSensorInfo;
    const CString reply = TakeBlockReply(0x82, s.sUserCalib.iCheck, m_strBlockRtUserCalib);
    const int check = s.sUserCalib.iCheck;
    VarnSend_ReadBlockGetContentRotorCalibUser(reply, s.sUserCalib);
    s.sUserCalib.iCheck = check;
    FinishBlockStep(0x83, "CComPort::ZMCOMConfg_AnalyseReadConfigRtUserCalib", false);
}

void CComPort::ZMCOMConfg_AnalyseReadConfigRtOperation()
{
    if (m_strReceiveCOM.GetLength() < VARN_LEN_BLOCK_FRAME)
        return;
    SensorInfoRecord& s = m_sSensorInfo;
    const CString reply = TakeBlockReply(0x83, s.iRotorOperationCheck, m_strBlockRtOperation);
    VarnSend_ReadBlockGetContentRotorOperation(reply, &s.tRotorOpDate, &s.tmRotorOpDate, &s.strRotorOpText1,
                                               &s.strRotorOpText2);
    // The last block has no successor, so this analyser removes the reply itself instead of
    // calling FinishBlockStep.
    RemoveHead(VARN_LEN_BLOCK_FRAME);
    m_pfnAnalyse = nullptr;
    switch (m_iZMCOMConfgFlow)
    {
    case ZM_START_INIT:
        // The scaling needs the sensor information complete, and it is worked out before the raw
        // value is asked for.
        COM_CalcScalingFactors();
        COM_ZMCOMConfgReadRawInit();
        break;
    case ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED:
        // The probed port's record gets its sensor data in one copy, only now that the blocks are
        // in, and before the search moves on to another index.
        if (m_iSearchIdx >= 0 && m_iSearchIdx < COM_PORT_TABLE_SIZE)
            m_sComPortAkt[m_iSearchIdx].sSensorInfo = m_sSensorInfo;
        if (m_pHost)
            m_pHost->StartupProgressStep(0);
        if (m_pSearch)
            m_pSearch->COM_SearchSensorStep();
        break;
    default:
        break;
    }
}

// --- End of the initialisation --------------------------------------------------------------

void CComPort::ZMCOMConfg_InitDone()
{
    if (m_pHost)
        m_pHost->SetSensorInitialised(1);
    // In other flows only the initialised mark is set and the busy state cleared; no mode switch
    // is sent.
    if (m_iZMCOMConfgFlow == ZM_START_INIT)
    {
        KillWatchdog();
        // The flow goes idle and the chain is emptied before the mode switch below, so leftover
        // bytes are not taken for its acknowledgement.
        m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
        m_strReceiveCOM.Empty();
        m_pfnAnalyse = nullptr;
        if (m_pHost)
        {
            m_pHost->SetInformationValid();
            COM_CalcScalingFactors();
            m_pHost->RefillInformationPage();
            m_pHost->ResetConnectionCellMarks();
            const MeasureAdjustStruct* adjust = m_pHost->GetMeasureAdjust();
            MeasureDgrmRunState* run = m_pHost->GetMeasureRunState();
            // Without adjustment settings the angle branch is taken.
            if (adjust && adjust->bSpeedOn != 0)
            {
                if (run)
                    run->bAngleVariant = 0;
                // A switch that could not be sent brings no acknowledgement, so the initialisation
                // is closed and the result reported here. When it was sent, m_bInitialising stays
                // set on return.
                if (!COM_ZMCOMConfgSwitchToSpeed())
                {
                    m_bInitialising = 0;
                    m_pHost->OnConnectionResult();
                }
            }
            else
            {
                // The hardware block has turned speed off for such a wheel, but the box on the
                // page may still be ticked; the settings page is then given a timer of 200 ms.
                if (m_sSensorInfo.uPulsesPerRev == 1000 && m_pHost->IsSpeedCheckBoxTicked())
                    m_pHost->SetSettingsPageTimer(2, 200);
                if (run)
                    run->bAngleVariant = 1;
                if (!COM_ZMCOMConfgSwitchToAngle())
                {
                    m_bInitialising = 0;
                    m_pHost->OnConnectionResult();
                }
            }
        }
    }
    if (m_pHost)
        m_pHost->ClearConnectionBusy();
}

void CComPort::RequestSensorReport()
{
    if (!m_pHost)
        return;
    if (const DocumentationStruct* doc = m_pHost->GetDocumentation(); doc && doc->IdentStorageMode != 0)
        m_pHost->WriteSensorReport(1);
}

// --- Services on the sensor information -----------------------------------------------------

double CComPort::COM_GetInaccuracy(bool* valid, BYTE* calibState, const double* override) const
{
    // An override wins over the stored values; otherwise calibration state 2 takes the factory
    // uncertainty and state 3 the user's. Other states give 0.0, which counts as invalid. Both
    // output pointers may be null, and calibState receives the sensor's state even when an
    // override is given.
    const SensorInfoRecord& s = m_sSensorInfo;
    double v = 0.0;
    if (override)
        v = *override;
    else if (s.ucCalibState == 2)
        v = s.sFactoryCalib.dUncertainty;
    else if (s.ucCalibState == 3)
        v = s.sUserCalib.dUncertainty;
    if (calibState)
        *calibState = s.ucCalibState;
    // Both bounds strict; a NaN fails both comparisons and is invalid too.
    if (valid)
        *valid = v > 0.0 && v < 5.0;
    return v;
}

bool CComPort::COM_IsUserCalibEqualFactory() const
{
    // Compares the raw fields rather than converted values, so rounding plays no part. The
    // uncertainty is not compared: two calibrations that differ only in it count as equal. Unless
    // the user calibration is the active one, the result is false.
    const CalibFields& u = m_sSensorInfo.sUserCalib;
    const CalibFields& f = m_sSensorInfo.sFactoryCalib;
    return m_sSensorInfo.ucCalibState == 3 && u.uGain1Raw == f.uGain1Raw && u.uGain2Raw == f.uGain2Raw &&
           u.iOffset1 == f.iOffset1 && u.iOffset2 == f.iOffset2 && u.uFactor1Raw == f.uFactor1Raw &&
           u.uFactor2Raw == f.uFactor2Raw && u.uWord17 == f.uWord17 && u.uWord19 == f.uWord19;
}
