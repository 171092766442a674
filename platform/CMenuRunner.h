#pragma once
// The menu runner behind TrackPopupMenu, and the owner-draw hooks of realised popups.
//
// The program's runner shows the menu with QMenu::exec. Tests install a runner that records
// what the menu offers and answers with an id or with nothing, since a modal menu would wait
// for a user.

#include "CMenu.h"

#include <QString>
#include <vector>

class IMenuRunner
{
public:
    virtual ~IMenuRunner() = default;
    // Shows menu at the screen point; the picked command id, 0 for none.
    virtual UINT Run(CMenu& menu, CPoint screen, CWnd* owner) = 0;
};

class CQtMenuRunner : public IMenuRunner
{
public:
    UINT Run(CMenu& menu, CPoint screen, CWnd* owner) override;
};

// Records each menu's items and answers with the next scripted id (0 once the script is out).
class CRecordingMenuRunner : public IMenuRunner
{
public:
    struct Item
    {
        UINT id = 0;
        CString text;
        bool checked = false;
        bool separator = false;
        bool ownerDraw = false;
        bool popup = false;
    };
    UINT Run(CMenu& menu, CPoint screen, CWnd* owner) override;

    std::vector<UINT> answers;
    std::vector<std::vector<Item>> shown;
    std::vector<CPoint> points;
};

// Installs runner for every later TrackPopupMenu (not owned); null returns to CQtMenuRunner.
void SetMenuRunner(IMenuRunner* runner);
IMenuRunner& GetMenuRunner();

// The text an owner-drawn action carries so the menu style finds its item.
QString OwnerDrawTag(int index);
// Lets menu's style measure and draw the owner-drawn items of model.
void InstallOwnerDraw(QMenu* menu, CMenu* model);
