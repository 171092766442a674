#pragma once
// The chart's fonts: a font made in one line, and a selector that puts a font (scaled for a
// printer when asked) into a drawing context for one drawing step.

#include "CDCEx.h"

class CQuickFont : public CFont
{
public:
    CQuickFont(const CString& face, int height, int weight, bool underline = false);
    explicit CQuickFont(const LOGFONT* lf);
    ~CQuickFont() override;
    CQuickFont(const CQuickFont&) = delete;
    CQuickFont& operator=(const CQuickFont&) = delete;
};

class CFontSelector
{
public:
    CFontSelector(CFont* font, CDCEx* dc, bool scaleForPrinter);
    virtual ~CFontSelector();
    CFontSelector(const CFontSelector&) = delete;
    CFontSelector& operator=(const CFontSelector&) = delete;

private:
    CFont m_scaled;
    CFont* m_pOld = nullptr;
    CDCEx* m_pDC;
};
