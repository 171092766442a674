#pragma once
// The program's one document. It is empty: values, settings and sensor data live in the frame,
// the protocol and the pages.

#include "platform/CView.h"

class CTormedaDoc : public CDocument
{
public:
    BOOL OnNewDocument() override { return CDocument::OnNewDocument(); }
};
