#pragma once
// The frame's message, timer, command, control and page ids.

#include "display/IDiagramViewHost.h"
#include "display/IDisplayViewHost.h"
#include "pages/sensor/CalibDialogMessages.h"
#include "platform/WinTypes.h"

// Registrations: each child window announces itself with its own pointer in wParam (the
// displays' and the lamp's come with their views).
constexpr UINT WM_REGISTER_VIEW = 1024;
constexpr UINT WM_REGISTER_DLG_VMBK = 1025;
constexpr UINT WM_REGISTER_DLG_SENSOR_CONNECTION = 1026;
constexpr UINT WM_REGISTER_DLG_SENSOR_INFORMATION = 1027;
constexpr UINT WM_REGISTER_DLG_MEASURE_ADJUST = 1028;
constexpr UINT WM_REGISTER_DLG_DOCUMENTATION = 1029;
constexpr UINT WM_REGISTER_DLG_SENSOR_CALIBRATION = 1030;
constexpr UINT WM_REGISTER_DLG_MEASURE_DIAGRAM = 1031;
constexpr UINT WM_REGISTER_DLG_DIAGNOSTIC = 1032;
constexpr UINT WM_REGISTER_DLG_USER_DATA = 1033;
constexpr UINT WM_REGISTER_DLG_START_UP = 1260;

// Kinds that OnFrameMessage stores by: the displays 0 to 4, else the message id itself.
constexpr int REG_KIND_TORQUE = 0;
constexpr int REG_KIND_ANGLE = 1;
constexpr int REG_KIND_SPEED = 2;
constexpr int REG_KIND_POWER = 3;
constexpr int REG_KIND_LIGHT = 4;

// Pages by their dialog template.
constexpr UINT IDD_DLG_VMBK = 131;
constexpr UINT IDD_DLG_SENSOR_CONNECTION = 133;
constexpr UINT IDD_DLG_SENSOR_INFORMATION = 134;
constexpr UINT IDD_DLG_MEASURE_ADJUST = 135;
constexpr UINT IDD_DLG_DOCUMENTATION = 136;
constexpr UINT IDD_DLG_SENSOR_CALIBRATION = 137;
constexpr UINT IDD_DLG_MEASURE_DIAGRAM = 138;
constexpr UINT IDD_DLG_DIAGNOSTIC = 139;
constexpr UINT IDD_DLG_USER_DATA = 204;
constexpr UINT IDD_DLG_START_UP = 198;
constexpr UINT IDD_DLG_TRACE = 101;
constexpr UINT IDD_FORM_DISPLAY = 132;
constexpr UINT IDD_FORM_DIAGRAM = 184;
constexpr UINT IDD_FORM_LIGHT = 203;

// Bars and the tree.
constexpr UINT IDC_BAR_TORQUE = 123;
constexpr UINT IDC_BAR_SPEED = 124;
constexpr UINT IDC_BAR_ANGLE = 125;
constexpr UINT IDC_BAR_POWER = 126;
constexpr UINT IDC_BAR_NAVI = 127;
constexpr UINT IDC_BAR_DIAGRAM = 185;
constexpr UINT IDC_BAR_LIGHT = 186;
constexpr UINT IDC_TREE = 10001;

// View commands: the four displays and the IO/NIO lamp.
constexpr UINT ID_VIEW_TORQUE = 10013;
constexpr UINT ID_VIEW_LIGHT = 10017;
constexpr UINT ID_VIEW_DIAGRAM = 10018;
constexpr UINT ID_VIEW_NAVIGATION_BAR = 10019;
constexpr UINT ID_VIEW_STATUS_BAR = 10020;

// Frame timers.
constexpr UINT TIMER_STATUS_TEXT_RESET_REARM = 29;
constexpr UINT TIMER_PAGE_SWITCH_ENABLE = 30;
constexpr UINT TIMER_ACTIVATE_PORT_FAILED = 31;
constexpr UINT TIMER_ACTIVATE_NEXT_PORT = 32;
constexpr UINT TIMER_ACTIVATION_DONE_CLOSE_PORT = 33;
constexpr UINT TIMER_ACTIVATION_DONE_REFRESH_PORTS = 34;
constexpr UINT TIMER_ACTIVATION_DONE_HIDE_START_UP = 35;
constexpr UINT TIMER_SENSOR_ADJUSTMENT_CHECK = 36;
constexpr UINT TIMER_ACTIVATE_PORT_PREPARE = 38;
constexpr UINT TIMER_LONG_STATUS_DEVICE_CHECK = 39;
constexpr UINT TIMER_ACTIVATE_PORT_REQUEST_STATUS = 40;
constexpr UINT TIMER_ACTIVATE_PORT_REPLY_TIMEOUT = 41;
constexpr UINT TIMER_START_UP_SEARCH = 44;
constexpr UINT TIMER_START_UP_SEARCH_NEXT = 45;
constexpr UINT TIMER_NEW_BAUDRATE_CLOSE_PORT = 50;
constexpr UINT TIMER_NEW_BAUDRATE_SEARCH_AGAIN = 51;
constexpr UINT TIMER_RECONNECT_PORT = 52;
constexpr UINT TIMER_NEW_BAUDRATE_RESTART_DEVICE = 53;
constexpr UINT TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG = 54;
constexpr UINT TIMER_FRAME_FIT = 55;
// A signal's close put off by the sensor's initialisation or restart looks again.
constexpr UINT TIMER_CLOSE_AFTER_INITIALISATION = 56;

// The measurement page's timer that asks for the port tables again.
constexpr UINT TIMER_MEASURE_PAGE_PORT_RECHECK = 1;

// Status-bar panes after the message pane.
constexpr UINT ID_INDICATOR_TIME = 50782;
constexpr UINT ID_INDICATOR_WEEKDAY = 50783;
constexpr UINT ID_INDICATOR_DATE = 50784;

// Controls of the display views.
constexpr UINT IDC_BUTTON_TARE = 1000;
constexpr UINT IDC_BUTTON_MIN_RESET = 1001;
constexpr UINT IDC_BUTTON_MAX_RESET = 1002;

// File and view commands of the frame itself.
constexpr UINT ID_FILE_PRINT = 10004;
constexpr UINT ID_FILE_EXIT = 10005;
constexpr UINT ID_VIEW_RESET = 10021;
// The diagram view's timer that writes the diagram to its temporary file and prints the page.
constexpr UINT TIMER_DIAGRAM_PRINT = 12;
