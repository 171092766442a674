#include "CFrameValueViews.h"

#include "CMainFrame.h"

#include "display/CAFormDisplay.h"

CAFormDisplay* CFrameValueViews::Display(int display) const
{
    return dynamic_cast<CAFormDisplay*>(m_frame.GetDisplayView(display));
}

bool CFrameValueViews::IsFieldReady(int display, int field)
{
    CAFormDisplay* view = Display(display);
    return view && field >= 0 && field < 4 && view->m_bReady[field];
}

void CFrameValueViews::SetFieldText(int display, int field, const CString& text)
{
    if (CAFormDisplay* view = Display(display))
        view->SetFieldText(field, text);
}
