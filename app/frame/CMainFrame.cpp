/*
 * Ties the program's windows, protocol and storage together. Windows register with the frame,
 * which keeps their pointers; once the required set is complete, RunStartUp runs and prepares
 * layout, stored records, ports and the search dialog. After that the protocol and storage bases
 * fetch their records, factors and averaging rings through the getters here, which look up the
 * owning page and have a fallback while it is missing. Message boxes asked for by ShowMessage are
 * queued and shown later from the message loop.
 */
#include "CMainFrame.h"

#include "CTormedaApp.h"
#include "CTormedaView.h"

#include "pages/settings/ISettingsPages.h"
#include "pages/settings/records/CDocumentationSettings.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "pages/settings/records/CMeasureDiagramRecords.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"
#include "platform/CStringTable.h"
#include "platform/CachedCast.h"
#include "ports/PortDefs.h"

#include <cstring>
#include <span>

namespace
{
// Copies four bytes in the machine's own byte order. memcpy is used because the buffer position
// need not be aligned for a 32-bit access.
void PutWord(uint8_t* out, uint32_t v)
{
    std::memcpy(out, &v, 4);
}
uint32_t GetWord(const uint8_t* in)
{
    uint32_t v = 0;
    std::memcpy(&v, in, 4);
    return v;
}
} // namespace

// ---- TreeCtrlStruct ----

void TreeCtrlStruct::ToBytes(uint8_t* out) const
{
    // The three arrays are written one after another from the start, while the size and the two
    // sums have fixed places at 92, 96 and 100. The arrays must therefore hold no more than 23
    // words together, and the buffer needs 104 bytes.
    uint8_t* p = out;
    for (int v : FolderState)
        PutWord(p, static_cast<uint32_t>(v)), p += 4;
    for (int v : PrevCheckStateWasOn)
        PutWord(p, static_cast<uint32_t>(v)), p += 4;
    for (int v : CheckState)
        PutWord(p, static_cast<uint32_t>(v)), p += 4;
    PutWord(out + 92, uCheckSize);
    PutWord(out + 96, uCheckSum1);
    PutWord(out + 100, uCheckSum2);
}

// Reads the layout ToBytes writes, so the order of the arrays and the fixed offsets must change in
// both. The sums are only copied here, not compared with the contents.
void TreeCtrlStruct::FromBytes(const uint8_t* in)
{
    const uint8_t* p = in;
    for (int& v : FolderState)
        v = static_cast<int>(GetWord(p)), p += 4;
    for (int& v : PrevCheckStateWasOn)
        v = static_cast<int>(GetWord(p)), p += 4;
    for (int& v : CheckState)
        v = static_cast<int>(GetWord(p)), p += 4;
    uCheckSize = GetWord(in + 92);
    uCheckSum1 = GetWord(in + 96);
    uCheckSum2 = GetWord(in + 100);
}

// Entry 1 belongs to the angle kind, entries 2 and 3 to the speed and power kind. The result is
// true when the states had to be changed and false when they matched already.
bool TreeCtrlStruct::MatchKindOfMeasurement(bool angle)
{
    // 0 and 1 are the user's choice for a display; 2 marks one that the current kind does not
    // offer.
    const auto chosen = [](int state) { return state == 0 || state == 1; };
    int* state = CheckState;
    int* prev = PrevCheckStateWasOn;
    if (angle ? chosen(state[1]) && state[2] == 2 && state[3] == 2
              : state[1] == 2 && chosen(state[2]) && chosen(state[3]))
        return false;
    static constexpr int kAngle[] = {1};
    static constexpr int kSpeedPower[] = {2, 3};
    // As a switch of the kind does: the displays of the other kind keep the user's choice for a
    // later switch back, those of this kind get theirs back (shown when there is none).
    for (int index : angle ? std::span<const int>(kSpeedPower) : std::span<const int>(kAngle))
    {
        // A 2 is not saved, since it would overwrite the choice remembered from an earlier switch.
        // With angle on and states 2, 1, 0 in entries 1 to 3, the remembered values become 1 and 0
        // for entries 2 and 3, and both states become 2.
        if (chosen(state[index]))
            prev[index] = state[index];
        state[index] = 2;
    }
    // In the same example entry 1 is 2, so it takes its remembered 0 or 1, or becomes 1 if neither
    // was stored. A state that is already 0 or 1 stays as the user left it.
    for (int index : angle ? std::span<const int>(kAngle) : std::span<const int>(kSpeedPower))
        if (!chosen(state[index]))
            state[index] = chosen(prev[index]) ? prev[index] : 1;
    return true;
}

