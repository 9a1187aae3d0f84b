#pragma once
// The 128-bit {pointer, tag} word under the lock-free stack, queue and list.
// Pointer and tag change together in one compare-and-swap (cmpxchg16b), so a
// node that is removed and put back meanwhile can't fool a pending swap.
//
// The __sync builtins are used on purpose: with -mcx16 they compile to the
// instruction itself, while std::atomic and the __atomic builtins of this size
// go through libatomic, which may take a lock.

#include <cstdint>

typedef uintptr_t AtomicTag;

struct alignas(16) AtomicWord
{
    void* pointer;
    AtomicTag tag;
};
static_assert(sizeof(AtomicWord) == 16, "the tagged word must be 16 bytes");

namespace AtomicWordOps
{
    typedef unsigned __int128 Bits;

    inline Bits ToBits(AtomicWord value)
    {
        Bits bits;
        __builtin_memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    inline AtomicWord FromBits(Bits bits)
    {
        AtomicWord value;
        __builtin_memcpy(&value, &bits, sizeof(value));
        return value;
    }

    // Full barrier. Answers the value found, whether or not the swap happened.
    inline AtomicWord CompareAndSwap(AtomicWord* word, AtomicWord expected, AtomicWord desired)
    {
        return FromBits(__sync_val_compare_and_swap(reinterpret_cast<Bits*>(word), ToBits(expected), ToBits(desired)));
    }

    inline bool TryCompareAndSwap(AtomicWord* word, AtomicWord expected, AtomicWord desired)
    {
        return __sync_bool_compare_and_swap(reinterpret_cast<Bits*>(word), ToBits(expected), ToBits(desired));
    }

    // A plain 16-byte load may tear between the halves; a swap of equal values
    // reads both at once (and writes back what is there, which changes nothing).
    inline AtomicWord Load(AtomicWord* word)
    {
        AtomicWord zero = {nullptr, 0};
        return CompareAndSwap(word, zero, zero);
    }

    inline AtomicWord Exchange(AtomicWord* word, AtomicWord desired)
    {
        AtomicWord seen = Load(word);
        for (;;)
        {
            AtomicWord found = CompareAndSwap(word, seen, desired);
            if (found.pointer == seen.pointer && found.tag == seen.tag)
                return found;
            seen = found;
        }
    }
}
