/*
 * Keeps the open modal loops as a chain of CScope objects linked through m_pOuter, sharing one
 * depth count, end request and action queue. Scopes must end in reverse order of opening, since
 * each destructor makes its own outer scope the innermost again.
 */
#include "CModalLoop.h"

#include <utility>
#include <vector>

namespace
{
// GUI thread only, as the loops are.
CModalLoop::CScope* s_pInnermost = nullptr;
int s_iDepth = 0;
bool s_bEndRequested = false;
std::vector<std::function<void()>> s_whenNoneOpen;
} // namespace

CModalLoop::CScope::CScope(std::function<void()> end) : m_end(std::move(end)), m_pOuter(s_pInnermost)
{
    s_pInnermost = this;
    ++s_iDepth;
}

CModalLoop::CScope::~CScope()
{
    s_pInnermost = m_pOuter;
    if (--s_iDepth > 0)
        return;
    s_bEndRequested = false;
    std::vector<std::function<void()>> actions;
    // Emptied before the run, so an action that opens a loop and queues more does not change the
    // vector being walked.
    actions.swap(s_whenNoneOpen);
    for (auto& action : actions)
        action();
}

int CModalLoop::Depth()
{
    return s_iDepth;
}

void CModalLoop::WhenNoneOpen(std::function<void()> action)
{
    if (s_iDepth == 0)
        action();
    else
        s_whenNoneOpen.push_back(std::move(action));
}

void CModalLoop::EndAll()
{
    if (s_iDepth == 0)
        return;
    s_bEndRequested = true;
    for (CScope* scope = s_pInnermost; scope; scope = scope->m_pOuter)
        if (scope->m_end)
            scope->m_end();
}

bool CModalLoop::EndRequested()
{
    return s_bEndRequested;
}
