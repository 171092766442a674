#include "FuzzGui.h"

#include "platform/CClock.h"
#include "platform/CMessageQueue.h"
#include "platform/CWinApp.h"
#include "platform/CWnd.h"

#include <QApplication>
#include <memory>

namespace
{
struct CFuzzGui
{
    CFuzzGui() : queue(clock)
    {
        // A fuzzer runs without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!qApp)
            new QApplication(argc, argv);
        CWnd::SetQueue(&queue);
        InstallPreTranslateFilter();
        // Windows take the queue when they are made.
        parent = std::make_unique<CWnd>();
        parent->Create("FuzzParent", "", WS_POPUP, CRect(0, 0, 400, 250), nullptr, 0);
    }

    int argc = 1;
    char name[12] = "tormeda-fuz";
    char* argv[2] = {name, nullptr};
    CVirtualClock clock;
    CMessageQueue queue;
    std::unique_ptr<CWnd> parent;
};

CFuzzGui& Gui()
{
    // Never destroyed: the application outlives every window, to the process's end.
    static CFuzzGui* gui = new CFuzzGui;
    return *gui;
}
} // namespace

// The system's font library keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

CWnd& FuzzParentWindow()
{
    return *Gui().parent;
}

void FuzzFlushGui()
{
    CMessageQueue& queue = Gui().queue;
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    while (queue.HasPosted())
        queue.ProcessPending();
}
