#pragma once
// One cell's record of a CXListCtrl row; a row owns an array of them, one per column.

#include "platform/CString.h"
#include "platform/CSysInfo.h"

#include <vector>

struct XListCellData
{
    BOOL bEnabled = TRUE; // read from column 0's record
    BOOL bBold = FALSE;
    uintptr_t nMark = 0; // set to 1 when the user changes the cell
    int nImage = -1;
    CString strToolTip;
    BOOL bCombo = FALSE;
    BOOL bSortCombo = FALSE;
    std::vector<CString>* pComboStrings = nullptr; // the caller's items, not owned
    int nComboListHeight = 10;
    int nComboInitialSel = -1; // used once, when the combo first opens
    BOOL bEdit = FALSE;
    COLORREF crText = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF crBackground = GetSysColor(COLOR_WINDOW);
    BOOL bShowProgress = FALSE;
    int nProgressPercent = 0;
    CString strProgressText; // printf format with one int; empty gives "%d%%"
    BOOL bShowProgressText = TRUE;
    int nCheckedState = -1;
};
