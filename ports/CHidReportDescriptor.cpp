/*
 * Walks the items of a HID report descriptor once, front to back, and turns them into a collection
 * tree and report lengths. Global items change a state that lasts until changed again, while local
 * usages wait for the next main item, which uses them up. Main items either add field bits to a
 * report's total or open and close collections. The lengths are worked out only after the walk has
 * ended with each collection closed. A false result can leave the output partly filled, so it must
 * be checked first.
 */
#include "CHidReportDescriptor.h"

#include <algorithm>
#include <map>

namespace
{
enum ItemType : uint8_t
{
    kMain = 0,
    kGlobal = 1,
    kLocal = 2,
};

enum MainTag : uint8_t
{
    kInput = 0x8,
    kOutput = 0x9,
    kCollection = 0xA,
    kFeature = 0xB,
    kEndCollection = 0xC,
};

enum GlobalTag : uint8_t
{
    kUsagePage = 0x0,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};

enum LocalTag : uint8_t
{
    kUsage = 0x0,
    kUsageMinimum = 0x1,
};

constexpr uint8_t kLongItem = 0xFE;
constexpr uint64_t kMaxReportBits = 0xFFFFull * 8;

struct GlobalState
{
    uint32_t usagePage = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

// Usage page in the high half, usage in the low half, as an extended usage has it.
uint32_t Extended(uint32_t value, unsigned size, uint32_t page)
{
    // A four-byte usage brings its own page, a shorter one takes the current page: 0x06 on page 1
    // becomes 0x00010006.
    return size == 4 ? value : (page << 16) | (value & 0xFFFF);
}

// Rounds the longest report up to whole bytes and adds one for the id byte: 512 bits give 64 + 1 =
// 65. With no report of the kind the result is 0, not 1.
uint16_t ByteLength(const std::map<uint32_t, uint64_t>& bitsById)
{
    uint64_t longest = 0;
    for (const auto& [id, bits] : bitsById)
        longest = std::max(longest, (bits + 7) / 8);
    return bitsById.empty() ? 0 : static_cast<uint16_t>(longest + 1);
}
} // namespace

namespace HidDescriptor
{
bool Parse(const uint8_t* bytes, size_t length, CHidParsedDescriptor& out)
{
    out = CHidParsedDescriptor{};
    GlobalState global;
    std::vector<GlobalState> pushed;
    std::vector<uint32_t> usages; // extended usages of the pending main item
    std::vector<uint16_t> open;   // node indices of the open collections
    // Bit totals for input, output and feature reports in that order, keyed by report id; id 0
    // collects the fields declared before a Report ID item.
    std::map<uint32_t, uint64_t> bits[3];
    bool topLevelSeen = false;

    size_t pos = 0;
    while (pos < length)
    {
        const uint8_t prefix = bytes[pos];
        if (prefix == kLongItem)
        {
            if (pos + 2 >= length)
                return false;
            // A long item is prefix, data size, tag, then the data, so a size byte of 2 moves on
            // by 5. The check above makes sure that the size byte can be read.
            pos += 3 + size_t(bytes[pos + 1]);
            if (pos > length)
                return false;
            continue;
        }
        // The prefix packs size, type and tag: 0x75 is one data byte, type 1 (global), tag 7
        // (report size). Size code 3 stands for four bytes.
        const unsigned size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        const uint8_t type = (prefix >> 2) & 3;
        const uint8_t tag = prefix >> 4;
        if (pos + 1 + size > length)
            return false;
        uint32_t value = 0;
        // Data is little-endian and taken as unsigned, so a single 0xFF is 255 and not -1.
        for (unsigned i = 0; i < size; ++i)
            value |= uint32_t(bytes[pos + 1 + i]) << (8 * i);
        pos += 1 + size;

        if (type == kMain)
        {
            switch (tag)
            {
            case kInput:
            case kOutput:
            case kFeature:
            {
                // Several main items can add fields to the same report, so the bits are summed per
                // id. Checking after each addition keeps the old total small enough that the
                // 64-bit sum cannot wrap, even with the largest size and count.
                auto& total = bits[tag == kInput ? 0 : tag == kOutput ? 1 : 2][global.reportId];
                total += uint64_t(global.reportSize) * global.reportCount;
                if (total > kMaxReportBits)
                    return false;
                break;
            }
            case kCollection:
            {
                CHidLinkCollectionNode node;
                const uint32_t usage = usages.empty() ? 0 : usages.front();
                node.LinkUsagePage = static_cast<uint16_t>(usage >> 16);
                node.LinkUsage = static_cast<uint16_t>(usage & 0xFFFF);
                // A top-level collection gets parent 0, just as a child of node 0 does, so Parent
                // alone does not tell the two apart.
                node.Parent = open.empty() ? 0 : open.back();
                node.CollectionType = static_cast<uint8_t>(value);
                if (open.empty() && !topLevelSeen)
                {
                    topLevelSeen = true;
                    out.caps.UsagePage = node.LinkUsagePage;
                    out.caps.Usage = node.LinkUsage;
                }
                out.nodes.push_back(node);
                // The index may be cut to 16 bits here, but a descriptor with that many nodes is
                // refused after the loop.
                open.push_back(static_cast<uint16_t>(out.nodes.size() - 1));
                break;
            }
            case kEndCollection:
                if (open.empty())
                    return false;
                open.pop_back();
                break;
            default:
                break;
            }
            // Local items hold for one main item only; without this, the usage of an input field
            // would name the next collection.
            usages.clear();
        }
        else if (type == kGlobal)
        {
            switch (tag)
            {
            case kUsagePage:
                global.usagePage = value & 0xFFFF;
                break;
            case kReportSize:
                global.reportSize = value;
                break;
            case kReportCount:
                global.reportCount = value;
                break;
            case kReportId:
                if (value == 0 || value > 0xFF)
                    return false;
                global.reportId = value;
                out.bNumberedReports = true;
                break;
            case kPush:
                pushed.push_back(global);
                break;
            case kPop:
                if (pushed.empty())
                    return false;
                // Restores the report id along with page, size and count; bNumberedReports stays
                // set.
                global = pushed.back();
                pushed.pop_back();
                break;
            default:
                break;
            }
        }
        else if (type == kLocal)
        {
            // A usage range stands for its first usage where a collection needs one.
            if (tag == kUsage || (tag == kUsageMinimum && usages.empty()))
                usages.push_back(Extended(value, size, global.usagePage));
        }
    }
    if (!open.empty() || out.nodes.empty() || out.nodes.size() > 0xFFFF)
        return false;
    out.caps.InputReportByteLength = ByteLength(bits[0]);
    out.caps.OutputReportByteLength = ByteLength(bits[1]);
    out.caps.FeatureReportByteLength = ByteLength(bits[2]);
    out.caps.NumberLinkCollectionNodes = static_cast<uint16_t>(out.nodes.size());
    return true;
}
} // namespace HidDescriptor
