#pragma once
// What the main frame asks of the measurement-settings page beyond its records.

class IMeasureAdjustPage
{
public:
    virtual ~IMeasureAdjustPage() = default;
    // Either of the two limit-check boxes is ticked.
    virtual bool IsLimitCheckSet() const = 0;
};
