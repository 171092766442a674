#pragma once
// An item of the advanced combo box and the messages between the combo and its drop-down
// window.

#include "platform/CString.h"
#include "platform/WinTypes.h"

struct AdvComboItem
{
    CString strText;
    // 1: the item cannot be selected.
    DWORD bDisabled = 0;
    // Carried along with the item for its owner.
    DWORD dwData = 0;
    DWORD dwExtra = 0;
};

// To the combo: wParam = row of the drop-down window's item copy.
constexpr UINT WM_ADVCOMBO_ITEMCHOSEN = WM_USER + 1;
// To the combo: close the drop-down window.
constexpr UINT WM_ADVCOMBO_DROPCLOSED = WM_USER + 2;
// To a window of the drop-down family: take, or release, the mouse capture.
constexpr UINT WM_ADVCOMBO_SETCAPTURE = WM_USER + 3;
constexpr UINT WM_ADVCOMBO_RELEASECAPTURE = WM_USER + 4;

class CWnd;
// The drop-down's windows hand the mouse capture on to each other with the two messages above;
// true when message was one of them and has been served for window.
bool HandleDropCaptureMessage(CWnd& window, UINT message);
// To the combo: open the drop-down window, or close it when open.
constexpr UINT WM_ADVCOMBO_TOGGLEDROP = WM_USER + 101;

// The combo's own style bits.
constexpr DWORD ACBS_EDITINSET = 0x02;
constexpr DWORD ACBS_WIDELIST = 0x04;
constexpr DWORD ACBS_AUTOAPPEND = 0x08;
constexpr DWORD ACBS_AUTOSUGGEST = 0x10;
