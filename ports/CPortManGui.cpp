/*
 * Selects a port's combobox entry by its display name, refreshing the list first so box and lookup
 * use current entries.
 */
#include "CPortManGui.h"

#include "CPortList.h"
#include "IPortComboBox.h"

void CPortManGui::FillPortComboBox(IPortComboBox* combo, const CString& selectName, bool reset,
                                   CPortList& list)
{
    if (!combo)
        return;
    list.Refresh();
    list.FillComboBox(combo, reset);
    const int index = combo->FindString(-1, list.GetDisplayName(selectName));
    combo->SetCurSel(index);
}
