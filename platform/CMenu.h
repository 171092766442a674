#pragma once
// The menu model: items {id, text, flags, item data, popup}. It is realised as QMenuBar/QMenu
// only when shown, so positions, separators and id changes stay exact and can be tested
// without Qt. HMENU is the model object.
//
// Menu resources are text files res/menus/NNN.menu (POPUP "text" ... END, ITEM id "text",
// SEPARATOR) compiled into the program; LoadMenu turns one into the binary menu template
// (two header words; per item a flags word, an id word unless a popup, a zero-ended UTF-16
// text; 0x10 popup, 0x80 last of its level) and reads that, as other menu loaders can.

#include "CString.h"
#include "GdiDefs.h"
#include "WinDefs.h"

#include <QMenu>
#include <QPointer>
#include <memory>
#include <string_view>
#include <vector>

class CMenu;
class CWnd;
class QMenu;
class QMenuBar;
using HMENU = CMenu*;

constexpr WORD MF_END = 0x0080;

class CMenu
{
public:
    struct Item
    {
        UINT id = 0;
        CString text;
        UINT flags = MF_STRING;
        uintptr_t data = 0;
        std::unique_ptr<CMenu> popup;
    };

    CMenu() = default;
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU GetSafeHmenu() { return this; }
    BOOL LoadMenu(UINT id);
    BOOL LoadMenuIndirect(const std::vector<BYTE>& menuTemplate);
    BOOL CreateMenu();
    BOOL CreatePopupMenu() { return CreateMenu(); }
    BOOL DestroyMenu();

    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    // The command id at pos; -1 for a popup, 0 for a separator.
    UINT GetMenuItemID(int pos) const;
    CMenu* GetSubMenu(int pos) const;
    // Flags of the item (MF_BYCOMMAND or MF_BYPOSITION in flags); -1 when absent.
    UINT GetMenuState(UINT idOrPos, UINT flags) const;
    int GetMenuString(UINT idOrPos, CString& text, UINT flags) const;
    uintptr_t GetItemData(int pos) const;

    // A new popup (MF_POPUP) passes its menu as id; the menu then owns it, so it must come
    // from new.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);
    BOOL InsertMenu(UINT idOrPos, UINT flags, UINT_PTR id = 0, const char* text = nullptr);
    // Replaces text, flags and id; a popup item keeps its popup. A plain string item loses
    // MF_OWNERDRAW.
    BOOL ModifyMenu(UINT idOrPos, UINT flags, UINT_PTR newId = 0, const char* text = nullptr);
    BOOL RemoveMenu(UINT idOrPos, UINT flags);
    BOOL DeleteMenu(UINT idOrPos, UINT flags) { return RemoveMenu(idOrPos, flags); }
    // Previous state (MF_CHECKED / MF_GRAYED), or -1 when the item does not exist.
    UINT CheckMenuItem(UINT idOrPos, UINT flags);
    UINT EnableMenuItem(UINT idOrPos, UINT flags);

    // The item of a command anywhere below this menu.
    Item* FindCommand(UINT id, CMenu** owner = nullptr, int* pos = nullptr);
    const std::vector<Item>& Items() const { return m_items; }

    // Realisation: fills bar or menu with actions for the current model. Commands go to owner
    // as WM_COMMAND, hovering as WM_MENUSELECT; opening a popup runs owner's update pass.
    void RealizeMenuBar(QMenuBar* bar, CWnd* owner);
    void RealizePopup(QMenu* menu, CWnd* owner);
    QMenu* RealizedMenu() const { return m_realized.data(); }

    // Owner-drawn items (MF_OWNERDRAW) of a realised popup: measured and drawn by these, with
    // a DC that has the menu's font selected in both.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

    // Shows the menu at (x, y) through the installed menu runner. With TPM_RETURNCMD returns
    // the picked id (0 for none) and posts nothing; otherwise the pick reaches owner as one
    // posted WM_COMMAND and the result is TRUE.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const CRect* rect = nullptr);

private:
    Item* ItemAt(UINT idOrPos, UINT flags, CMenu** owner = nullptr, int* pos = nullptr);
    std::vector<Item> m_items;
    QPointer<QMenu> m_realized;
};

// Compiles the text form of a menu resource into the binary template; false with
// "name:line: message" in error.
bool CompileMenuText(std::string_view name, std::string_view text, std::vector<BYTE>& out, CString& error);
// The built-in menu resource of id as a binary template.
bool LoadMenuTemplate(UINT id, std::vector<BYTE>& out, CString* error = nullptr);
