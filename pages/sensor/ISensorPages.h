#pragma once
// What the view and the main frame ask of the sensor pages. Each page implements its own.

#include "platform/WinTypes.h"

// The background page with the logo.
class IBackgroundPage
{
public:
    virtual ~IBackgroundPage() = default;
    // Where the logo goes and at what scale.
    virtual void PlaceImage(int x, int y, double scale) = 0;
};

class ISensorConnectionPage
{
public:
    virtual ~ISensorConnectionPage() = default;
    // The controls placed again for the page's size.
    virtual void LayoutControls() = 0;
    // The texts and layout in the current language; FALSE when a text was missing.
    virtual BOOL SetTexts() = 0;
};

class ISensorInformationPage
{
public:
    virtual ~ISensorInformationPage() = default;
    // The texts, and the information of the connected sensor.
    virtual BOOL FillInformation() = 0;
};

class ISensorCalibrationPage
{
public:
    virtual ~ISensorCalibrationPage() = default;
    virtual BOOL SetTexts() = 0;
};

class IDiagnosticPage
{
public:
    virtual ~IDiagnosticPage() = default;
    virtual BOOL SetTexts() = 0;
};

class IUserDataPage
{
public:
    virtual ~IUserDataPage() = default;
    virtual BOOL SetTexts() = 0;
};
