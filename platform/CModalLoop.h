#pragma once
// A modal loop (a message box, a chooser, a modal dialog, a popup menu) runs every message that
// arrives while it is open: a close, a timer, a signal. Whatever would end or destroy a window
// that such a loop still uses waits until none is open: it asks to run then. A termination
// signal ends the open loops as if each had been cancelled.

#include <functional>

class CModalLoop
{
public:
    // One open modal loop, for as long as it lives. end, when given, ends that loop as a cancel
    // would (EndAll calls it).
    class CScope
    {
    public:
        explicit CScope(std::function<void()> end = {});
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        std::function<void()> m_end;
        CScope* m_pOuter;
        friend class CModalLoop;
    };

    // How many modal loops are open (nested), 0 when none is.
    static int Depth();
    // Runs action at once when no modal loop is open, else when the outermost one ends. It then
    // runs inside that loop's caller, so it should only post.
    static void WhenNoneOpen(std::function<void()> action);
    // Ends every open loop, innermost first, as a cancel would. Until the outermost has ended,
    // EndRequested() holds: a loop about to open does not, and a scripted one ends.
    static void EndAll();
    static bool EndRequested();
};
