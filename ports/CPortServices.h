#pragma once
// What a port manager is handed: the port list, the sleeper for its retry pauses, the settings
// store, and the makers of its device-change handler and lending object (null: the do-nothing
// ones).

#include "CPortDataQueue.h"

#include "platform/WinTypes.h"

#include <cstddef>
#include <functional>
#include <memory>

class CPortList;
class IClock;
class ISleeper;
class CSettingsStore;
class CPortMan;
class CDeviceChangeHandler;
class CInterProcCommPortBorrow;

struct CPortServices
{
    CPortList& portList;
    ISleeper& sleeper;
    CSettingsStore* pSettings = nullptr;
    std::function<std::unique_ptr<CDeviceChangeHandler>(CPortMan* manager, HWND window)>
        makeDeviceChangeHandler;
    std::function<std::unique_ptr<CInterProcCommPortBorrow>(CPortMan* manager)> makeLending;
    // Bytes received that may wait for the GUI thread; past them the I/O thread drops what it
    // reads and marks the loss (16 MB: minutes of the fastest stream).
    size_t nReceiveQueueBytes = CPortDataQueue::kDefaultBudgetBytes;
    // The clock the receive side stamps its listening with (null: the system's).
    IClock* pReceiveClock = nullptr;
};