// ---- CLiveWindowSlot ----

void CLiveWindowSlot::Set(CWnd* wnd)
{
    // The handle is noted together with the pointer, because Get must not ask the object for it
    // later. A window that is not created yet has a null handle, and Get then answers null until
    // Set is called again. Setting null empties the slot.
    m_pWnd = wnd;
    m_hWnd = wnd ? wnd->GetSafeHwnd() : nullptr;
}

CWnd* CLiveWindowSlot::Get() const
{
    // Only the stored handle is tested. The object behind m_pWnd may be gone once its window is
    // destroyed, so the pointer is not followed before this test has passed.
    return m_pWnd && m_hWnd && IsWindow(m_hWnd) ? m_pWnd : nullptr;
}

// ---- CMainFrame ----

const CFrameServices& CMainFrame::ServicesOfApp()
{
    return CTormedaApp::GetServices();
}

CMainFrame::CMainFrame() : CMainFrame(ServicesOfApp()) {}

// The base classes receive the frame while it is still being built. Their constructors may keep
// the pointer or reference, but must not call back into the frame, whose members are not
// constructed at that point.
CMainFrame::CMainFrame(const CFrameServices& services)
    : CEnvironment(services.screens, services.facts, services.prompt),
      CComPort(this, CComPortServices{services.queue, &services.portServices, services.pSleeper,
                                      services.pDamagedPort}),
      CSensorLog(static_cast<ISensorLogHost&>(*this)),
      CStorageControl(static_cast<IStorageControlHost&>(*this)), m_dlgStartUp(this),
      m_stopWatch(services.perfCounter), m_dlgTrace(this), m_services(services)
{
    // The start-up dialog is a member, so its slot is filled from the beginning; a later
    // registration finds it taken and changes nothing.
    m_sPointer.pDlgStartUp = &m_dlgStartUp;
    // The frame owns the rings and the tree state through raw pointers, which the destructor
    // deletes. Code that replaces one of them must delete the old object first.
    for (auto*& ring : m_pAverageDisplay)
        ring = new CMovingAverageRing(1);
    for (auto*& ring : m_pAverageDiagram)
        ring = new CMovingAverageRing(1);
    for (auto*& ring : m_pAverageAdjust)
        ring = new CMovingAverageRing(1250);
    m_pTreeCtrlStruct = new TreeCtrlStruct;
}

// This body runs before the destructors of the base classes, so the protocol and storage bases
// must no longer use the rings or the tree state when they are torn down.
CMainFrame::~CMainFrame()
{
    delete m_pTreeCtrlStruct;
    for (auto* ring : m_pAverageDiagram)
        delete ring;
    for (auto* ring : m_pAverageDisplay)
        delete ring;
    for (auto* ring : m_pAverageAdjust)
        delete ring;
}

int CMainFrame::RegisterPointer(CWnd* pointer, LPARAM lParam, int kind)
{
    // The direct way in for a window that calls the frame instead of sending a message. It shares
    // the slot handling with the messages and returns 1 if this registration set off the start-up.
    return OnFrameMessage(reinterpret_cast<WPARAM>(pointer), lParam, kind);
}

