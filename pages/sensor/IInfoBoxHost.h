#pragma once
// What the info box, the note box and the background page ask of the main frame. The frame
// implements it; the windows find it as the application's main window unless one is handed in.

class CWnd;

class IInfoBoxHost
{
public:
    virtual ~IInfoBoxHost() = default;
    virtual int GetLanguageOffset() = 0;
    // The view places its pages again in its client area (the background page's logo with them).
    virtual void RelayoutViewPages() {}
};

// The host of the application's main window, or null.
IInfoBoxHost* MainWindowInfoBoxHost();
