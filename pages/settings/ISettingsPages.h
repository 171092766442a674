#pragma once
// What the main frame asks of the settings pages beyond their records. Each page implements its
// own.

#include "platform/WinTypes.h"

class IMeasureAdjustPage
{
public:
    virtual ~IMeasureAdjustPage() = default;
    // Either of the two limit-check boxes is ticked.
    virtual bool IsLimitCheckSet() const = 0;
    // Every control from the record, in the current language; FALSE when a text was missing.
    virtual BOOL UpdateControls() = 0;
};

class IDocumentationPage
{
public:
    virtual ~IDocumentationPage() = default;
    virtual BOOL UpdateControls() = 0;
};

class IMeasureDiagramPage
{
public:
    virtual ~IMeasureDiagramPage() = default;
    virtual BOOL UpdateControlTexts() = 0;
    // The angle-zero controls shown in the angle variant, hidden in the speed variant.
    virtual void ShowAngleZeroControls() = 0;
};
