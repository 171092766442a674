#pragma once
// The mean of the last N values of a stream of doubles: the display filters, the diagram's
// decimation and the adjustment's raw-value averages. A ring of exactly N nodes; adding and
// resetting allocate nothing, only Resize does.

class CMovingAverageRing
{
public:
    explicit CMovingAverageRing(int capacity);
    ~CMovingAverageRing();
    CMovingAverageRing(const CMovingAverageRing&) = delete;
    CMovingAverageRing& operator=(const CMovingAverageRing&) = delete;

    // The stored values stay in the nodes but no longer count.
    void Reset() { m_iFill = 0; }
    void AddValue(double value);
    // False and 0.0 while nothing counts; otherwise the mean of the newest values.
    bool GetAverage(double& out) const;
    // A size of 0 counts as 1. Growing inserts empty nodes after the newest value (the next values
    // go there); shrinking removes the oldest nodes.
    void Resize(int capacity);

    int GetCapacity() const { return m_iCapacity; }
    int GetFill() const { return m_iFill; }

private:
    struct Node
    {
        double value = 0.0;
        Node* next = nullptr;
    };

    int m_iCapacity = 0;
    int m_iFill = 0;
    Node* m_pCurrent = nullptr; // holds the newest value; its successor the oldest
};
