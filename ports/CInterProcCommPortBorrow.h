#pragma once
// Lending the manager's port to another process of the program and borrowing one back. This one
// has no channel to other processes: it reads no name, lends nothing and borrows nothing. A
// lending object on a real channel takes its place through CPortServices.

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CInterProcCommPortBorrow
{
public:
    CInterProcCommPortBorrow() = default;
    virtual ~CInterProcCommPortBorrow() = default;
    CInterProcCommPortBorrow(const CInterProcCommPortBorrow&) = delete;
    CInterProcCommPortBorrow& operator=(const CInterProcCommPortBorrow&) = delete;

    // The port name another process asks for or gives back.
    virtual CString ReadName() { return CString(); }
    // Tells the asking process that the port is free for it.
    virtual void Reply(HWND /*asker*/, LPARAM /*param*/) {}
    // Notes the port that came back as the borrowed one and wakes whoever waits for the reply.
    virtual void SetBorrowedPort(const CString& /*name*/) {}
    // Gives a port borrowed from another process back to it.
    virtual void ReturnBorrowedPort() {}
    virtual void AttachWindow(HWND /*window*/) {}
};