int CMainFrame::OnFrameMessage(WPARAM pointer, LPARAM, int kind)
{
    auto* wnd = reinterpret_cast<CWnd*>(pointer);
    // The first window to register keeps the slot. The target type comes from the slot itself, and
    // a window of the wrong type casts to null, which leaves the slot empty and the start-up
    // waiting.
    auto fill = [wnd](auto*& slot)
    {
        if (!slot)
            slot = dynamic_cast<std::remove_reference_t<decltype(slot)>>(wnd);
    };
    FramePointers& s = m_sPointer;
    switch (kind)
    {
    case WM_REGISTER_VIEW:
        fill(s.pView);
        break;
    // The displays use REG_KIND values of their own rather than message numbers; the message map
    // translates, for example, WM_REGISTER_TORQUE to REG_KIND_TORQUE.
    case REG_KIND_TORQUE:
        fill(s.pTorque);
        break;
    case REG_KIND_ANGLE:
        fill(s.pAngle);
        break;
    case REG_KIND_SPEED:
        fill(s.pSpeed);
        break;
    case REG_KIND_POWER:
        fill(s.pPower);
        break;
    case REG_KIND_LIGHT:
        fill(s.pLight);
        break;
    case WM_REGISTER_DLG_VMBK:
        fill(s.pDlgVMBk);
        break;
    case WM_REGISTER_DLG_SENSOR_CONNECTION:
        fill(s.pDlgSensorConnection);
        break;
    case WM_REGISTER_DLG_SENSOR_INFORMATION:
        fill(s.pDlgSensorInformation);
        break;
    case WM_REGISTER_DLG_MEASURE_ADJUST:
        fill(s.pDlgMeasureAdjust);
        break;
    case WM_REGISTER_DLG_DOCUMENTATION:
        fill(s.pDlgDocumentation);
        break;
    case WM_REGISTER_DLG_SENSOR_CALIBRATION:
        fill(s.pDlgSensorCalibration);
        break;
    case WM_REGISTER_DLG_MEASURE_DIAGRAM:
        fill(s.pDlgMeasureDiagram);
        break;
    case WM_REGISTER_DLG_DIAGNOSTIC:
        fill(s.pDlgDiagnostic);
        break;
    case WM_REGISTER_DLG_USER_DATA:
        fill(s.pDlgUserData);
        break;
    case WM_REGISTER_DIAGRAM:
        fill(s.pDiagram);
        break;
    case WM_REGISTER_DLG_START_UP:
        fill(s.pDlgStartUp);
        break;
    // The calibration message dialogs live only while they are open and announce themselves on
    // every opening: the newest one is the one open.
    case WM_REGISTER_DLG_CALIB_MSG_DO_CALIB:
        // Set overwrites the slot where fill would keep the first window, and the slot itself
        // notices when the dialog has closed.
        s.pDlgCalibMsgDoCalib.Set(wnd);
        break;
    case WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO:
        s.pDlgCalibMsgGetValueZero.Set(wnd);
        break;
    case WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_END:
        s.pDlgCalibMsgGetValueEnd.Set(wnd);
        break;
    case WM_REGISTER_DLG_CALIB_MSG_WRONG_SCALE_VALUE:
        s.pDlgCalibMsgWrongScaleValue.Set(wnd);
        break;
    case WM_REGISTER_DLG_CALIB_MSG_DELETE_CALIB:
        s.pDlgCalibMsgDeleteCalib.Set(wnd);
        break;
    default:
        break;
    }
    // The light view, the start-up dialog and the calibration message dialogs are not waited for.
    // pApp is required too but has no case above, so it must be set by another route or the
    // start-up never begins.
    const bool complete = s.pApp && s.pTorque && s.pAngle && s.pSpeed && s.pPower && s.pDiagram && s.pView &&
                          s.pDlgVMBk && s.pDlgSensorConnection && s.pDlgSensorInformation &&
                          s.pDlgMeasureAdjust && s.pDlgDocumentation && s.pDlgSensorCalibration &&
                          s.pDlgMeasureDiagram && s.pDlgUserData && s.pDlgDiagnostic;
    if (!m_bStartUpPending || !complete)
        return 0;
    // The caller gets 1 even when RunStartUp stops early because of a damaged bar layout.
    RunStartUp();
    return 1;
}

