#pragma once
// A node of the lock-free stack, queue and list. Nodes belong to the caller;
// the containers only link them. The first word is the link.

#include <cstdint>

struct AtomicNode
{
    AtomicNode* next;
    void* data[3];

    // Another thread may still be looking at a node that has just left a
    // container (its swap then fails); these accessors keep such reads
    // well defined.
    AtomicNode* Next() const { return __atomic_load_n(&next, __ATOMIC_ACQUIRE); }
    void SetNext(AtomicNode* node) { __atomic_store_n(&next, node, __ATOMIC_RELEASE); }
    void* Data(int index) const { return __atomic_load_n(&data[index], __ATOMIC_RELAXED); }
    void SetData(int index, void* value) { __atomic_store_n(&data[index], value, __ATOMIC_RELAXED); }
};
