#pragma once
// The program from its services to the end of its message loop. main runs it; the end-to-end
// tests run the same in-process, with a prompt service of their own and a hook that drives the
// running program.

#include "platform/CString.h"

#include <functional>
#include <vector>

class CProgramServices;
class CTormedaApp;
class IPromptService;

struct CProgramRun
{
    // Null: Qt's message boxes.
    IPromptService* pPrompt = nullptr;
    // Called once the frame exists, just before the message loop runs.
    std::function<void(CProgramServices&, CTormedaApp&)> started;
};

// Needs a QApplication. Answers the exit code of the process.
int RunTormeda(const std::vector<CString>& args, const CProgramRun& run = {});
