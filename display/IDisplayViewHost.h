#pragma once
// What the digital displays and the IO/NIO lamp need of the main frame. The frame implements it;
// a view finds it as the application's main window.

#include "platform/WinTypes.h"

// The registration messages the views post to the main window at their first initial update,
// with the view in wParam and REGISTER_VIEW_MARK in lParam.
constexpr UINT WM_REGISTER_TORQUE = 1010;
constexpr UINT WM_REGISTER_ANGLE = 1014;
constexpr UINT WM_REGISTER_SPEED = 1018;
constexpr UINT WM_REGISTER_POWER = 1022;
constexpr UINT WM_REGISTER_LIGHT = 1325;
constexpr LPARAM REGISTER_VIEW_MARK = 222;

class IDisplayViewHost
{
public:
    virtual ~IDisplayViewHost() = default;

    // measurand: MV_TORQUE to MV_POWER. The tare-off flag is 1 while no tare is applied.
    virtual int GetTareOffFlag(int measurand) = 0;
    virtual void SetTareOffFlag(int measurand, int flag) = 0;
    // The string id of the unit the measurand is shown in.
    virtual int GetUnitStringId(int measurand) = 0;
    virtual int GetLanguageOffset() = 0;

    virtual void OnTareTorque() = 0;
    virtual void OnTareAngle() = 0;
    virtual void OnTareSpeed() = 0;
    virtual void OnTarePower() = 0;
    virtual void ResetMinTorque() = 0;
    virtual void ResetMinAngle() = 0;
    virtual void ResetMinSpeed() = 0;
    virtual void ResetMinPower() = 0;
    virtual void ResetMaxTorque() = 0;
    virtual void ResetMaxAngle() = 0;
    virtual void ResetMaxSpeed() = 0;
    virtual void ResetMaxPower() = 0;
};
