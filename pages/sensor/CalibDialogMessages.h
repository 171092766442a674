#pragma once
// The registration messages of the adjustment wizard's dialogs: each announces itself to the
// main frame with its own pointer in wParam and 999 in lParam.

#include "platform/WinTypes.h"

constexpr UINT WM_REGISTER_DLG_CALIB_MSG_DO_CALIB = 1229;
constexpr UINT WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO = 1230;
constexpr UINT WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_END = 1231;
constexpr UINT WM_REGISTER_DLG_CALIB_MSG_WRONG_SCALE_VALUE = 1232;
constexpr UINT WM_REGISTER_DLG_CALIB_MSG_DELETE_CALIB = 1233;
