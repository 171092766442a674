#pragma once
// The list's in-place combo: an advanced combo box over one cell that tells its list when the
// user cancelled or completed the choice.

#include "CAdvComboBox.h"

class CXListCtrl;

class CXCombo : public CAdvComboBox
{
public:
    explicit CXCombo(CXListCtrl* list);

    void OnCancelChoice() override;
    void OnCompleteChoice() override;
    void OnKillFocus(CWnd* newWnd) override;

    CXListCtrl* m_pListCtrl;
    // The cell's rectangle in the list's client coordinates, where the combo shows.
    CRect m_rcCell;

protected:
    void OnHostAttached() override;
};
