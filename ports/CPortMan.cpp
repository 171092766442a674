/*
 * Runs one port for an owner window: opens it by name, hands it received bytes and events, reopens
 * it when its device returns and grants it to another window on request. SelectPort stages
 * settings in m_sPending; ApplyAndOpen takes them over, has SelectPortObject provide the port
 * object and opens it. Received blocks pass from SendDataToOwner through m_dataQueue to Deliver on
 * the GUI thread, and byte counters tell HasListenedFor what is still on its way. m_csPortObject
 * guards the port object, and m_iState decides what the device and lending handlers may do.
 */
#include "CPortMan.h"

#include "CDeviceChangeHandler.h"
#include "CInterProcCommPortBorrow.h"
#include "CPort.h"
#include "CPortList.h"
#include "CThreadMan.h"

#include "platform/CClock.h"
#include "platform/CMessageQueue.h"

#include <cerrno>

namespace
{
// The pump target's only message: queued blocks wait.
constexpr UINT WM_PORT_DATA_WAKEUP = WM_APP + 0x61;
// Twenty attempts with a pause of 250 ms after each give an arriving device about 5 seconds to
// become openable, plus the time the opens take.
constexpr unsigned kRetryPauseMs = 250;
constexpr int kArrivalAttempts = 20;

// Turns a wake-up posted to the owner's queue into one DeliverQueuedSlice call, which moves
// delivery from the receiving thread to the GUI thread.
class CDataPump : public CMsgTarget
{
public:
    CDataPump(CMessageQueue& queue, CPortMan& manager) : CMsgTarget(queue), m_manager(manager) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PORT_DATA_WAKEUP)
        {
            m_manager.DeliverQueuedSlice();
            return 0;
        }
        return CMsgTarget::WindowProc(message, wParam, lParam);
    }

private:
    CPortMan& m_manager;
};
} // namespace

CPortMan::CPortMan(HWND owner, UINT eventMessage, UINT dataMessage, bool ownDeviceThread, bool portFlag,
                   const CPortServices& services)
    : m_services(services), m_bPortFlag(portFlag), m_dataQueue(services.nReceiveQueueBytes)
{
    // A port object exists from the start, because Write, WriteByte and Close use m_pPort without
    // a null check.
    m_pPort = CPort::Create(this, m_bPortFlag);
    m_pThreadHost = new CThreadMan();
    m_pThreadHost->SetPort(m_pPort);
    m_pPort->SetThreadHost(m_pThreadHost);
    m_pLending = m_services.makeLending ? m_services.makeLending(this) : nullptr;
    if (!m_pLending)
        m_pLending = std::make_unique<CInterProcCommPortBorrow>();
    m_services.portList.Refresh();
    m_pDefaultEventSink =
        std::make_unique<TSpecificPortFunctor2<CPortMan, bool, unsigned long, unsigned long>>(
            this, &CPortMan::PostEventToOwner);
    m_pDefaultDataSink =
        std::make_unique<TSpecificPortFunctor2<CPortMan, bool, unsigned char*, unsigned int>>(
            this, &CPortMan::SendDataToOwner);
    // Runs after the default sinks are made: Init sets null sinks, which SetDataSink and
    // SetEventSink replace with those defaults.
    Init(owner, eventMessage, dataMessage, ownDeviceThread);
}

CPortMan::~CPortMan()
{
    // Goes first, since it was given this manager: an arrival reported during the teardown could
    // otherwise reopen the port.
    m_pDeviceChange.reset();
    SaveToRegistry(m_services.pSettings, &m_services.portList.HiddenPorts());
    Close(false);
    // The port and its thread host point to each other, so both links are cut before either object
    // is deleted.
    m_pThreadHost->SetPort(nullptr);
    m_pPort->SetThreadHost(nullptr);
    delete m_pThreadHost;
    delete m_pPort;
    // Kept until now because Close(false) returns a borrowed port through it.
    m_pLending.reset();
    // Outlives the port, whose data sink may post to the pump until the port is closed.
    m_pDataPump.reset();
}

