#pragma once
// One entry of a clip's event list: at a clip time, a script method of the
// animated game object is called with an optional parameter.
#include <cstdint>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/EngineString.h"

class AnimationState;

// One state of one Animator layer as scripts see it.
struct AnimatorStateInfo
{
    int32_t nameHash = 0;
    int32_t pathHash = 0;
    int32_t fullPathHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 0.0f;
    float speedMultiplier = 0.0f;
    int32_t tagHash = 0;
    int32_t loop = 0;
};

struct AnimatorClipInfo
{
    InstanceID clipInstanceID = kInstanceIDNone;
    float weight = 0.0f;
};

// The clip's instance ID while the clip lives, else 0; the weight as it is.
void CopyAnimatorClipInfo(const AnimatorClipInfo& source, AnimatorClipInfo& destination);

struct AnimationEvent
{
    float time = 0.0f;
    EngineString functionName;
    EngineString data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // Set only while the event is being delivered; never stored.
    AnimationState* stateSender = nullptr;
    const AnimatorStateInfo* animatorStateInfo = nullptr;
    const AnimatorClipInfo* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
