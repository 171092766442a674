#pragma once
// The line speed the other end of a pseudo-terminal has set. A pty shares one set of terminal
// settings between its ends, so the master sees the speed the program chose; the sensor answers
// only at its own baud rate.

// 0 when the speed cannot be read.
unsigned PtyLineSpeed(int fd);