bool CPortMan::Init(HWND owner, UINT eventMessage, UINT dataMessage, bool ownDeviceThread)
{
    m_hOwner = owner;
    m_uEventMessage = eventMessage;
    m_uDataMessage = dataMessage;
    m_pDataPump.reset();
    // Without a message queue for the owner there is no pump, and SendDataToOwner sends each block
    // directly.
    if (CMessageQueue* queue = CMessageQueue::QueueOf(owner))
        m_pDataPump = std::make_unique<CDataPump>(*queue, *this);
    m_pDeviceChange.reset();
    HWND window = ownDeviceThread ? nullptr : owner;
    if (m_services.makeDeviceChangeHandler)
        m_pDeviceChange = m_services.makeDeviceChangeHandler(this, window);
    if (!m_pDeviceChange)
        m_pDeviceChange = std::make_unique<CDeviceChangeHandler>(this, window);
    // Null selects the owner-window sinks. This depends on the owner and message numbers stored
    // above, so it cannot move ahead of them.
    SetDataSink(nullptr);
    SetEventSink(nullptr);
    return true;
}

// Null asks for the default sink. Without a data message or an owner window, the sink already in
// place stays.
void CPortMan::SetDataSink(CPortDataSink* sink)
{
    if (sink)
        m_pDataSink = sink;
    else if (m_uDataMessage && m_hOwner)
        m_pDataSink = m_pDefaultDataSink.get();
}

void CPortMan::SetEventSink(CPortEventSink* sink)
{
    if (sink)
        m_pEventSink = sink;
    else if (m_uEventMessage && m_hOwner)
        m_pEventSink = m_pDefaultEventSink.get();
}

bool CPortMan::SendDataToOwner(unsigned char* bytes, unsigned int count)
{
    if (!m_uDataMessage || !m_hOwner)
        return true;
    if (!m_pDataPump)
    {
        ::SendMessage(m_hOwner, m_uDataMessage, count, reinterpret_cast<LPARAM>(bytes));
        return true;
    }
    // Counted before the push: a silence is vouched for only once these were analysed, or told lost.
    m_nBytesQueued += count;
    if (m_dataQueue.Push(bytes, count))
        m_pDataPump->PostMessage(WM_PORT_DATA_WAKEUP);
    return true;
}

void CPortMan::DeliverQueuedData()
{
    Deliver(false);
}

void CPortMan::DeliverQueuedSlice()
{
    Deliver(true);
}

// Hands queued entries to the owner in order. With slice set it stops once kDeliverySliceMs is
// used up and posts another wake-up, so the event loop gets a turn; otherwise it empties the
// queue. A call from another thread returns without delivering.
void CPortMan::Deliver(bool slice)
{
    if (!m_pDataPump || !m_pDataPump->Queue().IsGuiThread())
        return;
    // A handler that opens a modal box runs the event loop again, and with it the next wake-up.
    // The blocks behind the one being handled stay queued for the delivery already under way,
    // so the owner gets each block once, in order, and never while it still handles one.
    if (m_bDelivering)
        return;
    m_bDelivering = true;
    // Clears the flag on each way out, including the early return for a used-up slice. If it
    // stayed set, no later call would deliver anything.
    struct CDone
    {
        bool& flag;
        ~CDone() { flag = false; }
    } done{m_bDelivering};
    const IClock& clock = m_pDataPump->Queue().Clock();
    // The limit is checked only after an entry was handed over, so each wake-up makes progress
    // even when one handler takes longer than the slice.
    const uint64_t endMs = clock.MonotonicMs() + kDeliverySliceMs;
    CPortDataQueue::CEntry entry;
    while (m_dataQueue.Pop(entry))
    {
        // An entry with nLost set stands for dropped bytes. They are added to the counters as
        // well; otherwise queued and analysed would stay apart and HasListenedFor would see
        // waiting data for ever.
        if (entry.nLost != 0)
        {
            m_nBytesHanded += entry.nLost;
            if (m_uEventMessage && m_hOwner)
                ::SendMessage(m_hOwner, m_uEventMessage, PORT_EVENT_RECEIVE_LOST,
                              static_cast<LPARAM>(entry.nLost));
            m_nBytesAnalysed += entry.nLost;
        }
        else
        {
            m_nBytesHanded += entry.bytes.size();
            ::SendMessage(m_hOwner, m_uDataMessage, entry.bytes.size(),
                          reinterpret_cast<LPARAM>(entry.bytes.data()));
            // SendMessage returns when the owner's handler is done, so the bytes count as analysed
            // only now, while m_nBytesHanded already included them before the call.
            m_nBytesAnalysed += entry.bytes.size();
        }
        // The wake-up stays pending while entries wait: this one asks for the next turn.
        if (slice && clock.MonotonicMs() >= endMs && m_dataQueue.Size() != 0)
        {
            m_pDataPump->PostMessage(WM_PORT_DATA_WAKEUP);
            return;
        }
    }
}

