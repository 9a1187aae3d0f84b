#pragma once
// The render loops' sort: quicksort around a median of three (of three
// medians above 64 elements), the smaller side recursed and the larger
// looped, insertion sort at 31 elements or fewer, and heap sort once a
// range's depth budget runs out. Not stable: orders end in a unique key
// where the picture depends on it.
#include <algorithm>
#include <cstddef>

struct IntroSortStats
{
    int partitions = 0;
    int heapSorts = 0;
};

namespace introsort_detail
{
enum
{
    kInsertionLimit = 31,
    kNintherLimit = 64,
};

template<class T, class Less>
const T& Median(const T& a, const T& b, const T& c, Less& less)
{
    if (less(a, b))
        return less(b, c) ? b : (less(a, c) ? c : a);
    return less(a, c) ? a : (less(b, c) ? c : b);
}

template<class T, class Less>
void InsertionSort(T* first, T* last, Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        T value = *i;
        T* j = i;
        for (; j > first && less(value, *(j - 1)); --j)
            *j = *(j - 1);
        *j = value;
    }
}

template<class T, class Less>
void Sort(T* first, T* last, ptrdiff_t budget, Less& less, IntroSortStats* stats)
{
    while (last - first > kInsertionLimit)
    {
        const ptrdiff_t count = last - first;
        if (budget <= 0)
        {
            if (stats != nullptr)
                ++stats->heapSorts;
            std::make_heap(first, last, less);
            std::sort_heap(first, last, less);
            return;
        }
        budget = budget / 2 + budget / 4;
        if (stats != nullptr)
            ++stats->partitions;
        const ptrdiff_t mid = count / 2;
        T pivot;
        if (count > kNintherLimit)
        {
            const ptrdiff_t step = count / 8;
            const T a = Median(first[0], first[step], first[2 * step], less);
            const T b = Median(first[mid - step], first[mid], first[mid + step], less);
            const T c = Median(first[count - 1 - 2 * step], first[count - 1 - step], first[count - 1], less);
            pivot = Median(a, b, c, less);
        }
        else
            pivot = Median(first[0], first[mid], first[count - 1], less);
        // Hoare partition around the pivot's value.
        T* i = first;
        T* j = last - 1;
        for (;;)
        {
            while (less(*i, pivot))
                ++i;
            while (less(pivot, *j))
                --j;
            if (i >= j)
                break;
            std::swap(*i, *j);
            ++i;
            --j;
        }
        T* split = j + 1;
        if (split - first < last - split)
        {
            Sort(first, split, budget, less, stats);
            first = split;
        }
        else
        {
            Sort(split, last, budget, less, stats);
            last = split;
        }
    }
    if (last - first > 1)
        InsertionSort(first, last, less);
}
} // namespace introsort_detail

template<class T, class Less>
void IntroSort(T* first, T* last, Less less, IntroSortStats* stats = nullptr)
{
    if (first == nullptr || last - first < 2)
        return;
    introsort_detail::Sort(first, last, last - first, less, stats);
}
