/*
 * Turns messages into calls on the port manager, from two sources. Device changes come in through
 * WindowProc directly; lending messages wait at the endpoint until ReceiveLending reads them and
 * passes each known one to the same WindowProc. The constructor derives the three message ids from
 * the channel's name and gives the manager the endpoint's handle, or null without a channel.
 */
#include "CDeviceChangeReceiver.h"

#include "CInterProcChannel.h"
#include "CInterProcMsg.h"
#include "CPortMan.h"

namespace
{
CString ChannelName(const std::shared_ptr<const CInterProcChannel>& channel)
{
    return channel ? channel->Name() : CString(CInterProcChannel::kDefaultName);
}
} // namespace

CDeviceChangeReceiver::CDeviceChangeReceiver(CPortMan* manager,
                                             std::shared_ptr<const CInterProcChannel> channel)
    : m_pManager(manager), m_uQuery(CInterProcMsg::RegisterMessage("Query_" + ChannelName(channel))),
      m_uReply(CInterProcMsg::RegisterMessage("Reply_" + ChannelName(channel))),
      m_uReturn(CInterProcMsg::RegisterMessage("Return_" + ChannelName(channel)))
{
    if (channel)
    {
        m_pEndpoint = std::make_unique<CInterProcEndpoint>(*channel);
        m_hWnd = m_pEndpoint->GetSafeHwnd();
    }
    if (m_pManager)
        m_pManager->AttachLendWindow(m_hWnd);
}

// Defined here because the header only declares CInterProcEndpoint, and unique_ptr needs the full
// type to delete it.
CDeviceChangeReceiver::~CDeviceChangeReceiver() = default;

int CDeviceChangeReceiver::Fd() const
{
    return m_pEndpoint ? m_pEndpoint->Fd() : -1;
}

LRESULT CDeviceChangeReceiver::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsClosing() || !m_pManager)
        return 0;
    if (message == WM_DEVICECHANGE)
    {
        // DBT_DEVNODES_CHANGED comes without a header and ends here with 0; the manager gets only
        // events that carry one.
        if (lParam && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVEPENDING ||
                       wParam == DBT_DEVICEREMOVECOMPLETE))
            return m_pManager->OnDeviceChange(wParam, lParam);
        return 0;
    }
    if (message == 0)
        return 0;
    // A broadcast reaches the sender's own endpoint too; it is not a request to itself.
    const bool fromSelf = m_hWnd && reinterpret_cast<HWND>(wParam) == m_hWnd;
    if (message == m_uQuery)
    {
        if (!fromSelf)
            m_pManager->OnLendQuery(reinterpret_cast<HWND>(wParam), lParam);
    }
    else if (message == m_uReturn)
    {
        if (!fromSelf)
            m_pManager->OnLendReturn();
    }
    else if (message == m_uReply)
        m_pManager->OnLendReply();
    return 0;
}

void CDeviceChangeReceiver::ReceiveLending(const std::function<bool()>& keepGoing)
{
    if (!m_pEndpoint)
        return;
    CString name;
    WPARAM wParam;
    LPARAM lParam;
    // The stop conditions are tested before Receive, so a message is not taken from the endpoint
    // once handling has to end.
    while (!IsClosing() && (!keepGoing || keepGoing()) && m_pEndpoint->Receive(name, wParam, lParam))
    {
        // Matched by name: a stranger's name is dropped and never fills the table of registered
        // messages.
        for (UINT id : {m_uQuery, m_uReturn, m_uReply})
            if (name == CInterProcMsg::MessageName(id))
                WindowProc(id, wParam, lParam);
    }
}