const IClock& CPortMan::ReceiveClock() const
{
    return m_services.pReceiveClock ? *m_services.pReceiveClock : CSystemClock::Instance();
}

uint64_t CPortMan::ReceiveClockMs() const
{
    return ReceiveClock().MonotonicMs();
}

// Tells whether a silence is real: the port has been read through to the end of the span and no
// received byte waits for the owner. With sinceMs 1000, a last byte at 1030 and a span of 50, the
// read-through time must reach 1080. Without fromLastByte the span runs from sinceMs, so 1050 is
// enough.
bool CPortMan::HasListenedFor(uint64_t sinceMs, unsigned spanMs, bool fromLastByte, bool* bytesWaiting)
{
    if (bytesWaiting)
        *bytesWaiting = false;
    CCritLock lock(m_csPortObject);
    // With no running read loop, or a port that keeps no read-through time, there is nothing to
    // wait for; false here would keep a caller waiting for ever.
    if (!m_pPort || !m_pPort->IsLoopRunning() || !m_pPort->KeepsReadThrough())
        return true;
    // The read-through time first: the bytes read before it were queued before it was published.
    const uint64_t readThrough = m_pPort->ReadThroughMs();
    const uint64_t lastByte = fromLastByte ? m_pPort->LastByteMs() : 0;
    const uint64_t from = lastByte > sinceMs ? lastByte : sinceMs;
    // A handler that opened a modal loop has not finished with its block.
    const bool queued = m_bDelivering || m_nBytesQueued.load() != m_nBytesAnalysed.load();
    // A wait for the line to fall quiet asks the driver now: a receive thread that a busy machine
    // does not run leaves what came in the terminal's buffer, and an empty read it made before is
    // no account of those bytes. (A wait for a reply does not: a device that chatters would hold
    // it for ever.)
    unsigned unread = 0;
    const bool inTerminal = fromLastByte && m_pPort->GetInQueueCount(&unread) && unread > 0;
    if (readThrough != 0 && readThrough >= from + spanMs && !queued && !inTerminal)
        return true;
    if (bytesWaiting)
        *bytesWaiting = queued || inTerminal;
    m_pPort->RequestLook();
    return false;
}

// Posted rather than sent, so the calling thread does not wait for the owner window.
bool CPortMan::PostEventToOwner(unsigned long event, unsigned long param)
{
    if (m_uEventMessage && m_hOwner)
        ::PostMessage(m_hOwner, m_uEventMessage, event, static_cast<LPARAM>(param));
    return true;
}

bool CPortMan::Open(const CString& name, CPortDataSink* sink, unsigned blockSize)
{
    // Block size and sink are stored first because ApplyAndOpen passes them to the port from the
    // members.
    m_nBlockSize = blockSize;
    SetDataSink(sink);
    return SelectPort(name, false, true);
}

