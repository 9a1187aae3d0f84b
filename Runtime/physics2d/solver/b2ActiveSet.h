#pragma once
// The members of a world list that a step must visit (bodies awake, contacts
// with a body awake), so a world asleep costs its step nothing per sleeping
// body or contact. Members are visited in the list's own order (newest
// first), so a step does everything in the order it would walking the list:
// islands, contact events and new pairs come out the same.
//
// T carries `uint64_t m_seq` (its place in the list: greater is newer) and
// `int32_t m_activeIndex` (-1 when not a member).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/core/object/SparseHashAllocator.h"

template <typename T>
class b2ActiveSet
{
public:
    // Returns whether the item joined (it was not a member).
    bool Insert(T* item)
    {
        if (item->m_activeIndex >= 0)
            return false;
        item->m_activeIndex = static_cast<int32_t>(m_items.size());
        if (m_items.size() == m_ordered && (m_items.empty() || (m_items.back() != nullptr && m_items.back()->m_seq > item->m_seq)))
            ++m_ordered;
        m_items.push_back(item);
        return true;
    }

    // A member leaving mid-walk leaves a hole, so the walk's places stay put.
    void Remove(T* item)
    {
        if (item->m_activeIndex < 0)
            return;
        m_items[static_cast<size_t>(item->m_activeIndex)] = nullptr;
        item->m_activeIndex = -1;
        m_holes = true;
    }

    // Closes the holes and puts the members that joined since in the list's
    // order; members are kept where `keep` holds and otherwise handed to
    // `drop` as they leave.
    template <typename Keep, typename Drop>
    void Prune(Keep keep, Drop drop)
    {
        size_t kept = 0;
        size_t ordered = 0;
        for (size_t i = 0; i < m_items.size(); ++i)
        {
            T* item = m_items[i];
            if (item == nullptr)
                continue;
            if (!keep(item))
            {
                item->m_activeIndex = -1;
                drop(item);
                continue;
            }
            item->m_activeIndex = static_cast<int32_t>(kept);
            m_items[kept++] = item;
            if (i < m_ordered)
                ordered = kept;
        }
        m_items.resize(kept);
        m_ordered = ordered;
        m_holes = false;
        Order();
    }

    // Closes the holes and orders the members that joined since.
    void Order()
    {
        if (m_holes)
        {
            Prune([](const T*) { return true; }, [](T*) {});
            return;
        }
        if (m_ordered == m_items.size())
            return;
        const auto newerFirst = [](const T* a, const T* b) { return a->m_seq > b->m_seq; };
        std::sort(m_items.begin() + static_cast<std::ptrdiff_t>(m_ordered), m_items.end(), newerFirst);
        std::inplace_merge(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_ordered), m_items.end(), newerFirst);
        for (size_t i = 0; i < m_items.size(); ++i)
            m_items[i]->m_activeIndex = static_cast<int32_t>(i);
        m_ordered = m_items.size();
    }

    size_t Size() const { return m_items.size(); }
    // A member, or nullptr where one left during the walk.
    T* operator[](size_t index) const { return m_items[index]; }

private:
    std::vector<T*, SparseHashAllocator<T*, kMemPhysics2D>> m_items;
    // m_items[0, m_ordered) is in the list's order; holes only where m_holes.
    size_t m_ordered = 0;
    bool m_holes = false;
};
