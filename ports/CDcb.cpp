/*
 * Copies a port's settings, turns a flow-control mode into DCB fields and writes the settings to
 * the store. SetFlowControl changes memory only; the new mode reaches the store when
 * SaveToRegistry runs, and that call does nothing without a store or a section name.
 */
#include "CDcb.h"

#include "CFakeBaud2.h"
#include "CStringHistory.h"

#include "platform/CSettingsStore.h"

CDcb& CDcb::operator=(const CDcb& other)
{
    if (this == &other)
        return *this;
    // Atomics have no copy assignment, so each is loaded by itself; the copy is no single snapshot
    // if another thread changes the source meanwhile.
    m_iState = other.m_iState.load();
    m_iManualRts = other.m_iManualRts;
    m_iManualDtr = other.m_iManualDtr;
    m_strDisplayName = other.m_strDisplayName;
    m_strDevicePath = other.m_strDevicePath;
    m_sDcb = other.m_sDcb;
    m_strRegSection = other.m_strRegSection;
    m_bSettingsValid = other.m_bSettingsValid.load();
    return *this;
}

void CDcb::SetFlowControl(int mode)
{
    struct Row
    {
        DWORD cts, dsr, dtr, outX, inX, rts;
    };
    // Manual lines (mode 4) leave the DTR and RTS controls as they are.
    constexpr DWORD kKeep = 0xFF;
    // The mode is the row index: 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 DTR/DSR, 4 manual. Mode 2, for
    // example, makes sending wait for CTS and hands RTS to the handshake, while DTR just stays on.
    static const Row kRows[] = {
        {0, 0, DTR_CONTROL_ENABLE, 0, 0, RTS_CONTROL_ENABLE},
        {0, 0, DTR_CONTROL_ENABLE, 1, 1, RTS_CONTROL_ENABLE},
        {1, 0, DTR_CONTROL_ENABLE, 0, 0, RTS_CONTROL_HANDSHAKE},
        {0, 1, DTR_CONTROL_HANDSHAKE, 0, 0, RTS_CONTROL_ENABLE},
        {0, 0, kKeep, 0, 0, kKeep},
    };
    // An unknown mode would index past the table; it leaves the settings and the manual flags
    // unchanged.
    if (mode < 0 || mode > 4)
        return;
    const Row& r = kRows[mode];
    m_sDcb.Set(DCB_OUTX_CTS_FLOW, r.cts);
    m_sDcb.Set(DCB_OUTX_DSR_FLOW, r.dsr);
    if (r.dtr != kKeep)
        m_sDcb.Set(DCB_DTR_CONTROL, r.dtr);
    m_sDcb.Set(DCB_OUTX, r.outX);
    m_sDcb.Set(DCB_INX, r.inX);
    if (r.rts != kKeep)
        m_sDcb.Set(DCB_RTS_CONTROL, r.rts);
    m_iManualRts = m_iManualDtr = (mode == 4) ? 1 : 0;
}

void CDcb::SaveToRegistry(CSettingsStore* store, const CStringHistory* hiddenPorts) const
{
    if (m_strRegSection.IsEmpty() || !store)
        return;
    // Lives until the function returns, so the hidden ports and baud fixes below are written
    // within the same batch.
    CSettingsBatch batch(*store);
    const CString& s = m_strRegSection;
    store->WriteInt(s, "DataSize", m_sDcb.ByteSize);
    store->WriteInt(s, "Rts", static_cast<int>(m_sDcb.Get(DCB_RTS_CONTROL)));
    store->WriteInt(s, "Dtr", static_cast<int>(m_sDcb.Get(DCB_DTR_CONTROL)));
    store->WriteInt(s, "Cts", static_cast<int>(m_sDcb.Get(DCB_OUTX_CTS_FLOW)));
    store->WriteInt(s, "Dsr", static_cast<int>(m_sDcb.Get(DCB_OUTX_DSR_FLOW)));
    store->WriteInt(s, "ManualRts", m_iManualRts ? 1 : 0);
    store->WriteInt(s, "ManualDtr", m_iManualDtr ? 1 : 0);
    store->WriteInt(s, "RxXonXoff", static_cast<int>(m_sDcb.Get(DCB_INX)));
    store->WriteInt(s, "TxXonXoff", static_cast<int>(m_sDcb.Get(DCB_OUTX)));
    store->WriteInt(s, "BaudRate", static_cast<int>(m_sDcb.BaudRate));
    store->WriteInt(s, "ParitySetting", m_sDcb.Parity);
    store->WriteInt(s, "StopBits", m_sDcb.StopBits);
    store->WriteInt(s, "OffLine", m_iState.load());
    store->WriteString(s, "SymbolicLink", m_strDevicePath);
    store->WriteString(s, "DisplayName", m_strDisplayName);
    if (hiddenPorts)
        hiddenPorts->SaveOrDelete(*store);
    // Takes no section: the baud fixes are saved along with whichever port is saved.
    CFakeBaud2::SaveAll(*store);
}