bool CPortMan::SelectPort(const CString& name, bool force, bool open)
{
    if (name.IsEmpty())
        return false;
    CPortList& list = m_services.portList;
    list.MakeKnown(name);
    // Naming the port that is already open, in whatever known spelling, succeeds without a reopen
    // unless force is set.
    if (!force && m_iState == PORT_STATE_OPEN && list.SameEntry(name, GetDevicePath()))
        return true;
    {
        CCritLock lock(m_csPortObject);
        // Starts from the current settings, so that only the display name changes. The valid flag
        // marks the copy as staged for ApplyAndOpen.
        m_sPending = *this;
        m_sPending.m_bSettingsValid = 1;
        m_sPending.m_strDisplayName = list.GetDisplayName(name);
    }
    return ApplyAndOpen(open);
}

bool CPortMan::ApplyAndOpen(bool open)
{
    {
        CCritLock lock(m_csPortObject);
        // Staged settings are taken over once. A reopen after an arrival or a returned loan has
        // usually nothing staged and goes on with the current ones.
        if (m_sPending.m_bSettingsValid)
        {
            CDcb::operator=(m_sPending);
            m_sPending.m_bSettingsValid = 0;
        }
    }
    if (!SelectPortObject())
    {
        // No open was tried that could leave an errno, so one is recorded here.
        m_iLastOpenErrno = ENOENT;
        return false;
    }
    // Stays 0 until an open succeeds; meanwhile GetStatusText can answer "Bad Config".
    m_bSettingsValid = 0;
    if (!open)
        return true;
    for (int attempt = 1;; ++attempt)
    {
        {
            CCritLock lock(m_csPortObject);
            const DCB settings = m_sDcb;
            if (m_pPort->Open(m_strDevicePath, &settings, m_pDataSink, m_nBlockSize, m_pEventSink,
                              m_dwEventMask))
            {
                m_iState = PORT_STATE_OPEN;
                m_bSettingsValid = 1;
                m_pPort->SetTimeouts(&m_sTimeouts);
                m_bKeepTrying = 0;
                m_iLastOpenErrno = 0;
                return true;
            }
            m_iLastOpenErrno = m_pPort->LastOpenErrno();
            m_strLastOpenDevice = m_strDevicePath;
            // The open closed whatever was open before; "open" would now be a lie, and a second
            // Open of the same name would return true with nothing open.
            if (m_iState == PORT_STATE_OPEN)
                m_iState = PORT_STATE_NOT_OPENED;
        }
        // Sleeps without the port lock, so that other threads get at the port object between two
        // attempts.
        m_services.sleeper.Sleep(kRetryPauseMs);
        // Without m_bKeepTrying, which OnDeviceChange sets for an arrival, the first failure ends
        // the loop. Clearing the flag keeps a later plain open from retrying.
        if (attempt >= kArrivalAttempts || !m_bKeepTrying)
        {
            m_bKeepTrying = 0;
            return false;
        }
    }
}

CString CPortMan::GetLastOpenDevice()
{
    CCritLock lock(m_csPortObject);
    return m_strLastOpenDevice;
}

int CPortMan::GetLastPortErrno()
{
    CCritLock lock(m_csPortObject);
    return m_pPort ? m_pPort->LastErrno() : 0;
}