// Runs when the last required window has registered, so the steps below can rely on the pages and
// views being there. m_bStartUpPending stays set until the first page is shown and laid out, and
// code called on the way can still see that the start-up is under way.
void CMainFrame::RunStartUp()
{
    RelabelViewButtons();
    // The bar layout is checked before anything is built on it. If it fails, the whole
    // AllViewState section is deleted, the user is told whether that worked, and the start-up ends
    // here with m_bStartUpPending still set.
    if (!VerifyBarState("AllViewState\\BarState\\ViewBar"))
    {
        const bool deleted = ResetRegistrySection("AllViewState", 1) != 0;
        m_services.prompt.MessageBox(
            deleted ? CString("One faulty registey key or key structure have been deleted\nPlease run the "
                              "application again")
                    : CString("Permanent error while repair of registry\n.Please ask your admin to delete it "
                              "manually.\nThen restart the application"),
            RawText(57344), MB_OK | MB_ICONERROR);
        // Set before the exit, so that closing does not write the faulty layout back into the
        // section just deleted. The return below covers the case that no exitProcess function was
        // supplied.
        m_bExitWithoutSave = 1;
        if (m_services.exitProcess)
            m_services.exitProcess(1);
        return;
    }
    LoadPortSettings();
    RelabelMenu(1);
    // The view states go with the layout, which a reset of the views deletes, while the kind of
    // measurement stays: the displays and the tree follow the stored kind from the first page on.
    if (const MeasureAdjustStruct* s = GetMeasureAdjust())
        m_pTreeCtrlStruct->MatchKindOfMeasurement(s->bAngleOn != 0);
    // The tree states were matched to the stored kind just before, so the first page already
    // appears with the right displays.
    ShowPage(0);
    LayoutPages();
    m_bStartUpPending = 0;
    // The connection page lays itself out only once the start-up is over: the page the last run
    // closed on is shown already and is laid out now, not at the next resize.
    if (auto* page = dynamic_cast<ISensorConnectionPage*>(m_sPointer.pDlgSensorConnection);
        page && m_iActivePage == static_cast<int>(IDD_DLG_SENSOR_CONNECTION))
        page->LayoutControls();
    SetStatusText(5271);
    m_wndViewBarDiagram.SetMouseDocking(1);
    // The port manager is given the frame's window handle, so the frame window must exist by now.
    COM_CreatePortManager(GetSafeHwnd());
    // On the very first run the check of the stored records is left out.
    if (!m_sEnvReg.bFirstTimeOfApp)
        CheckStoredRecords();
    // The dialog exists for the whole run: its progress serves the connection page's searches
    // too. Showing it starts the search.
    if (!m_dlgStartUp.IsCreated())
        m_dlgStartUp.Create(IDD_DLG_START_UP, nullptr);
    // Without the automatic search the dialog is still created above but stays hidden.
    if (m_bStartUpSearch)
        m_dlgStartUp.ShowWindow(SW_SHOW);
    m_dlgTrace.SetEnvironment(this);
}

// Lets each settings page check its stored record. A page that answers false gets its controls or
// texts refreshed so that they show what the record holds now; a page that answers true, or is
// missing, is left alone.
void CMainFrame::CheckStoredRecords()
{
    if (CMeasureAdjustSettings* page = MeasureAdjustPage())
    {
        if (!page->CheckRecordAtStartUp())
        {
            // The frame keeps its own copies of the two levels, which have to follow the record
            // after the check.
            m_dStartLevel = page->m_psMeasureAdjust->dStartLevel;
            m_dStopLevel = page->m_psMeasureAdjust->dStopLevel;
            if (auto* controls = dynamic_cast<IMeasureAdjustPage*>(page))
            {
                // The controls are filled before the kind is applied, because the next call takes
                // the kind from the check box.
                controls->UpdateControls();
                controls->ApplyKindOfThisFromCheckBox();
            }
        }
    }
    if (CMeasureDiagramRecords* page = MeasureDiagramPage(); page && !page->CheckRecordAtStartUp())
        if (auto* texts = dynamic_cast<IMeasureDiagramPage*>(page))
            texts->UpdateControlTexts();
    if (CDocumentationSettings* page = DocumentationPage())
    {
        if (!page->CheckRecordAtStartUp(GetDocumentationEnvironment()))
            if (auto* controls = dynamic_cast<IDocumentationPage*>(page))
                controls->UpdateControls();
    }
}

// Every value of a measurement asks for the records of these pages several times.
CMeasureAdjustSettings* CMainFrame::MeasureAdjustPage() const
{
    // Null as long as the slot is empty, which is why the getters below test the page before they
    // use it.
    return CachedCast<CMeasureAdjustSettings>(m_sPointer.pDlgMeasureAdjust);
}

CMeasureDiagramRecords* CMainFrame::MeasureDiagramPage() const
{
    return CachedCast<CMeasureDiagramRecords>(m_sPointer.pDlgMeasureDiagram);
}

