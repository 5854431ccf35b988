#pragma once

#include <deque>
#include <functional>

namespace morvessa {

// Input that arrives while a handler lets events run (a spin, a guess) and
// must wait until it has ended (the mode says when one is busy): menu
// items, F2.
class DeferredInput {
public:
    void defer(std::function<void()> item) { m_items.push_back(std::move(item)); }
    // The next item put off, or an empty function.
    std::function<void()> next()
    {
        if (m_items.empty())
            return {};
        auto item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }
    void clear() { m_items.clear(); }

    void wantRecall(bool wanted) { m_recallWanted = wanted; }
    bool recallWanted() const { return m_recallWanted; }

private:
    std::deque<std::function<void()>> m_items;
    bool m_recallWanted = false; // F2 came during a spin or a gamble
};

} // namespace morvessa
