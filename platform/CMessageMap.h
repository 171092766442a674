#pragma once
// Message maps: each window class keeps a static table of entries chained to its base class's
// table. A class's GetMessageMap builds its table once:
//
//   const CMessageMap* CMyPage::GetMessageMap() const
//   {
//       using M = MapOf<CMyPage>;
//       static const CMessageMap map{CDialog::GetMessageMap(),
//                                    {M::Command(1000, BN_CLICKED, &CMyPage::OnTare),
//                                     M::Message(WM_USER + 1, &CMyPage::OnRegister)}};
//       return &map;
//   }

#include "WinDefs.h"

#include <functional>
#include <vector>

class CWnd;
class CCmdUI;

enum class MsgKind
{
    Command,        // WM_COMMAND from id with code
    CommandRange,   // WM_COMMAND from first..last with code; the handler gets the id
    Notify,         // WM_NOTIFY from id with code
    Message,        // any numeric message
    Registered,     // a message id handed out by RegisterWindowMessage(name)
    UpdateUI,       // command update of id
    ReflectCommand, // a control's own WM_COMMAND notification, seen before its parent
    ReflectNotify,  // a control's own WM_NOTIFY, seen before its parent
};

struct MsgMapEntry
{
    MsgKind kind;
    UINT first = 0;
    UINT last = 0;
    UINT code = 0;
    const char* name = nullptr;
    // Runs the handler; for Reflect entries a FALSE result lets the parent see the
    // notification too.
    std::function<LRESULT(CWnd& wnd, UINT id, WPARAM wParam, LPARAM lParam)> call;
};

struct CMessageMap
{
    const CMessageMap* base = nullptr;
    std::vector<MsgMapEntry> entries;
};

// Process-wide ids from 0xC000 up, from the one table the port library shares
// (CRegisteredMessages.h); the same name gives the same id.
UINT RegisterWindowMessage(const char* name);

template <class T> struct MapOf
{
    static MsgMapEntry Command(UINT id, UINT code, void (T::*fn)())
    {
        return {MsgKind::Command,
                id,
                id,
                code,
                nullptr,
                [fn](CWnd& w, UINT, WPARAM, LPARAM) -> LRESULT
                {
                    (static_cast<T&>(w).*fn)();
                    return 0;
                }};
    }
    static MsgMapEntry CommandRange(UINT first, UINT last, UINT code, void (T::*fn)(UINT))
    {
        return {MsgKind::CommandRange,
                first,
                last,
                code,
                nullptr,
                [fn](CWnd& w, UINT id, WPARAM, LPARAM) -> LRESULT
                {
                    (static_cast<T&>(w).*fn)(id);
                    return 0;
                }};
    }
    static MsgMapEntry Notify(UINT id, UINT code, void (T::*fn)(NMHDR*, LRESULT*))
    {
        return {MsgKind::Notify,
                id,
                id,
                code,
                nullptr,
                [fn](CWnd& w, UINT, WPARAM, LPARAM lParam) -> LRESULT
                {
                    LRESULT result = 0;
                    (static_cast<T&>(w).*fn)(reinterpret_cast<NMHDR*>(lParam), &result);
                    return result;
                }};
    }
    static MsgMapEntry Message(UINT msg, LRESULT (T::*fn)(WPARAM, LPARAM))
    {
        return {MsgKind::Message, msg, msg, 0, nullptr, [fn](CWnd& w, UINT, WPARAM wParam, LPARAM lParam) {
                    return (static_cast<T&>(w).*fn)(wParam, lParam);
                }};
    }
    static MsgMapEntry Registered(const char* name, LRESULT (T::*fn)(WPARAM, LPARAM))
    {
        return {MsgKind::Registered, 0, 0, 0, name, [fn](CWnd& w, UINT, WPARAM wParam, LPARAM lParam) {
                    return (static_cast<T&>(w).*fn)(wParam, lParam);
                }};
    }
    static MsgMapEntry UpdateUI(UINT id, void (T::*fn)(CCmdUI*))
    {
        return {MsgKind::UpdateUI,
                id,
                id,
                0,
                nullptr,
                [fn](CWnd& w, UINT, WPARAM, LPARAM lParam) -> LRESULT
                {
                    (static_cast<T&>(w).*fn)(reinterpret_cast<CCmdUI*>(lParam));
                    return 0;
                }};
    }
    static MsgMapEntry ReflectCommand(UINT code, BOOL (T::*fn)())
    {
        return {MsgKind::ReflectCommand, 0, 0, code, nullptr, [fn](CWnd& w, UINT, WPARAM, LPARAM) -> LRESULT {
                    return (static_cast<T&>(w).*fn)();
                }};
    }
    static MsgMapEntry ReflectNotify(UINT code, BOOL (T::*fn)(NMHDR*, LRESULT*))
    {
        return {MsgKind::ReflectNotify,
                0,
                0,
                code,
                nullptr,
                [fn](CWnd& w, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT
                {
                    // wParam carries where the handler's answer goes (custom draw needs it).
                    LRESULT local = 0;
                    auto* result = wParam ? reinterpret_cast<LRESULT*>(wParam) : &local;
                    return (static_cast<T&>(w).*fn)(reinterpret_cast<NMHDR*>(lParam), result);
                }};
    }
};