CDocumentationSettings* CMainFrame::DocumentationPage() const
{
    return CachedCast<CDocumentationSettings>(m_sPointer.pDlgDocumentation);
}

// ---- port messages and deferred message boxes ----

LRESULT CMainFrame::OnPortDataReceived(WPARAM wParam, LPARAM lParam)
{
    return COM_OnDataReceived(wParam, lParam);
}

LRESULT CMainFrame::OnPortEvent(WPARAM wParam, LPARAM lParam)
{
    return COM_OnPortEvent(wParam, lParam);
}

void CMainFrame::ShowMessage(const CString& text, UINT flags)
{
    // Only the message that finds the queue empty posts the wake-up; one pass of OnShowMessages
    // then works through everything that has gathered. The caller goes on at once and is not held
    // up by an open box.
    m_messages.emplace_back(text, flags);
    if (m_messages.size() == 1)
        PostMessage(WM_FRAME_SHOW_MESSAGES);
}

LRESULT CMainFrame::OnShowMessages(WPARAM, LPARAM)
{
    while (!m_messages.empty() && !m_bTerminating)
    {
        // The entry is copied and removed before the box opens. A modal box keeps handling
        // messages, so ShowMessage or this handler can run again meanwhile; with the entry already
        // gone, no text is shown twice and the emptied queue posts a new wake-up.
        const auto [text, flags] = m_messages.front();
        m_messages.pop_front();
        m_services.prompt.MessageBox(text, RawText(57344), flags);
    }
    // The program is ending on a signal, perhaps one that came while a box was open: nobody is
    // there to answer the rest.
    if (m_bTerminating)
        LogMessagesDue();
    return 0;
}

void CMainFrame::AppendTraceLine(const CString& line)
{
    // Lines that arrive before the trace window is created are dropped, not kept for later.
    if (m_dlgTrace.IsCreated())
        m_dlgTrace.AppendLine(line);
}

// ---- records and values the protocol reads ----

MeasureAdjustStruct* CMainFrame::GetMeasureAdjust()
{
    // The record stays the property of its page; callers get a plain pointer, null while the page
    // is missing, and must not delete it. The three getters that follow work the same way.
    CMeasureAdjustSettings* page = MeasureAdjustPage();
    return page ? page->m_psMeasureAdjust.get() : nullptr;
}

MeasureDgrmRunState* CMainFrame::GetMeasureRunState()
{
    CMeasureDiagramRecords* page = MeasureDiagramPage();
    return page ? page->m_psMsureDgrm.get() : nullptr;
}

MeasureDgrmStruct* CMainFrame::GetMeasureDgrmOptions()
{
    CMeasureDiagramRecords* page = MeasureDiagramPage();
    return page ? page->m_psMeasureDgrmStruct.get() : nullptr;
}

DocumentationStruct* CMainFrame::GetDocumentation()
{
    CDocumentationSettings* page = DocumentationPage();
    return page ? page->m_psDocumentation.get() : nullptr;
}

void CMainFrame::GetMeasureButtonFlags(BYTE flags[6])
{
    // Start, Stop, Trigger, Single, Control, Angle = 0.
    const MeasureDgrmRunState* run = GetMeasureRunState();
    // Without the measurement page all six flags are 0, so no button counts as enabled.
    const BYTE values[6] = {run ? run->bEnableStart : BYTE(0),   run ? run->bEnableStop : BYTE(0),
                            run ? run->bEnableTrigger : BYTE(0), run ? run->bEnableSingle : BYTE(0),
                            run ? run->bEnableControl : BYTE(0), run ? run->bEnableAngleZero : BYTE(0)};
    for (int i = 0; i < 6; ++i)
        flags[i] = values[i];
}

CMovingAverageRing* CMainFrame::GetAdjustmentRing(int channel)
{
    // Channels other than 0 and 1 give null instead of reading past the two rings.
    return channel == 0 || channel == 1 ? m_pAverageAdjust[channel] : nullptr;
}

double CMainFrame::GetTorqueUnitFactor()
{
    CMeasureAdjustSettings* page = MeasureAdjustPage();
    // While the page is missing the factor is 1.0, which leaves a value unchanged when it is
    // multiplied or divided. The angle, speed and power factors below follow the same rule.
    return page ? page->GetTorqueUnitFactor() : 1.0;
}

