#pragma once
// What the view asks of the background page: where its logo goes and at what scale.

class IBackgroundPage
{
public:
    virtual ~IBackgroundPage() = default;
    virtual void PlaceImage(int x, int y, double scale) = 0;
};
