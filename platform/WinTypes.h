#pragma once
// The small integer types and message ids the program's classes are written in.

#include <cstdint>

using UINT = unsigned int;
using DWORD = uint32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using BOOL = int;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
// A window handle names a registered message target; it stays unique for the process's life,
// so a message posted to a target that has gone is dropped rather than delivered elsewhere.
using HWND = struct HWND__*;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// A combo box or list box index that failed.
constexpr int CB_ERR = -1;