bool CPortMan::SelectPortObject()
{
    CPortList& list = m_services.portList;
    const CString name = GetDisplayName();
    if (name.IsEmpty())
        return false;
    // Done before the lock is taken, so that writers do not wait while a discovery runs.
    list.MakeKnown(name);
    CCritLock lock(m_csPortObject);
    const int state = m_iState;
    // An open or granted port object is reused while its name and its node lead to the same entry.
    // Once the list has given the node to another device they differ, and a new object is built.
    const bool keep = m_pPort && (state == PORT_STATE_OPEN || state == PORT_STATE_GRANTED) &&
                      list.SameEntry(m_strDisplayName, m_strDevicePath);
    if (!keep)
    {
        // Writes that come while the old port closes (from a data handler it still serves) go to
        // a placeholder, never to a half-destroyed object.
        CPort* old = m_pPort;
        m_pPort = CPort::Create(this, m_bPortFlag);
        m_pThreadHost->SetPort(m_pPort);
        if (old)
        {
            old->Close(false);
            delete old;
        }
        // Both are looked up afresh: the name may be any known spelling, and the device may have
        // moved to another node since the last open.
        m_strDisplayName = list.GetDisplayName(name);
        m_strDevicePath = list.GetDevicePath(name);
        CPort* created = list.GetFactory(name)(this, m_bPortFlag);
        delete m_pPort;
        m_pPort = created;
    }
    m_pThreadHost->SetPort(m_pPort);
    m_pPort->SetThreadHost(m_pThreadHost);
    return m_pPort != nullptr;
}

bool CPortMan::Close(bool removed)
{
    CCritLock closeLock(m_csClose);
    CCritLock lock(m_csPortObject);
    // Set before the port closes, so that whatever looks at the state meanwhile no longer sees an
    // open port. REMOVED lets the next arrival reopen it; OFFLINE does not, so a requested close
    // lasts.
    m_iState = removed ? PORT_STATE_REMOVED : PORT_STATE_OFFLINE;
    const bool result = m_pPort->Close(removed);
    if (!removed)
        ReturnBorrowedPort();
    return result;
}

bool CPortMan::Write(const unsigned char* bytes, unsigned count)
{
    // The lock keeps SelectPortObject from replacing the port object in the middle of a write.
    CCritLock lock(m_csPortObject);
    return m_pPort->Write(bytes, count);
}

bool CPortMan::WriteString(CString frame)
{
    return Write(frame.bytes(), static_cast<unsigned>(frame.GetLength()));
}

bool CPortMan::WriteByte(unsigned char b)
{
    CCritLock lock(m_csPortObject);
    return m_pPort->WriteByte(b);
}

bool CPortMan::SetEventMask(CPortEventSink* sink, unsigned long mask)
{
    m_dwEventMask = mask;
    SetEventSink(sink);
    // When the port is not open, storing the mask and sink is enough: the next open passes them
    // on.
    if (m_iState != PORT_STATE_OPEN)
        return true;
    CCritLock lock(m_csPortObject);
    return m_pPort->InstallSinks(m_pDataSink, m_nBlockSize, m_pEventSink, m_dwEventMask);
}

// Events raised by the manager itself, such as arrival or lending, obey the same mask as the
// port's own and reach the sink on the calling thread.
void CPortMan::NotifyEvent(unsigned long code)
{
    if ((m_dwEventMask & code) && m_pEventSink)
        (*m_pEventSink)(code, 0);
}

CString CPortMan::GetStatusText()
{
    CCritLock lock(m_csPortObject);
    switch (m_iState.load())
    {
    case PORT_STATE_GRANTED:
        return "Granted";
    case PORT_STATE_OFFLINE:
    case PORT_STATE_REMOVED:
        return "OffLine";
    default:
        // The name appears only while the last open succeeded.
        return m_bSettingsValid ? m_strDisplayName : CString("Bad Config");
    }
}

DCB CPortMan::GetSettings()
{
    CCritLock lock(m_csPortObject);
    return m_sDcb;
}

void CPortMan::OnDeviceHungUp()
{
    // The destructor resets the handler before it closes the port, so a late hang-up may find
    // none.
    if (m_pDeviceChange)
        m_pDeviceChange->ReportHangUp();
}

// Returns a copy made under the lock, since SelectPortObject may rewrite the string on another
// thread.
CString CPortMan::GetDisplayName()
{
    CCritLock lock(m_csPortObject);
    return m_strDisplayName;
}

CString CPortMan::GetDevicePath()
{
    CCritLock lock(m_csPortObject);
    return m_strDevicePath;
}

