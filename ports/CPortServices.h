#pragma once
// What a port manager is handed: the port list, the sleeper for its retry pauses, the settings
// store, and the makers of its device-change handler and lending object (null: the do-nothing
// ones).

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
    // Received blocks that may wait for the GUI thread before the I/O thread stops reading.
    size_t nReceiveQueueBlocks = 64;
    // The clock the receive side stamps its listening with (null: the system's).
    IClock* pReceiveClock = nullptr;
};
