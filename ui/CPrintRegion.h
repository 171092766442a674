#pragma once
// A rectangular part of a page with its own origin, limits, background and title band.

#include "platform/WinDefs.h"

class CPage;

class CPrintRegion
{
public:
    virtual ~CPrintRegion() = default;
    // False when the region does not lie on the page; otherwise it is limited to the page's
    // output limits and its background is filled.
    virtual BOOL Create(CPage* page, int top, int left, int bottom, int right, UINT fillFlags);
    // A band at the region's top with the text; the region's rows begin below it.
    virtual void PrintTitle(const char* text, int pointSize, UINT textFlags, UINT fillFlags);
    virtual void PrintBorder();

    int m_iFirstRow = 0;
    int m_iFirstColumn = 0;
    int m_iTop = 0;
    int m_iLeft = 0;
    int m_iRight = 0;
    int m_iBottom = 0;
    UINT m_uFillFlags = 0;
    CPage* m_pPage = nullptr;
};