// Returns 0 when the broadcast does not concern this port, 1 after an arrival that led to a reopen
// attempt, successful or not, and -1 after a removal.
LRESULT CPortMan::OnDeviceChange(WPARAM event, LPARAM header)
{
    if (m_iState == PORT_STATE_GRANTED)
        return 0;
    const bool arrival = event == DBT_DEVICEARRIVAL;
    if (!arrival && event != DBT_DEVICEREMOVEPENDING && event != DBT_DEVICEREMOVECOMPLETE)
        return 0;
    const auto* hdr = reinterpret_cast<const CDeviceBroadcast*>(header);
    if (!hdr)
        return 0;
    if (hdr->dwDeviceType != DBT_DEVTYP_PORT && hdr->dwDeviceType != DBT_DEVTYP_DEVICEINTERFACE)
        return 0;
    const CString& name = hdr->strName;
    CPortList& list = m_services.portList;
    // An arriving device may be new to the list, so it is looked for before SetPresent needs its
    // entry.
    if (arrival)
        list.MakeKnown(name);
    list.SetPresent(name, arrival);
    // By entry, not by node: another device on the node this port had is not this port.
    if (!IsOwnPort(name))
        return 0;
    if (arrival)
    {
        const int state = m_iState;
        // Only a port lost by removal or a failed open comes back by itself; one that is open or
        // was closed on request stays as it is.
        if (state != PORT_STATE_REMOVED && state != PORT_STATE_NOT_OPENED)
            return 0;
        m_bKeepTrying = 1;
        ApplyAndOpen(true);
        NotifyEvent(PORT_EVENT_ARRIVED);
        return 1;
    }
    // A pending and a complete removal may both arrive for one device. The first leaves the state
    // REMOVED, so the port is closed and the event sent just once.
    if (m_iState == PORT_STATE_OPEN)
    {
        Close(true);
        NotifyEvent(PORT_EVENT_REMOVED);
    }
    return -1;
}

bool CPortMan::IsOwnPort(const CString& name)
{
    // Two names the list does not know are not one port: a manager that has no port yet must
    // not grant every unknown name.
    CPortList& list = m_services.portList;
    const CString own = GetDisplayName();
    return !name.IsEmpty() && !own.IsEmpty() && list.Contains(name) && list.SameEntry(name, own);
}

LRESULT CPortMan::OnLendQuery(HWND asker, LPARAM param)
{
    CString name;
    m_pLending->ReadName(name);
    if (!IsOwnPort(name))
        return 0;
    // Closed before the reply, so that the asker finds the device free. Close sets OFFLINE, which
    // is why GRANTED is assigned after it.
    Close(false);
    m_iState = PORT_STATE_GRANTED;
    m_pLending->Reply(asker, param);
    NotifyEvent(PORT_EVENT_LENDING);
    return 0;
}

LRESULT CPortMan::OnLendReturn()
{
    CString name;
    m_pLending->ReadName(name);
    if (m_iState != PORT_STATE_GRANTED || !IsOwnPort(name))
        return 0;
    // Leaves GRANTED before the open, so that SelectPortObject builds a new port object. If the
    // open fails, the state stays NOT_OPENED and a later arrival can try again.
    m_iState = PORT_STATE_NOT_OPENED;
    ApplyAndOpen(true);
    NotifyEvent(PORT_EVENT_LENDING);
    return 0;
}

LRESULT CPortMan::OnLendReply()
{
    CString name;
    m_pLending->ReadName(name);
    m_iState = PORT_STATE_NOT_OPENED;
    if (IsOwnPort(name))
        m_pLending->RecordBorrowed(name);
    else
        ApplyAndOpen(true);
    return 0;
}

void CPortMan::AttachLendWindow(HWND window)
{
    m_pLending->Attach(window);
}

// Close calls this with m_csClose and m_csPortObject held, so ReturnBorrowed must not wait for a
// thread that needs either lock.
void CPortMan::ReturnBorrowedPort()
{
    m_pLending->ReturnBorrowed();
}
