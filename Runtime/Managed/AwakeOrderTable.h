#pragma once
// The scripting host's say in the order loaded objects are awakened: one
// entry per native class (a bucket override and an order) and, for script
// components, their script's execution order. Installed into the awake
// queue while the table exists.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"

class Object;
struct TypeRecord;

class AwakeOrderTable
{
public:
    // The bucket that means "no override" to the awake queue.
    static constexpr int32_t kNoBucketOverride = 14;

    struct Entry
    {
        int32_t bucketOverride = kNoBucketOverride;
        int32_t order = 0;
    };

    AwakeOrderTable();
    int32_t GetBucketOverride(const TypeRecord* type) const;
    // A live script component answers its script's execution order (0
    // without a script); anything else the entry of its class.
    int32_t GetOrder(Object* object, const TypeRecord* type) const;
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    const Entry* EntryOf(const TypeRecord* type) const;
    dynamic_array<Entry> m_Entries;
};

// Made by the player's start-up (after the native classes are registered)
// and destroyed at shutdown; null outside that span.
void CreateAwakeOrderTable();
void DestroyAwakeOrderTable();
AwakeOrderTable* GetAwakeOrderTable();
