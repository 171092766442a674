#pragma once
// The USB devices the port library knows by vendor and product id, all in one place.

#include <array>
#include <cstdint>
#include <span>

struct CUsbId
{
    uint16_t vendor;
    uint16_t product;
};

namespace UsbDeviceIds
{
// Point-of-sale HID devices that report through the HidPos format.
inline constexpr std::array<CUsbId, 2> kHidPos{{{0x0536, 0x0107}, {0x0536, 0x0127}}};
// HID devices whose data come in a feature report after a notification.
inline constexpr std::array<CUsbId, 1> kSurePosSio{{{0x0536, 0x0149}}};
// Devices driven through two bulk pipes. No such device is known yet; an id added here makes the
// bulk discovery list it.
inline constexpr std::array<CUsbId, 0> kBulk{};

inline bool Contains(std::span<const CUsbId> table, uint16_t vendor, uint16_t product)
{
    for (const CUsbId& id : table)
        if (id.vendor == vendor && id.product == product)
            return true;
    return false;
}
} // namespace UsbDeviceIds
