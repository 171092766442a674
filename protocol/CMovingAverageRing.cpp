/*
 * Keeps a circular list entered at its newest node: adding steps forward and overwrites that node,
 * while averaging walks from the oldest counted value round to the newest. The capacity must equal
 * the number of linked nodes, as it bounds the walks.
 */
#include "CMovingAverageRing.h"

CMovingAverageRing::CMovingAverageRing(int capacity)
{
    m_pCurrent = new Node;
    m_pCurrent->next = m_pCurrent;
    m_iCapacity = 1;
    Resize(capacity);
    m_iFill = 0;
}

CMovingAverageRing::~CMovingAverageRing()
{
    Node* node = m_pCurrent->next;
    for (int i = 0; i < m_iCapacity; ++i)
    {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

void CMovingAverageRing::AddValue(double value)
{
    m_pCurrent = m_pCurrent->next;
    m_pCurrent->value = value;
    if (m_iFill < m_iCapacity)
        ++m_iFill;
}

bool CMovingAverageRing::GetAverage(double& out) const
{
    out = 0.0;
    if (m_iFill == 0)
        return false;
    // The oldest counted value lies capacity - fill + 1 steps after the newest.
    const Node* node = m_pCurrent;
    // Capacity 5 with fill 3 takes three steps, passing two uncounted nodes; a full ring takes
    // one.
    for (int i = 0; i < m_iCapacity - m_iFill + 1; ++i)
        node = node->next;
    double sum = 0.0;
    for (int i = 0; i < m_iFill; ++i)
    {
        sum += node->value;
        node = node->next;
    }
    out = sum / m_iFill;
    return true;
}

void CMovingAverageRing::Resize(int capacity)
{
    if (capacity < 1)
        capacity = 1;
    while (m_iCapacity < capacity)
    {
        Node* node = new Node;
        node->next = m_pCurrent->next;
        m_pCurrent->next = node;
        ++m_iCapacity;
    }
    while (m_iCapacity > capacity)
    {
        Node* oldest = m_pCurrent->next;
        m_pCurrent->next = oldest->next;
        delete oldest;
        // In a partly filled ring the removed node is an uncounted one, so the fill drops only
        // when full.
        if (m_iFill == m_iCapacity)
            --m_iFill;
        --m_iCapacity;
    }
}
