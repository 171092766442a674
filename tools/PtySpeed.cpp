// Kept apart: <asm/termbits.h> and <termios.h> cannot meet in one translation unit.
#include "PtySpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

unsigned PtyLineSpeed(int fd)
{
    struct termios2 tio = {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return 0;
    return tio.c_ospeed;
}
