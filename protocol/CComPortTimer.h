#pragma once
// A timer target of the protocol driver: its ticks go to one handler on the GUI thread.

#include "CMessageQueue.h"

#include <functional>
#include <utility>

class CComPortTimer : public CMsgTarget
{
public:
    CComPortTimer(CMessageQueue& queue, std::function<void(UINT_PTR)> handler)
        : CMsgTarget(queue), m_handler(std::move(handler))
    {
    }
    // One-shot: the timer is killed before its handler runs, which may arm it again.
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        m_handler(id);
    }

private:
    std::function<void(UINT_PTR)> m_handler;
};
