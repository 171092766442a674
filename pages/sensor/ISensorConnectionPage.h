#pragma once
// What the view asks of the sensor-connection page when its size changes.

class ISensorConnectionPage
{
public:
    virtual ~ISensorConnectionPage() = default;
    virtual void LayoutControls() = 0;
};
