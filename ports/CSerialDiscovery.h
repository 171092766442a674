#pragma once
// Discovery of serial ports: the ttys that udev lists (real ports only) and the devices named in
// TORMEDA_EXTRA_PORTS ("PATH" or "PATH=DESCRIPTION", separated by ';') that udev does not list,
// such as a pseudo-terminal or a socat link. Each gets a "COMn" name with a stable number and the
// display name "COMn   <description> (<node>)".

#include "CComNumberStore.h"
#include "CPortList.h"

#include <functional>
#include <vector>

// What discovery reads of one udev tty.
struct CTtyDevice
{
    CString strNode;         // /dev/ttyUSB0
    bool bHasDriver = false; // the tty sits on a device with a driver (not a virtual console)
    CString strDriver;       // the driver of that device (ftdi_sio, serial8250, ...)
    CString strSerialType;   // the serial core's "type"; "0" is a ttyS without a UART behind it
    CString strIdSerial;     // ID_SERIAL: vendor and model, and the serial number if there is one
    CString strInterfaceNum; // ID_USB_INTERFACE_NUM, tells apart the ports of one adapter
    CString strIdPath;       // ID_PATH
    CString strProduct;      // the USB device's product text
    CString strModel;        // ID_MODEL_FROM_DATABASE or ID_MODEL
    CString strSerialShort;  // ID_SERIAL_SHORT: the serial number alone; empty without one
};

namespace SerialDiscovery
{
bool IsRealSerialPort(const CTtyDevice& tty);
CString Identity(const CTtyDevice& tty);
CString Description(const CTtyDevice& tty);
// The kind word by driver name, upper-cased, first match.
DWORD KindOfDriver(const CString& driver);
// Adds the "COMn" entry of a serial device, or finds the one of its identity again.
void AddSerialPort(CPortList& list, CComNumberStore& numbers, const CString& node, const CString& identity,
                   const CString& description, DWORD kind);
// Parses TORMEDA_EXTRA_PORTS; entries without a path are skipped.
std::vector<std::pair<CString, CString>> ParseExtraPorts(const CString& text);
} // namespace SerialDiscovery

class CUdevSerialSource : public IPortDiscoverySource
{
public:
    using Enumerator = std::function<std::vector<CTtyDevice>()>;
    // Default: the ttys udev lists; tests hand in theirs.
    explicit CUdevSerialSource(CComNumberStore& numbers, Enumerator enumerate = {});
    void Discover(CPortList& list) override;
    static std::vector<CTtyDevice> Enumerate();

private:
    CComNumberStore& m_numbers;
    Enumerator m_enumerate;
};

class CExtraPortsSource : public IPortDiscoverySource
{
public:
    // getenv by default; tests hand in the text.
    explicit CExtraPortsSource(CComNumberStore& numbers, std::function<CString()> readSetting = {});
    void Discover(CPortList& list) override;

private:
    CComNumberStore& m_numbers;
    std::function<CString()> m_readSetting;
};
