#pragma once
// The one object through which an owner window uses its port: keeps the serial settings, finds
// the port in the port list, creates and opens the port object with the retry rule, carries
// received bytes and port events to the owner, writes, closes, answers a status text, and reacts
// to arrival and removal of its device and to lending requests.
//
// Received bytes: the I/O thread queues each block (bounded by a byte budget, see CPortDataQueue)
// and posts one wake-up; the GUI thread hands the blocks in order to the owner's data message
// handler (wParam count, lParam bytes). The I/O thread never waits for the GUI thread. Where the
// budget made it drop bytes, the owner's event message is sent in their place, in order with the
// data: PORT_EVENT_RECEIVE_LOST with the count of bytes lost.

#include "CDcb.h"
#include "CPortDataQueue.h"
#include "CPortFunctor.h"
#include "CPortServices.h"

#include "platform/CSync.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CPort;
class IClock;
class CThreadMan;
class CMsgTarget;
class CPortList;
class CDeviceChangeHandler;
class CInterProcCommPortBorrow;

class CPortMan : public CDcb
{
public:
    CPortMan(HWND owner, UINT eventMessage, UINT dataMessage, bool ownDeviceThread, bool portFlag,
             const CPortServices& services);
    ~CPortMan() override;
    CPortMan(const CPortMan&) = delete;
    CPortMan& operator=(const CPortMan&) = delete;

    bool Init(HWND owner, UINT eventMessage, UINT dataMessage, bool ownDeviceThread);
    void SetDataSink(CPortDataSink* sink);
    void SetEventSink(CPortEventSink* sink);
    bool SendDataToOwner(unsigned char* bytes, unsigned int count);
    bool PostEventToOwner(unsigned long event, unsigned long param);

    bool Open(const CString& name, CPortDataSink* sink = nullptr, unsigned blockSize = 256);
    bool SelectPort(const CString& name, bool force, bool open);
    bool ApplyAndOpen(bool open);
    bool Close(bool removed);
    bool Write(const unsigned char* bytes, unsigned count);
    bool WriteString(CString frame);
    bool WriteByte(unsigned char b);
    bool SetEventMask(CPortEventSink* sink, unsigned long mask);
    void NotifyEvent(unsigned long code);
    CString GetStatusText();

    LRESULT OnDeviceChange(WPARAM event, LPARAM header);
    LRESULT OnLendQuery(HWND asker, LPARAM param);
    LRESULT OnLendReturn();
    LRESULT OnLendReply();
    void AttachLendWindow(HWND window);
    void ReturnBorrowedPort();

    // For the port objects: the settings to apply, the name the baud fix table knows the port
    // by, and the sleeper.
    DCB GetSettings();
    CString GetDisplayName();
    ISleeper& Sleeper() const { return m_services.sleeper; }
    CPortList& PortList() const { return m_services.portList; }
    // I/O thread: the open device hung up; it is handled as removed.
    void OnDeviceHungUp();
    // GUI thread: hands every queued block to the owner, in order, one at a time; a call from a
    // nested event loop inside the owner's handler leaves the queue to the outer call. Elsewhere
    // it does nothing. For those who need all that came before them analysed.
    void DeliverQueuedData();
    // GUI thread: the same for about kDeliverySliceMs; what is left waits for the next wake-up,
    // posted behind the messages that came meanwhile, so that a long catch-up (a window held for
    // seconds at the fastest rate) lets paints, timers and clicks run in between.
    void DeliverQueuedSlice();
    static constexpr unsigned kDeliverySliceMs = 30;
    // Bytes handed to the owner so far; a count that did not move means the receive side has
    // brought nothing meanwhile.
    uint64_t BytesHandedOn() const { return m_nBytesHanded.load(); }
    // The clock the receive side keeps its listening on, in ms; a wait takes its start from it.
    const IClock& ReceiveClock() const;
    uint64_t ReceiveClockMs() const;
    // GUI thread: the receive side vouches for a silence. It has listened from sinceMs (or from
    // the last byte it read, when fromLastByte and that came later) for spanMs, and every byte it
    // took meanwhile has been handed to the owner and its handler has run. A receive thread that
    // did not run has not listened: then the loop is asked to look, and the caller asks again a
    // little later. True as well when no loop listens (nothing is open, or the kind of port keeps
    // no such account): there is nothing more to wait for. Bytes that wait unread in the queue
    // to the owner, or, for a wait from the last byte, in the terminal's buffer, are no silence
    // whatever the account says; bytesWaiting then tells the caller that the receive side is
    // behind, not the line quiet.
    bool HasListenedFor(uint64_t sinceMs, unsigned spanMs, bool fromLastByte = false,
                        bool* bytesWaiting = nullptr);

    int GetState() const { return m_iState.load(); }
    // Why the last open failed: its errno (0 after an open that succeeded, or when the kind of
    // port gives none) and the device it tried.
    int GetLastOpenError() const { return m_iLastOpenErrno.load(); }
    CString GetLastOpenDevice();
    // The port's errno of its last failed read or write (0: none).
    int GetLastPortErrno();
    CString GetDevicePath();
    bool IsKeepTrying() const { return m_bKeepTrying.load() != 0; }

    HWND GetOwnerWindow() const { return m_hOwner; }

protected:
    bool SelectPortObject();
    // The name is the manager's port: the list knows it as the entry the manager selected.
    bool IsOwnPort(const CString& name);

private:
    CPortServices m_services;
    bool m_bPortFlag;
    std::unique_ptr<CInterProcCommPortBorrow> m_pLending;
    CPort* m_pPort = nullptr;
    std::atomic<BYTE> m_bKeepTrying{0};
    std::atomic<int> m_iLastOpenErrno{0};
    CString m_strLastOpenDevice;
    CDcb m_sPending;
    COMMTIMEOUTS m_sTimeouts;
    unsigned m_nBlockSize = 256;
    unsigned long m_dwEventMask = 0;
    CPortEventSink* m_pEventSink = nullptr;
    std::unique_ptr<CPortEventSink> m_pDefaultEventSink;
    CPortDataSink* m_pDataSink = nullptr;
    std::unique_ptr<CPortDataSink> m_pDefaultDataSink;
    UINT m_uDataMessage = 0;
    UINT m_uEventMessage = 0;
    HWND m_hOwner = nullptr;
    CCriticalSection m_csPortObject;
    CCriticalSection m_csClose;
    std::unique_ptr<CDeviceChangeHandler> m_pDeviceChange;
    CThreadMan* m_pThreadHost = nullptr;
    CPortDataQueue m_dataQueue;
    // Bytes the I/O thread has given to the queue (also those the budget dropped) and the GUI
    // thread has taken from it.
    std::atomic<uint64_t> m_nBytesQueued{0};
    std::atomic<uint64_t> m_nBytesHanded{0};
    // Bytes whose handler has returned.
    std::atomic<uint64_t> m_nBytesAnalysed{0};
    // GUI thread only: a delivery is running further up the stack.
    bool m_bDelivering = false;
    void Deliver(bool slice);
    // Receives the wake-ups for queued data on the owner's GUI thread.
    std::unique_ptr<CMsgTarget> m_pDataPump;
};
