/*
 * Starts each entry with CPort::Create as its factory, so pfnFactory is not left uninitialized.
 */
#include "CPortDetailsEx.h"

#include "CPort.h"

CPortDetailsEx::CPortDetailsEx()
{
    pfnFactory = &CPort::Create;
}
