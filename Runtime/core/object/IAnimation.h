#pragma once
// Interface of the animation module, reached through GetIAnimation() (null
// when the module is absent), and the records through which the classes that
// own animatable properties take part in binding: the key of an animated
// property, its resolved target and the interface of a custom binding.
#include <cstdint>
#include <string>

#include "Runtime/core/object/InstanceID.h"

class Object;
class IAnimationBinding;
class Animator;
struct JobFence;

// The key of one animated property: CRC-32 hashes of the path from the
// animated root ("" is the root, hash 0) and of the property path; for a
// custom binding the attribute is whatever that binding put there.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    InstanceID script = kInstanceIDNone;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
};

// Bind types of a BoundCurve; 21 to 28 are the custom bindings.
enum BindType : int32_t
{
    kUnbound = 0,
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
    kBindFloat = 5,
    kBindBool = 6,
    kBindGameObjectActive = 7,
    kBindMuscle = 8,
    kBindScriptObjectReference = 9,
    kMinCustomBinding = 21,
    kMaxCustomBinding = 28,
    kCustomBindingSlots = 31,
};

// Pseudo class IDs that binding answers for float curves.
constexpr int32_t kBindingResultBool = 100001;
constexpr int32_t kBindingResultFloat = 100002;

// A property resolved for one target: a pointer into the target's memory (or
// a payload a custom binding chose), how to write it and whom to tell.
struct BoundCurve
{
    void* valueAddress = nullptr;
    int32_t bindType = kUnbound;
    IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;

    // A custom binding's payload read back as an integer.
    intptr_t GetPayload() const { return reinterpret_cast<intptr_t>(valueAddress); }
    void SetPayload(intptr_t payload) { valueAddress = reinterpret_cast<void*>(payload); }
};

// Implemented next to the class whose properties it animates; registered once
// at start-up through IAnimation::RegisterIAnimationBinding. The owner keeps
// it alive until the module is gone.
class IAnimationBinding
{
public:
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, InstanceID value) const = 0;
    virtual InstanceID GetPPtrValue(const BoundCurve& bound) const = 0;
    // Recognises the attribute text and fills the binding's attribute.
    virtual bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const = 0;
    // Completes out for this target; the class ID of the animated value
    // (100002 float, 100001 bool, an object class for references), -1 when
    // the target cannot be bound.
    virtual int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const = 0;
    // Editing aids that the player never asks for.
    virtual std::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const { return std::string(); }
    virtual std::string CurveAttributeToSerializedPath(Object&, const GenericBinding&) const { return std::string(); }

protected:
    ~IAnimationBinding() = default;
};

class IAnimation
{
public:
    // Maps bone path hashes to the nodes of an Animator's skeleton.
    virtual bool GetSkeletonIndicesForBones(Animator& animator, const uint32_t* boneHashes, int32_t count, int16_t* outIndices) = 0;
    // Custom types are below 31; the binding stays the caller's.
    virtual void RegisterIAnimationBinding(int32_t classID, int32_t customType, IAnimationBinding* binding) = 0;
    // The fence behind which skinning jobs reading an Animator's pose chain.
    virtual JobFence* GetSkinningFence(Animator& animator) = 0;
    virtual ~IAnimation() = default;
    // An owner that frees its binding before the module goes away takes it
    // out first, so nothing binds through a freed object.
    virtual void UnregisterIAnimationBinding(int32_t classID, int32_t customType) = 0;
};
