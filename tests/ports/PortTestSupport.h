#pragma once
// Pseudo-terminals as serial devices, an owner window that records what the port manager sends
// it, and a sleeper that only counts.

#include "ports/CComNumberStore.h"
#include "ports/CPortList.h"
#include "ports/CPortManGui.h"
#include "ports/CSerialDiscovery.h"

#include "platform/CClock.h"
#include "platform/CMessageQueue.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

// The far end of a pseudo-terminal; the slave side is what the port opens.
// Runs the GUI thread's messages until done() or the time is up.
inline bool PumpQueueUntil(CMessageQueue& queue, const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        queue.ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class CPty
{
public:
    CPty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_slavePath = ptsname(m_master);
    }
    ~CPty()
    {
        if (m_master >= 0)
            close(m_master);
    }
    int Master() const { return m_master; }
    const std::string& SlavePath() const { return m_slavePath; }
    // The far end goes away: the slave side hangs up, and no device event tells of it.
    void CloseMaster()
    {
        if (m_master >= 0)
            close(m_master);
        m_master = -1;
    }
    bool WriteAll(const void* data, size_t len)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        while (len > 0)
        {
            ssize_t n = write(m_master, p, len);
            if (n <= 0)
                return false;
            p += n;
            len -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    int m_master = -1;
    std::string m_slavePath;
};

class CCountingSleeper : public ISleeper
{
public:
    void Sleep(unsigned ms) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(ms);
    }
    std::vector<unsigned> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    std::mutex m_mutex;
    std::vector<unsigned> m_calls;
};

// The owner window: records data blocks (with the thread they arrived on) and events.
class CRecordingOwner : public CMsgTarget
{
public:
    using CMsgTarget::CMsgTarget;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PORT_DATA_RECEIVED)
        {
            const auto* p = reinterpret_cast<const unsigned char*>(lParam);
            m_blocks.emplace_back(p, p + wParam);
            m_threads.push_back(std::this_thread::get_id());
            m_received.insert(m_received.end(), p, p + wParam);
        }
        else if (message == WM_PORT_EVENT)
            m_events.emplace_back(wParam, lParam);
        return 0;
    }
    std::vector<std::vector<unsigned char>> m_blocks;
    std::vector<std::thread::id> m_threads;
    std::vector<unsigned char> m_received;
    std::vector<std::pair<WPARAM, LPARAM>> m_events;
};

// A port list that finds the given pseudo-terminals as "PATH=DESCRIPTION" extra ports.
struct CPortTestWorld
{
    explicit CPortTestWorld(std::string extraPorts = {}, size_t queueBytes = CPortDataQueue::kDefaultBudgetBytes)
        : m_extra(std::move(extraPorts)), numbers(nullptr), queue(CSystemClock::Instance()),
          owner(queue), services{list, sleeper, nullptr, {}, {}, queueBytes}
    {
        list.AddSource(std::make_unique<CExtraPortsSource>(numbers, [this] { return CString(m_extra); }));
    }
    // Runs the GUI thread's messages until done() or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return PumpQueueUntil(queue, done, timeoutMs);
    }
    std::unique_ptr<CPortManGui> MakeManager()
    {
        return std::make_unique<CPortManGui>(owner.GetSafeHwnd(), WM_PORT_EVENT, WM_PORT_DATA_RECEIVED, true,
                                             false, services);
    }

    std::string m_extra;
    CComNumberStore numbers;
    CPortList list;
    CCountingSleeper sleeper;
    CMessageQueue queue;
    CRecordingOwner owner;
    CPortServices services;
};

// Sets a manager up as the protocol does: 8N1 without handshake at the given rate.
inline void SetProtocolSettings(CPortMan& man, DWORD rate)
{
    man.m_sDcb.BaudRate = rate;
    man.m_sDcb.ByteSize = 8;
    man.m_sDcb.Parity = 0;
    man.m_sDcb.StopBits = 0;
    man.SetFlowControl(0);
}
