#pragma once
// The usual leading-part conversions of stored and typed texts, in the C locale: the longest
// numeric prefix counts, the rest is ignored, and a text without one reads as 0.

#include "platform/CString.h"

double LeadingDouble(const CString& text);
long LeadingLong(const CString& text);
