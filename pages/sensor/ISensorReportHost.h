#pragma once
// What the sensor report asks of the main frame beyond the information page's host: the
// user-data page it reads through, the documentation settings it is written under (switch,
// folder, prefix, separator, line end), the clock, the computer's name, the port manager's
// status and the messages. The frame implements it; a test hands the page a fake.

#include "platform/CString.h"
#include "platform/WinTypes.h"

class IClock;
class IUserDataPage;

class ISensorReportHost
{
public:
    virtual ~ISensorReportHost() = default;
    // Null while the page does not exist.
    virtual IUserDataPage* UserDataPage() = 0;
    virtual bool IsSensorReportOn() = 0;
    virtual CString GetSensorReportDirectory() = 0;
    virtual CString GetSensorReportPrefix() = 0;
    virtual CString GetReportColumnSeparator() = 0;
    virtual CString GetReportEndOfLine() = 0;
    virtual const IClock& ReportClock() = 0;
    virtual CString ReportComputerName() = 0;
    // The port manager's status text: the open port's name while one is open.
    virtual CString GetPortManagerStatusText() = 0;
    // "The file '<name>' cannot be opened ..." in the current language.
    virtual CString ReportFileInUseMessage(const CString& fileName) = 0;
    // A message box shown once the current message has been handled.
    virtual void ShowMessage(const CString& text, UINT flags) = 0;
};
