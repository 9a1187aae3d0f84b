/*
 * Sorts loaded objects into numbered buckets by type and awakens them bucket by bucket, lowest
 * number first. Registration uses the stored pointers, so it belongs before any awakening; later
 * steps look each object up by instance ID, because an earlier call may have destroyed it.
 * AwakeAll finishes every consistency check before the first object wakes, while AwakeAfterLoad
 * mixes checks and awakening. Neither empties the buckets, so a second run awakens the surviving
 * objects again.
 */
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Runtime/core/object/AwakeBatch.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"

namespace
{
// Kept as a pointer, not copied, so the hooks must outlive their use here. The struct and either
// function in it may be null.
const AwakeOrderHooks* s_Hooks = nullptr;

bool Derives(const TypeRecord* type, int32_t classID)
{
    const TypeRecord* base = FindTypeByClassIDAny(classID);
    return base != nullptr && base->IsBaseOfRuntimeTypeIndex(type->runtimeTypeIndex);
}

// Matches the exact type only, unlike Derives: a type derived from Material does not count as
// Material.
bool Is(const TypeRecord* type, int32_t classID)
{
    return FindTypeByClassIDAny(classID) == type;
}

int ExecutionOrderOf(const AwakeItem& item)
{
    if (s_Hooks == nullptr || s_Hooks->executionOrder == nullptr)
        return 0;
    return s_Hooks->executionOrder(FindObjectByInstanceID(item.instanceID), item.type);
}
}

void SetAwakeOrderHooks(const AwakeOrderHooks* hooks)
{
    s_Hooks = hooks;
}

AwakeAfterLoadQueue::AwakeAfterLoadQueue(MemoryLabel label)
{
    for (dynamic_array<AwakeItem>& bucket : m_Buckets)
        bucket.set_memory_label(label);
}

AwakeAfterLoadQueue::~AwakeAfterLoadQueue() = default;

// How the objects will spread over the buckets is not known yet, so each one except bucket 0 gets
// room for the full count.
void AwakeAfterLoadQueue::Reserve(size_t count)
{
    for (int b = 1; b < kBucketCount; ++b)
        m_Buckets[b].reserve(count);
}

// The result is the place in the waking order: textures (3) come before shaders (4) and materials
// (5). The first matching test wins, so the general Component test must stay below the particular
// component types, or they would land in 11. Bucket 6 is reached only through the override hook.
int AwakeAfterLoadQueue::GetBucket(const TypeRecord* type)
{
    if (type == nullptr)
        return 7;
    if (s_Hooks != nullptr && s_Hooks->bucketOverride != nullptr)
    {
        const int bucket = s_Hooks->bucketOverride(type);
        if (bucket >= 0 && bucket < kNoBucketOverride)
            return bucket;
    }
    if (Derives(type, ClassID::Transform))
        return 2;
    if (Is(type, ClassID::ManagedBehaviour))
        return 13;
    if (Is(type, ClassID::GameObject))
        return 1;
    if (Is(type, ClassID::Animator))
        return 12;
    if (Is(type, ClassID::Rigidbody2D))
        return 9;
    if (Derives(type, ClassID::Collider2D))
        return 10;
    if (Is(type, ClassID::Canvas))
        return 8;
    if (Derives(type, ClassID::Component))
        return 11;
    if (Derives(type, ClassID::GameManager))
        return 0;
    if (Is(type, ClassID::Material))
        return 5;
    if (Is(type, ClassID::Shader))
        return 4;
    if (Derives(type, ClassID::Texture))
        return 3;
    return 7;
}

// The bucket is chosen now, so a bucket override must be set before objects are added. Duplicates
// are not filtered out.
void AwakeAfterLoadQueue::Add(Object& object)
{
    const TypeRecord* type = GetTypeByRuntimeTypeIndex(object.GetRuntimeTypeIndex());
    m_Buckets[GetBucket(type)].push_back(AwakeItem{&object, object.GetInstanceID(), type});
}

size_t AwakeAfterLoadQueue::Size() const
{
    size_t size = 0;
    for (const dynamic_array<AwakeItem>& bucket : m_Buckets)
        size += bucket.size();
    return size;
}

