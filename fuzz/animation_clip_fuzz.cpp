// Feeds arbitrary bytes to the animation clip's stored form through the
// binary, byte-swapped and converting readers (the converting one against
// the clip's own layout), each followed by the checks every read runs; then
// uses what was read: the time range, the Motion queries, an event walk over
// several loops and a write back (which compresses rotation curves). Counts
// are tested against the bytes left before anything is sized by them, a
// damaged constant is dropped, and the event walk stays bounded.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "fuzz/FuzzEngine.h"
#include "fuzz/StoredObjectReads.h"

namespace
{
TypeTree* g_ClipTree = nullptr;
Norva::Component* g_Owner = nullptr;
size_t g_Fired = 0;

bool CountFiring(AnimationEvent&, Norva::Component&, AnimationState*, const AnimatorStateInfo*, const AnimatorClipInfo*)
{
    ++g_Fired;
    return true;
}

AnimationClip* NewClip()
{
    Object* object = Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread);
    return object != nullptr ? static_cast<AnimationClip*>(object) : nullptr;
}

void UseClip(AnimationClip& clip)
{
    clip.AwakeAfterLoad(3);
    const std::pair<float, float> range = clip.GetRange();
    clip.GetDuration();
    clip.GetTurnAdjustedSpeed();
    clip.HasHumanoidCurves();
    clip.GetLoopTime();
    clip.FireEventsBetween(*g_Owner, nullptr, nullptr, false, range.first - 1.0f, range.second * 3.0f + 1.0f);
    clip.FireEventsBetween(*g_Owner, nullptr, nullptr, false, 1.0f, -1.0f);
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer writer(kSerializeGameRelease);
    writer.GetCachedWriter().InitWrite(memory);
    clip.TransferWrite(writer);
    writer.GetCachedWriter().CompleteWriting();
}

template<class Transfer>
void ReadClip(std::vector<uint8_t>& bytes)
{
    AnimationClip* clip = NewClip();
    if (clip == nullptr)
        return;
    fuzz::ReadStoredObject<Transfer>(*clip, bytes);
    UseClip(*clip);
    DestroyObject(clip);
}

void ConvertClip(std::vector<uint8_t>& bytes)
{
    AnimationClip* clip = NewClip();
    if (clip == nullptr)
        return;
    fuzz::ConvertStoredObject(*clip, bytes, *g_ClipTree);
    UseClip(*clip);
    DestroyObject(clip);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    SetAnimationEventFirer(&CountFiring);
    g_Owner = static_cast<Norva::Component*>(Object::Produce(TypeOf<Norva::Component>(), 0, kMemBaseObject, kCreateOnMainThread));
    AnimationClip* clip = NewClip();
    g_ClipTree = new TypeTree();
    TypeTreeBuildTransfer build(0, *g_ClipTree);
    build.SetObjectRange(clip, sizeof(AnimationClip));
    build.BeginTransfer("Base", "AnimationClip", clip, 0);
    clip->TransferTypeTree(build);
    build.EndTransfer();
    DestroyObject(clip);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    ReadClip<BinaryReadTransfer>(bytes);
    ReadClip<SwappedBinaryReadTransfer>(bytes);
    ConvertClip(bytes);
    return 0;
}
