#pragma once
// Where a browse control's edit changes go: the handlers of the settings pages, reached through
// the main frame's page pointers. The main window implements it.

class CEdit;

class IBrowseChangeRoute
{
public:
    virtual ~IBrowseChangeRoute() = default;
    // The documentation page.
    virtual void OnChangeMWTargetDirectory(CEdit* edit) = 0;
    virtual void OnChangeIONIOTargetDirectory(CEdit* edit) = 0;
    virtual void OnChangeDMTargetDirectory(CEdit* edit) = 0;
    virtual void OnChangeIDENTTargetDirectory(CEdit* edit) = 0;
    // The measurement-settings page.
    virtual void OnChangeMeasureStartAddProg(CEdit* edit) = 0;
    virtual void OnChangeMeasureStopAddProg(CEdit* edit) = 0;
    // The parameter-set dialog of the measurement-settings page.
    virtual void OnChangeExpFileDirectory(CEdit* edit) = 0;
};
