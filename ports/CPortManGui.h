#pragma once
// The port manager the protocol holds, with the filler of its port combobox.

#include "CPortMan.h"

class IPortComboBox;

class CPortManGui : public CPortMan
{
public:
    CPortManGui(HWND owner, UINT eventMessage, UINT dataMessage, bool ownDeviceThread, bool portFlag,
                const CPortServices& services)
        : CPortMan(owner, eventMessage, dataMessage, ownDeviceThread, portFlag, services)
    {
    }

    // Refreshes the list, fills the box with the present ports (emptied first with reset) and
    // selects selectName's entry, or nothing when the box has none.
    static void FillPortComboBox(IPortComboBox* combo, const CString& selectName, bool reset,
                                 CPortList& list);
};
