#pragma once
// The services main builds once and hands to the application, which builds the frame with them.

#include "platform/CRect.h"
#include "platform/CString.h"

#include <functional>
#include <memory>
#include <vector>

class CSettingsStore;
class IPromptService;
class IScreens;
class ISystemFacts;
class IPerfCounter;
class ISleeper;
class CMessageQueue;
class CRestartHandshake;
class CPage;
class CDC;
struct CPortServices;
struct DamagedPortSettings;

struct CFrameServices
{
    CSettingsStore& store;
    IPromptService& prompt;
    const IScreens& screens;
    const ISystemFacts& facts;
    const IPerfCounter& perfCounter;
    CMessageQueue& queue;
    CPortServices& portServices;
    ISleeper* pSleeper = nullptr;
    const DamagedPortSettings* pDamagedPort = nullptr;
    CRestartHandshake* pRestart = nullptr;
    std::vector<CString> args{};
    // Ends the process at once, with no further saving (the repair of a damaged layout).
    std::function<void(int code)> exitProcess{};
    // Makes the printed page on a printer's context; null: the ordinary page.
    std::function<std::unique_ptr<CPage>(const CRect& rect, CDC* dc, int mapMode)> makePrintPage{};
};
