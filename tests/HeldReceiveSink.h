#pragma once
// Stands between a port's receive thread and its manager: once asked, it keeps the thread inside
// its next hand-over for a while, as a machine too busy to run that thread does. The first few
// bytes of that block (unless asked to hold it whole) go on before the hold, so that it falls inside a stream
// record; the rest, and what the sensor sends meanwhile, wait. It may instead wait for the hand-over that
// starts a given reply (STX and its command byte, or the command byte and the program's address of a reply
// split after its STX) and hold that one whole.

#include "ports/CPortManGui.h"

#include <atomic>
#include <chrono>
#include <thread>

class CHeldReceiveSink : public CPortDataSink
{
public:
    explicit CHeldReceiveSink(CPortMan& manager) : m_manager(manager) {}
    ~CHeldReceiveSink()
    {
        if (m_bInstalled)
        {
            m_manager.SetDataSink(nullptr);
            m_manager.SetEventMask(nullptr, m_dwEventMask);
        }
    }
    CHeldReceiveSink(const CHeldReceiveSink&) = delete;
    CHeldReceiveSink& operator=(const CHeldReceiveSink&) = delete;
    // Takes the manager's place on its open port (with the manager's event mask) until destroyed.
    void Install(unsigned long eventMask)
    {
        m_dwEventMask = eventMask;
        m_bInstalled = true;
        m_manager.SetDataSink(this);
        m_manager.SetEventMask(nullptr, eventMask);
    }
    // firstBytes 0 holds the whole block.
    void HoldNext(int ms, unsigned firstBytes = kFirstBytes)
    {
        m_firstBytes = firstBytes;
        m_holdMs = ms;
    }
    void HoldNextFrame(unsigned char command, int ms)
    {
        m_frameCommand = command;
        m_frameHoldMs = ms;
    }
    int Holds() const { return m_holds.load(); }
    // The thread is inside a hold now.
    bool Holding() const { return m_holding.load(); }
    bool operator()(unsigned char* bytes, unsigned count) override
    {
        const unsigned char command = m_frameCommand.load();
        if (m_frameHoldMs.load() > 0 && count >= 2 &&
            ((bytes[0] == 0x02 && bytes[1] == command) || (bytes[0] == command && bytes[1] == 0xFF)))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_frameHoldMs.exchange(0)));
            ++m_holds;
            return m_manager.SendDataToOwner(bytes, count);
        }
        if (const int ms = m_holdMs.exchange(0); ms > 0)
        {
            const unsigned wanted = m_firstBytes.load();
            const unsigned first = count > wanted ? wanted : 0;
            if (first > 0)
                m_manager.SendDataToOwner(bytes, first);
            m_holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            m_holding = false;
            ++m_holds;
            return m_manager.SendDataToOwner(bytes + first, count - first);
        }
        return m_manager.SendDataToOwner(bytes, count);
    }

private:
    static constexpr unsigned kFirstBytes = 3;
    CPortMan& m_manager;
    unsigned long m_dwEventMask = 0;
    bool m_bInstalled = false;
    std::atomic<int> m_holdMs{0};
    std::atomic<unsigned> m_firstBytes{kFirstBytes};
    std::atomic<int> m_holds{0};
    std::atomic<bool> m_holding{false};
    std::atomic<unsigned char> m_frameCommand{0};
    std::atomic<int> m_frameHoldMs{0};
};
