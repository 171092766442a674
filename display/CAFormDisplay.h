#pragma once
// The four digital displays: current value, tare, minimum and maximum of one measurand, each as
// number, blank and unit, with the TARE, MIN Reset and MAX Reset buttons. The frame formats the
// numbers and pushes the texts; a view adds the unit, takes at most one text per field every
// 100 ms and hands its buttons to the frame. The four classes differ only in their row of
// DisplayViewKind.

#include "IDisplayViewHost.h"

#include "platform/CButton.h"
#include "platform/CEdit.h"
#include "platform/CView.h"

// What one display view is made of.
struct DisplayViewKind
{
    int measurand;        // MV_TORQUE to MV_POWER
    UINT firstTimer;      // the value field's timer; tare, minimum and maximum follow
    UINT registerMessage; // posted to the main window at the first initial update
    const int* unitIds;   // the unit string ids the view shows
    int unitCount;
    const char* otherUnit; // the whole text for any other unit id
    void (IDisplayViewHost::*tare)();
    void (IDisplayViewHost::*resetMin)();
    void (IDisplayViewHost::*resetMax)();
};

class CAFormDisplay : public CFormView
{
public:
    // Field indexes of m_bReady and of the field timers.
    enum
    {
        FIELD_VALUE = 0,
        FIELD_TARE = 1,
        FIELD_MIN = 2,
        FIELD_MAX = 3
    };
    static constexpr UINT IDD = 132;

    explicit CAFormDisplay(const DisplayViewKind& kind);

    // Each writes its text with the unit at once and lets its field rest for 100 ms.
    void SetValueText(const CString& text) { SetFieldText(FIELD_VALUE, text); }
    void SetTareText(const CString& text) { SetFieldText(FIELD_TARE, text); }
    void SetMinText(const CString& text) { SetFieldText(FIELD_MIN, text); }
    void SetMaxText(const CString& text) { SetFieldText(FIELD_MAX, text); }
    void SetFieldText(int field, const CString& text);

    void OnTare();
    void OnMinReset();
    void OnMaxReset();
    // Removes an applied tare; without one nothing happens.
    void ResetTare();

    void OnTimer(UINT_PTR id) override;
    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void DoDataExchange(CDataExchange* pDX) override;
    const CMessageMap* GetMessageMap() const override;

    const DisplayViewKind& Kind() const { return m_kind; }

    CEdit m_editValue;
    CEdit m_editTare;
    CEdit m_editMin;
    CEdit m_editMax;
    CButton m_btnTare;
    CButton m_btnMinReset;
    CButton m_btnMaxReset;
    BOOL m_bFirstUpdate = TRUE;
    IDisplayViewHost* m_pMainFrame = nullptr;
    // 1 while a field takes a new text: value, tare, minimum, maximum.
    bool m_bReady[4] = {true, true, true, true};

protected:
    // The text with the measurand's current unit; "---" stays alone.
    CString FormatWithFixedUnit(const CString& value) const;
    // The frame this view belongs to: the registered one, else the application's main window.
    IDisplayViewHost* Host() const;
    int LanguageOffset() const;

private:
    CEdit& FieldEdit(int field);
    const DisplayViewKind& m_kind;
};

class CAFormTorque : public CAFormDisplay
{
public:
    CAFormTorque();
    // autoUnit 1: value is a torque in cN·m, shown in the unit of its decade (kN·m to mN·m);
    // numberOut and unitOut are written only together, unitIdOut alone. Otherwise the view's
    // current unit.
    CString FormatWithUnit(const CString& value, int autoUnit, CString* numberOut, CString* unitOut,
                           int* unitIdOut) const;
};

class CAFormAngle : public CAFormDisplay
{
public:
    CAFormAngle();
    CString FormatWithUnit(const CString& value) const { return FormatWithFixedUnit(value); }
};

class CAFormSpeed : public CAFormDisplay
{
public:
    CAFormSpeed();
    CString FormatWithUnit(const CString& value) const { return FormatWithFixedUnit(value); }
};

class CAFormPower : public CAFormDisplay
{
public:
    CAFormPower();
    CString FormatWithUnit(const CString& value) const { return FormatWithFixedUnit(value); }
};
