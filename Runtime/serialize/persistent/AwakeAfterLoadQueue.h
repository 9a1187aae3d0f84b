#pragma once
// Objects that come into being together (a loaded file, a scene, an
// instantiated hierarchy) are awakened once each, sorted into buckets by
// class so that later kinds can rely on earlier ones: managers, game objects,
// transforms, textures, shaders, materials, other assets, then components
// with scripts last.
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"

class Object;
struct TypeRecord;

struct AwakeItem
{
    Object* object;
    InstanceID instanceID;
    const TypeRecord* type;
};

// What the scripting host decides about awake order: a per-class bucket
// override (14 = none) and execution orders. Without a host every answer is
// "no override" and order 0.
struct AwakeOrderHooks
{
    int (*bucketOverride)(const TypeRecord* type);
    // Execution order of a live script behaviour, or of the class by default.
    int (*executionOrder)(Object* object, const TypeRecord* type);
};
void SetAwakeOrderHooks(const AwakeOrderHooks* hooks);

class AwakeAfterLoadQueue
{
public:
    static constexpr int kBucketCount = 14;
    static constexpr int kNoBucketOverride = 14;

    explicit AwakeAfterLoadQueue(MemoryLabel label);
    ~AwakeAfterLoadQueue();
    AwakeAfterLoadQueue(const AwakeAfterLoadQueue&) = delete;
    AwakeAfterLoadQueue& operator=(const AwakeAfterLoadQueue&) = delete;

    void Reserve(size_t count);
    void Add(Object& object);
    static int GetBucket(const TypeRecord* type);
    size_t Size() const;
    const dynamic_array<AwakeItem>& GetBucketItems(int bucket) const { return m_Buckets[bucket]; }

    // Under the object-creation lock: loaded objects become findable here.
    void RegisterObjectInstanceIDs();
    // Ascending instance ID within the bucket.
    void AwakeBucket(int bucket, int mode);
    // With checkConsistency, loaded data is repaired before it is used: game
    // objects and transforms first, then every other object, all before the
    // first one awakens.
    void AwakeAll(int mode, bool checkConsistency = false);
    // Adding order within buckets 0-12; bucket 13 by execution order.
    void AwakeAfterLoad(int mode, bool checkConsistency);

private:
    void CheckBucket(int bucket);

    dynamic_array<AwakeItem> m_Buckets[kBucketCount];
};
