/*
 * Checks small helpers for port and device names, file removal and jumps of a measured value.
 * Helpers that can complain get a recording prompt, so the tests count messages instead of meeting
 * a dialog. The jump helpers keep their memory in a double owned by the caller, so the order of
 * the calls decides what they answer.
 */
#include "app/SharedUtilities.h"

#include "TempDir.h"
#include "platform/CPrompt.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

TEST(SharedUtilities, PortIndexFromName)
{
    struct Row
    {
        const char* name;
        const char* want;
    };
    // The number is read after COM in capitals, with or without a bracket before it, and needs no
    // closing bracket. With two opening brackets, as in "a [b [COM3]", the answer is empty.
    const Row rows[] = {{"x [COM5]y", "5"}, {"x [com5]", ""},         {"USB Serial [COM12]", "12"},
                        {"COM7", "7"},      {"Port ohne Nummer", ""}, {"a [b [COM3]", ""},
                        {"[COM]", ""},      {"[COM42", "42"}};
    CRecordingPromptService prompt;
    for (const auto& r : rows)
        EXPECT_EQ(GetPortIndexFromName(r.name, false, &prompt), r.want) << r.name;
    EXPECT_EQ(prompt.CountMessages(), 0);
    EXPECT_EQ(GetPortIndexFromName("x [com5]", true, &prompt), "");
    ASSERT_EQ(prompt.CountMessages(), 1);
    EXPECT_EQ(prompt.Records()[0].text, "can't define port ( index number ) for <x [com5]>");
    EXPECT_EQ(GetPortIndexFromName("x [COM5]", true, &prompt), "5");
    EXPECT_EQ(prompt.CountMessages(), 1);
}

TEST(SharedUtilities, NamesAndSingleCharacters)
{
    EXPECT_EQ(GetUsbPortTypeName("varnholt usb serial port (COM3)"), "varnholt usb");
    EXPECT_EQ(GetUsbPortTypeName("VARNHOLT USB (COM3)"), "(!)ERROR UNKNOWN PORT! THIS IS IMPOSSIBLE");
    // type goes in and comes back, so it is set anew before each call. KV-USB becomes KV- and the
    // number for 1000, but stays as it is for 500.
    CString type = "KV-USB";
    FormatDeviceTypeName(4601, 1000, type);
    EXPECT_EQ(type, "KV-4601");
    type = "KV-USB";
    FormatDeviceTypeName(4601, 500, type);
    EXPECT_EQ(type, "KV-USB");
    type = "KV-USB2";
    FormatDeviceTypeName(4601, 0, type);
    EXPECT_EQ(type, "KV-USB2");
    EXPECT_TRUE(IsSingleChar(";", ';'));
    EXPECT_FALSE(IsSingleChar("", ';'));
    EXPECT_FALSE(IsSingleChar(";;", ';'));
    EXPECT_FALSE(IsSingleChar(",", ';'));
}

TEST(SharedUtilities, RemoveFileNoThrowTellsAllButAMissingFile)
{
    CTempDir dir;
    CRecordingPromptService prompt;
    std::ofstream(dir.File("a.txt")) << "x";
    RemoveFileNoThrow(dir.File("a.txt").c_str(), prompt);
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.txt")));
    // The file is gone by now, and a missing file brings no message.
    RemoveFileNoThrow(dir.File("a.txt").c_str(), prompt);
    EXPECT_EQ(prompt.CountMessages(), 0);
    std::filesystem::create_directory(dir.File("sub"));
    RemoveFileNoThrow(dir.File("sub").c_str(), prompt);
    ASSERT_EQ(prompt.CountMessages(), 1);
    EXPECT_EQ(prompt.Records()[0].text,
              CString::Formatted("File %20s cannot be removed\n", dir.File("sub").c_str()));
}

TEST(SharedUtilities, ValueJumpAfterAReset)
{
    // One below limit marks the value as reset. 100 is taken over; 3000 is neither a jump nor
    // stored; 6000 is a jump and parks stored at 2147483647, which keeps 7000 quiet until a small
    // value, -20, is stored again.
    double stored = -2147483649.0;
    const double limit = -2147483648.0;
    struct Step
    {
        double value;
        bool want;
        double stored;
    };
    const Step steps[] = {{100, false, 100},           {3000, false, 100}, {6000, true, 2147483647.0},
                          {7000, false, 2147483647.0}, {-20, false, -20},  {-5000, true, 2147483647.0}};
    for (const auto& s : steps)
    {
        EXPECT_EQ(DetectValueJump(true, s.value, limit, &stored), s.want) << s.value;
        EXPECT_EQ(stored, s.stored) << s.value;
    }
    // Right after a reset every large value answers true.
    stored = -2147483649.0;
    // Both calls leave the reset mark in place, and the second answers true even with its first
    // argument false.
    EXPECT_TRUE(DetectValueJump(true, 3000, limit, &stored));
    EXPECT_TRUE(DetectValueJump(false, 9000, limit, &stored));
    EXPECT_EQ(stored, -2147483649.0);
}

namespace
{
class CFakeProtocol : public IAngleZeroing
{
public:
    bool streaming = false;
    int zero = 0, zeroStreaming = 0;
    bool IsStreamingMode() const override { return streaming; }
    void COM_ZMCOMConfgSetAngleToZero() override { ++zero; }
    void COM_ZMCOMConfgSetAngleToZeroSOSM() override { ++zeroStreaming; }
};
} // namespace

TEST(SharedUtilities, ZeroAngleOnJumpAsksTheProtocolInItsMode)
{
    CFakeProtocol protocol;
    const double limit = -2147483648.0;
    double stored = 100;
    EXPECT_FALSE(ZeroAngleOnJump(false, 6000, limit, &stored, protocol));
    EXPECT_EQ(stored, 100);
    EXPECT_FALSE(ZeroAngleOnJump(true, 200, limit, &stored, protocol));
    EXPECT_TRUE(ZeroAngleOnJump(true, 6000, limit, &stored, protocol));
    EXPECT_EQ(protocol.zero, 1);
    protocol.streaming = true;
    // The first jump has used up the stored value, so a small one is put back for 6000 to count as
    // a jump again.
    stored = 100;
    EXPECT_TRUE(ZeroAngleOnJump(true, 6000, limit, &stored, protocol));
    EXPECT_EQ(protocol.zeroStreaming, 1);
    EXPECT_EQ(protocol.zero, 1);
}
