#pragma once
// The window text of a control, as the parameter-set dialog stores it. Kept apart from the
// window-free value texts: only code that already has windows includes it.

#include "platform/CWnd.h"

inline CString GetControlText(const CWnd* control)
{
    return control ? control->GetWindowText() : CString();
}