double CMainFrame::GetAngleUnitFactor()
{
    CMeasureAdjustSettings* page = MeasureAdjustPage();
    return page ? page->GetAngleUnitFactor() : 1.0;
}

double CMainFrame::GetSpeedUnitFactor()
{
    CMeasureAdjustSettings* page = MeasureAdjustPage();
    return page ? page->GetSpeedUnitFactor() : 1.0;
}

double CMainFrame::GetPowerUnitFactor()
{
    CMeasureAdjustSettings* page = MeasureAdjustPage();
    return page ? page->GetPowerUnitFactor() : 1.0;
}

void CMainFrame::HideStartupDialog()
{
    if (m_dlgStartUp.IsCreated())
        m_dlgStartUp.ShowWindow(SW_HIDE);
}

// Collects a copy of the values, so later measurements do not alter what the caller holds. Whether
// there are values at all depends on the point count: normally one point is enough, but with
// m_bDropLastRow set it takes two, since the last one does not count.
MeasuredValueSnapshot CMainFrame::GetMeasuredValueSnapshot() const
{
    MeasuredValueSnapshot s;
    for (int i = 0; i < 4; ++i)
    {
        s.adCurrent[i] = m_dValue[i];
        s.adMin[i] = m_dMin[i];
        s.adMax[i] = m_dMax[i];
        s.adStopMax[i] = m_dMaxAux[i];
        // A measurand the rows hold is judged by the rows, as they are written: the records that
        // came after Stop included, those past a point limit left out. Its axis source is
        // measurand + 2.
        double stored = 0.0;
        // Measurand 0 asks for source 2 and measurand 3 for source 5. If the running maximum is 50
        // but the rows reach only 48, both maxima become 48; without stored rows the running ones
        // stay. The current value and the minimum are not touched.
        if (StoredRowsMaximum(i + 2, stored))
            s.adMax[i] = s.adStopMax[i] = stored;
    }
    // The values are the rows the file holds: a silent stream's last point is left out of it.
    s.bHasValues = m_pValueViews && m_pValueViews->GetPointCount() > (m_bDropLastRow ? 1 : 0);
    return s;
}

