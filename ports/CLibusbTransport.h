#pragma once
// The pipes of a bulk device through libusb. The device path is its usbfs node
// (/dev/bus/usb/BBB/DDD); "<node>/Pipe00" is the first bulk IN endpoint, "<node>/Pipe01" the
// first bulk OUT endpoint. Both pipes of one device share one opened device.

#include "IUsbTransport.h"

std::unique_ptr<IUsbTransport> OpenLibusbPipe(const CString& path);
