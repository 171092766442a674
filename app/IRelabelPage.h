#pragma once
// A page that relabels itself in the current language when it is shown next, after the
// language has changed while it was hidden.

class IRelabelPage
{
public:
    virtual ~IRelabelPage() = default;
    virtual void SetRelabelPending() = 0;
};