void AwakeAfterLoadQueue::RegisterObjectInstanceIDs()
{
    ObjectCreationLock lock;
    for (dynamic_array<AwakeItem>& bucket : m_Buckets)
        for (AwakeItem& item : bucket)
            Object::RegisterLoadedObjectUnlocked(item.object);
}

void AwakeAfterLoadQueue::AwakeBucket(int b, int mode)
{
    dynamic_array<AwakeItem>& bucket = m_Buckets[b];
    // Sorting by instance ID makes the waking order independent of the order of adding.
    std::sort(bucket.begin(), bucket.end(), [](const AwakeItem& x, const AwakeItem& y) { return x.instanceID < y.instanceID; });
    const uint32_t previous = b == 1 ? SetDisableImmediateDestruction(4) : 0;
    // A bucket is a batch: what its objects leave to the end is done before
    // the next bucket's objects (scripts last) awaken.
    AwakeBatchScope batch;
    for (size_t i = 0; i < bucket.size(); ++i)
    {
        // An earlier call may have destroyed this object.
        Object* object = FindObjectByInstanceID(bucket[i].instanceID);
        if (object != nullptr)
            object->AwakeAfterLoad(mode);
    }
    // The batch is still open here, so the work it leaves to its end runs under the restored
    // setting.
    if (b == 1)
        SetDisableImmediateDestruction(previous);
}

void AwakeAfterLoadQueue::CheckBucket(int b)
{
    for (size_t i = 0; i < m_Buckets[b].size(); ++i)
        if (Object* object = FindObjectByInstanceID(m_Buckets[b][i].instanceID))
            object->CheckConsistency();
}

void AwakeAfterLoadQueue::AwakeAll(int mode, bool checkConsistency)
{
    // Awakening reads across buckets (a collider its material, a body its
    // settings), so every object is repaired before the first one wakes.
    if (checkConsistency)
    {
        // Game objects and transforms are checked ahead of the rest, so the order is 1, 2, 0, 3, 4
        // and so on.
        CheckBucket(1);
        CheckBucket(2);
        for (int b = 0; b < kBucketCount; ++b)
            if (b != 1 && b != 2)
                CheckBucket(b);
    }
    for (int b = 0; b < kBucketCount; ++b)
        AwakeBucket(b, mode);
}

// Here bucket 5 is checked after buckets 0 to 4 have awakened; only 1 and 2 are checked up front.
// Buckets other than 13 keep the order of adding.
void AwakeAfterLoadQueue::AwakeAfterLoad(int mode, bool checkConsistency)
{
    if (checkConsistency)
    {
        CheckBucket(1);
        CheckBucket(2);
    }
    for (int b = 0; b < kBucketCount; ++b)
    {
        dynamic_array<AwakeItem>& bucket = m_Buckets[b];
        if (b == 13)
        {
            // The execution order is asked once per item before sorting, so the comparison works
            // on fixed values and calls no hook.
            std::vector<std::pair<int, AwakeItem>> ordered;
            ordered.reserve(bucket.size());
            for (const AwakeItem& item : bucket)
                ordered.emplace_back(ExecutionOrderOf(item), item);
            // Lower execution order wakes first, and ties go to the higher instance ID, the
            // reverse of AwakeBucket. Items (order 0, ID 10), (0, 20) and (-5, 3) wake as IDs 3,
            // 20, 10.
            std::sort(ordered.begin(), ordered.end(), [](const auto& x, const auto& y) {
                if (x.first != y.first)
                    return x.first < y.first;
                return x.second.instanceID > y.second.instanceID;
            });
            for (size_t i = 0; i < ordered.size(); ++i)
                bucket[i] = ordered[i].second;
        }
        if (checkConsistency && b != 1 && b != 2)
            CheckBucket(b);
        AwakeBatchScope batch;
        for (size_t i = 0; i < bucket.size(); ++i)
            if (Object* object = FindObjectByInstanceID(bucket[i].instanceID))
                object->AwakeAfterLoad(mode);
    }
}
