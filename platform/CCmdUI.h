#pragma once
// Command update: asks the command target whether a menu item or a status-bar pane is enabled,
// checked and what it reads. The sink (menu item, pane) applies what the handler says.

#include "CString.h"
#include "WinDefs.h"

#include <functional>

class CWnd;
class CMenu;

class CCmdUI
{
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr; // the popup the item is in, when a menu item
    CWnd* m_pOther = nullptr; // the bar, when a pane
    bool m_bEnableChanged = false;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetText(const char* text);

    // Routes the update to target. An item whose target has neither an update handler nor a
    // command handler is disabled when disableIfNoHandler is set, as the framework does for
    // menus.
    bool DoUpdate(CWnd* target, bool disableIfNoHandler);

    // What the sink does with the answers; a menu or a pane installs these.
    std::function<void(bool)> onEnable;
    std::function<void(int)> onCheck;
    std::function<void(const CString&)> onText;
};