const CMessageMap* CMainFrame::GetMessageMap() const
{
    using M = MapOf<CMainFrame>;
    // Built once, on the first call, and chained to the maps for the menu and for closing.
    // OnRegister carries the kind as a template argument, so a new window type needs an entry here
    // as well as a case in OnFrameMessage. The command range starting at ID_VIEW_TORQUE covers
    // four consecutive ids with one handler, so these ids must stay next to each other.
    // WM_FRAME_SHOW_MESSAGES is the wake-up that ShowMessage posts.
    static const CMessageMap map{
        MenuMessageMap(CloseMessageMap()),
        {M::Message(WM_REGISTER_VIEW, &CMainFrame::OnRegister<WM_REGISTER_VIEW>),
         M::Message(WM_REGISTER_TORQUE, &CMainFrame::OnRegister<REG_KIND_TORQUE>),
         M::Message(WM_REGISTER_ANGLE, &CMainFrame::OnRegister<REG_KIND_ANGLE>),
         M::Message(WM_REGISTER_SPEED, &CMainFrame::OnRegister<REG_KIND_SPEED>),
         M::Message(WM_REGISTER_POWER, &CMainFrame::OnRegister<REG_KIND_POWER>),
         M::Message(WM_REGISTER_DIAGRAM, &CMainFrame::OnRegister<WM_REGISTER_DIAGRAM>),
         M::Message(WM_REGISTER_DLG_VMBK, &CMainFrame::OnRegister<WM_REGISTER_DLG_VMBK>),
         M::Message(WM_REGISTER_DLG_SENSOR_CONNECTION,
                    &CMainFrame::OnRegister<WM_REGISTER_DLG_SENSOR_CONNECTION>),
         M::Message(WM_REGISTER_DLG_SENSOR_INFORMATION,
                    &CMainFrame::OnRegister<WM_REGISTER_DLG_SENSOR_INFORMATION>),
         M::Message(WM_REGISTER_DLG_MEASURE_ADJUST, &CMainFrame::OnRegister<WM_REGISTER_DLG_MEASURE_ADJUST>),
         M::Message(WM_REGISTER_DLG_DOCUMENTATION, &CMainFrame::OnRegister<WM_REGISTER_DLG_DOCUMENTATION>),
         M::Message(WM_REGISTER_DLG_SENSOR_CALIBRATION,
                    &CMainFrame::OnRegister<WM_REGISTER_DLG_SENSOR_CALIBRATION>),
         M::Message(WM_REGISTER_DLG_MEASURE_DIAGRAM,
                    &CMainFrame::OnRegister<WM_REGISTER_DLG_MEASURE_DIAGRAM>),
         M::Message(WM_REGISTER_DLG_DIAGNOSTIC, &CMainFrame::OnRegister<WM_REGISTER_DLG_DIAGNOSTIC>),
         M::Message(WM_REGISTER_DLG_CALIB_MSG_DO_CALIB,
                    &CMainFrame::OnRegister<WM_REGISTER_DLG_CALIB_MSG_DO_CALIB>),
         M::Message(WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO,
                    &CMainFrame::OnRegister<WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO>),
         M::Message(WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_END,
                    &CMainFrame::OnRegister<WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_END>),
         M::Message(WM_REGISTER_DLG_CALIB_MSG_WRONG_SCALE_VALUE,
                    &CMainFrame::OnRegister<WM_REGISTER_DLG_CALIB_MSG_WRONG_SCALE_VALUE>),
         M::Message(WM_REGISTER_DLG_CALIB_MSG_DELETE_CALIB,
                    &CMainFrame::OnRegister<WM_REGISTER_DLG_CALIB_MSG_DELETE_CALIB>),
         M::Message(WM_REGISTER_DLG_START_UP, &CMainFrame::OnRegister<WM_REGISTER_DLG_START_UP>),
         M::Message(WM_REGISTER_LIGHT, &CMainFrame::OnRegister<REG_KIND_LIGHT>),
         M::Message(WM_REGISTER_DLG_USER_DATA, &CMainFrame::OnRegister<WM_REGISTER_DLG_USER_DATA>),
         M::CommandRange(ID_VIEW_TORQUE, ID_VIEW_TORQUE + 3, CN_COMMAND, &CMainFrame::OnViewDigitalDisplay),
         M::Command(ID_VIEW_DIAGRAM, CN_COMMAND, &CMainFrame::OnViewDiagramBar),
         M::Command(ID_VIEW_NAVIGATION_BAR, CN_COMMAND, &CMainFrame::OnViewNavigationBar),
         M::Command(ID_VIEW_STATUS_BAR, CN_COMMAND, &CMainFrame::OnViewStatusBar),
         M::Message(WM_PORT_DATA_RECEIVED, &CMainFrame::OnPortDataReceived),
         M::Message(WM_PORT_EVENT, &CMainFrame::OnPortEvent),
         M::Message(WM_DEVICECHANGE, &CMainFrame::OnDeviceChange),
         M::Message(WM_FRAME_SHOW_MESSAGES, &CMainFrame::OnShowMessages),
         M::UpdateUI(ID_INDICATOR_WEEKDAY, &CMainFrame::OnUpdateWeekdayPane),
         M::UpdateUI(ID_INDICATOR_DATE, &CMainFrame::OnUpdateDatePane),
         M::UpdateUI(ID_INDICATOR_TIME, &CMainFrame::OnUpdateTimePane),
         M::Command(ID_FILE_SAVE_MEASURED_VALUES, CN_COMMAND, &CMainFrame::OnCommandSaveMeasuredValues),
         M::Command(ID_FILE_SAVE_DIAGRAM, CN_COMMAND, &CMainFrame::OnCommandSaveDiagram),
         M::UpdateUI(ID_FILE_SAVE_MEASURED_VALUES, &CMainFrame::OnUpdateFileSave),
         M::UpdateUI(ID_FILE_SAVE_DIAGRAM, &CMainFrame::OnUpdateFileSave),
         M::Message(WM_CONVERT_FILE_EVENT, &CMainFrame::OnConvertFileMessage),
         M::Message(WM_FRAME_STORAGE_SLICE, &CMainFrame::OnStorageSliceMessage)}};
    return &map;
}
