/*
 * Starts sizing by handing the object's current rectangle to the tracker.
 */
#include "CXGraphObject.h"

CRect CXGraphObject::BeginSize()
{
    m_bSizing = true;
    m_Tracker.m_nStyle = CRectTracker::hatchedBorder | CRectTracker::resizeOutside;
    m_Tracker.m_rect = m_rect;
    return m_Tracker.m_rect;
}
