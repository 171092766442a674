#pragma once
// Lending the manager's port to another process of the program and borrowing one back. The port
// name travels in one shared block per channel and user ("MapFile_" + channel + "-" + uid, 1024
// bytes, UTF-16LE, zero-terminated) that every process of the channel maps; it is written
// immediately before the message that announces it and read when that message is handled. The
// block is made with mode 0600; one that is not the user's own, or that others may open, is
// ignored and lending is off.
//
// Built without a channel (as the manager does when it is handed no maker) there is no block and
// no endpoint folder: names are neither written nor read and nothing is sent.

#include "CInterProcMsg.h"

#include "platform/CSync.h"

#include <memory>
#include <mutex>

class CInterProcChannel;

class CInterProcCommPortBorrow : public CInterProcMsg
{
public:
    static constexpr size_t kBlockSize = 1024;
    // Room for 511 characters and the terminating zero.
    static constexpr size_t kMaxNameUnits = kBlockSize / 2;

    CInterProcCommPortBorrow();
    // The shared block's name for a channel, for the user this process runs as.
    static CString BlockName(const CString& channel);
    explicit CInterProcCommPortBorrow(std::shared_ptr<const CInterProcChannel> channel);
    ~CInterProcCommPortBorrow() override;

    // The name in the block, up to its terminator and never beyond the block; false (and empty)
    // without a block.
    bool ReadName(CString& out);
    // Writes the name into the block, cut to 511 characters, always terminated.
    bool WriteName(const CString& name);
    // Writes the name, then tells every process of the channel that the port is given back.
    void WriteNameAndReturn(HWND window, const CString& name);
    // Gives a port borrowed from another process back to it; nothing when none is borrowed.
    void ReturnBorrowed();
    // Notes the port that came back as the borrowed one and wakes whoever waits for the reply.
    void RecordBorrowed(const CString& name);
    // Tells the asking process that the port is free for it.
    void Reply(HWND asker, LPARAM param);
    void Attach(HWND window);

    HWND Window() const;
    CString BorrowedName() const;
    CEvent& ReplyEvent() { return m_evReply; }
    const CInterProcChannel* ChannelObject() const { return m_pChannel.get(); }
    bool HasBlock() const { return m_pView != nullptr; }

private:
    std::shared_ptr<const CInterProcChannel> m_pChannel;
    int m_hMapping = -1;
    unsigned char* m_pView = nullptr;
    size_t m_nViewSize = 0;
    CString m_strBorrowed;
    CEvent m_evReply{true, false};
    HWND m_hWindow = nullptr;
    // The device-change thread and the GUI thread both reach the block and the borrowed name.
    mutable std::mutex m_mutex;
};
