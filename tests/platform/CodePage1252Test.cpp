/*
 * Checks the conversion between UTF-8 text in memory and code page 1252 bytes in files, in both
 * directions and through a real file descriptor. Writing puts a question mark for what has no
 * byte; reading takes the bytes as UTF-8 if all of them are valid, and otherwise as code page
 * 1252.
 */
#include "platform/CodePage1252.h"
#include "platform/FileReplace.h"

#include "TempDir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

TEST(CodePage1252, FileBytesHoldOneByteACharacter)
{
    const struct
    {
        const char* name;
        std::string text;
        std::string bytes;
        bool fits;
    } rows[] = {
        {"plain ASCII", "Torque;1.5\r\n", "Torque;1.5\r\n", true},
        {"middle dot", "N·m", "\x4E\xB7\x6D", true},
        {"degree", "45 °", "45 \xB0", true},
        {"umlauts and sharp s", "ÄÖÜäöüß", "\xC4\xD6\xDC\xE4\xF6\xFC\xDF", true},
        {"the 80..9F row", "€ • – ™ Š œ Ÿ", "\x80 \x95 \x96 \x99 \x8A \x9C \x9F", true},
        {"no byte: Greek and CJK", "Ω=中", "?=?", false},
        {"no byte: a C1 control the code page leaves out", "\xC2\x81", "?", false},
        {"broken UTF-8", "a\xC3(b", "a?(b", false},
        {"overlong encoding of '/'", "\xC0\xAF", "??", false},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(FileBytesOf(r.text), r.bytes);
        EXPECT_EQ(FitsCp1252(CString(r.text)), r.fits);
        // Only a text that fits can come back, since a question mark no longer tells what it
        // replaced.
        if (r.fits)
            EXPECT_EQ(TextOfFileBytes(r.bytes), r.text) << "read back";
    }
}

TEST(CodePage1252, FilesOfEarlierUtf8BuildsStillRead)
{
    // The literal is split after \xFC because a hex escape takes in each hex digit that follows,
    // and the f of "fling" is one. In the row C3 A4 E4 the first two bytes alone would be ä in
    // UTF-8, but E4 lacks its following bytes, so all three are read singly as Ã, ¤ and ä.
    const struct
    {
        const char* name;
        std::string bytes;
        std::string text;
    } rows[] = {
        {"code page 1252",
         "Pr\xFC"
         "fling \xB7 \x80",
         "Prüfling · €"},
        {"UTF-8 with multi-byte characters", "Prüfling · €", "Prüfling · €"},
        {"UTF-8 behind a byte-order mark",
         "\xEF\xBB\xBF"
         "N·m",
         "N·m"},
        {"byte-order mark, then ASCII", "\xEF\xBB\xBFNm", "Nm"},
        {"valid UTF-8 but for one byte: all code page 1252", "\xC3\xA4\xE4", "Ã¤ä"},
        {"an unassigned byte keeps its C1 code point", "a\x81z", "a\xC2\x81z"},
        {"ASCII", "a;b\r\n", "a;b\r\n"},
        {"empty", "", ""},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(TextOfFileBytes(r.bytes), r.text);
    }
}

TEST(CodePage1252, WriteFileTextWritesTheFilesBytes)
{
    CTempDir dir;
    const std::string path = dir.File("log.txt");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WriteFileText(fd, "12,3 N·m\n"));
    // An empty text is a success and adds nothing to the file.
    EXPECT_TRUE(WriteFileText(fd, ""));
    ::close(fd);
    // Read as raw bytes, so that the middle dot shows as the single byte B7.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "12,3 N\xB7m\n");
    EXPECT_FALSE(WriteFileText(-1, "x")) << "a write that fails says so";
}
