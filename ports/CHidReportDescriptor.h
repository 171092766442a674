#pragma once
// Our reading of a HID report descriptor: what the port classes need to know of a device, in
// the shape the HID variants were written for. Report byte lengths count the report-id byte
// (0 on a device without ids), so a device with 64-byte reports and no ids has length 65.

#include <cstddef>
#include <cstdint>
#include <vector>

struct CHidCaps
{
    // Of the first top-level collection.
    uint16_t Usage = 0;
    uint16_t UsagePage = 0;
    uint16_t InputReportByteLength = 0;
    uint16_t OutputReportByteLength = 0;
    uint16_t FeatureReportByteLength = 0;
    uint16_t NumberLinkCollectionNodes = 0;
};

// One collection of the descriptor; index 0 is the first top-level collection.
struct CHidLinkCollectionNode
{
    uint16_t LinkUsage = 0;
    uint16_t LinkUsagePage = 0;
    uint16_t Parent = 0;
    uint8_t CollectionType = 0;
};

struct CHidParsedDescriptor
{
    CHidCaps caps;
    std::vector<CHidLinkCollectionNode> nodes;
    // The reports carry an id byte on the wire (a Report ID item occurs).
    bool bNumberedReports = false;
};

namespace HidDescriptor
{
// False on a descriptor that is cut short, closes a collection it did not open, pops an empty
// state stack, leaves a collection open, uses report id 0, declares a report longer than 65535
// bytes, or has no collection at all.
bool Parse(const uint8_t* bytes, size_t length, CHidParsedDescriptor& out);
inline bool Parse(const std::vector<uint8_t>& bytes, CHidParsedDescriptor& out)
{
    return Parse(bytes.data(), bytes.size(), out);
}
} // namespace HidDescriptor
