#pragma once
// The request/acknowledge handshake between the GUI thread and a port's I/O thread.

#include "platform/CSync.h"

class CEventPair
{
public:
    CEventPair() = default;
    CEventPair(const CEventPair&) = delete;
    CEventPair& operator=(const CEventPair&) = delete;

    // Clears an old acknowledgement first, so WaitAck waits for the answer to this request.
    void Signal()
    {
        m_ack.Reset();
        m_request.Set();
    }
    // True (and consumed) when a request is waiting.
    bool Poll() { return m_request.TryConsume(); }
    void Acknowledge() { m_ack.Set(); }
    // -1 waits without limit.
    bool WaitAck(int timeoutMs) { return m_ack.Wait(timeoutMs); }
    void Reset()
    {
        m_request.Reset();
        m_ack.Reset();
    }
    CEvent& Request() { return m_request; }

private:
    CEvent m_request{false, false};
    CEvent m_ack{false, false};
};
