#pragma once
// The navigation tree: items with their own colours and weight, clicks and expansions reported
// through one callback, items mapped to menu commands, and the command under the mouse told to
// the message window, whose status bar shows its prompt.

#include "platform/CTreeCtrl.h"

#include <map>
#include <memory>

class CMyTreeCtrl : public CTreeCtrl
{
public:
    // function(context, first text, second text, item data)
    using NotifyFunction = void (*)(void* context, CString first, CString second, DWORD itemData);

    struct Color_Font
    {
        COLORREF crText = static_cast<COLORREF>(-1);
        COLORREF crBack = static_cast<COLORREF>(-1);
        LOGFONT logfont{};
    };

    CMyTreeCtrl() = default;

    void SetNotifyCallback(NotifyFunction function, void* context);
    void SetItemBold(HTREEITEM item, BOOL bold);
    BOOL GetItemBold(HTREEITEM item) const;
    void SetItemColor(HTREEITEM item, COLORREF colour);
    void SetItemBkColor(HTREEITEM item, COLORREF colour);
    // The command of an item's data; with store set it becomes the hover command.
    bool MapItemToCommand(DWORD itemData, bool store);
    bool IsCommandItem(DWORD itemData) { return MapItemToCommand(itemData, false); }
    int GetHoverCommand() const { return m_nHoverCommand; }
    // The item whose text rectangle, widened 18 pixels to the left, holds the client point.
    HTREEITEM HitTestItem(CPoint pt) const;

    void OnMouseMove(UINT flags, CPoint pt) override;
    const CMessageMap* GetMessageMap() const override;

    CWnd* m_pMessageWnd = nullptr;
    BOOL m_bNotifyExpanded = TRUE;

protected:
    BOOL OnItemExpanded(NMHDR* hdr, LRESULT* result);
    BOOL OnClick(NMHDR* hdr, LRESULT* result);
    void SendPrompt();
    void ApplyLook(HTREEITEM item);

    struct Callback
    {
        NotifyFunction function = nullptr;
        void* context = nullptr;
    };
    std::unique_ptr<Callback> m_pCallback;
    CString m_strHoverText;
    DWORD m_nHoverItemData = 0;
    int m_nHoverCommand = -3;
    DWORD m_nLastHoverItemData = 0;
    std::map<void*, Color_Font> m_mapColorFont;
};
