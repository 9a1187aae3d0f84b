// Feeds arbitrary bytes to the animator controller's stored form through the
// binary, byte-swapped and converting readers (the converting one against
// the controller's own layout). Every read ends in the checks of its
// constant, which drop one whose indices do not hold together; then the
// controller is used: awakened, its names looked up, its constant checked
// once more and written back. Counts are tested against the bytes left
// before anything is sized by them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/animation/vantim/EvaluationRecords.h"
#include "Runtime/animation/vantim/RuntimeMemory.h"
#include "Runtime/animation/vantim/StateMachineEvaluation.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "fuzz/FuzzEngine.h"
#include "fuzz/StoredObjectReads.h"

namespace
{
TypeTree* g_ControllerTree = nullptr;

class AcceptingCallback : public vantim::StateMachineCallback
{
public:
    bool IsGraphValid() const override { return true; }
    bool WantsStateMachineMessages() const override { return true; }
    void SendStateMachineMessage(uint32_t, int32_t, uint32_t) override {}
};

// Ten evaluations of every state machine of a constant that passed its
// checks, with the parameters at their defaults and without a graph: the
// transitions, selectors, blend trees and state times still run.
void EvaluateMachines(const vantim::ControllerConstant& constant)
{
    vantim::memory::ChainedAllocator allocator;
    vantim::ControllerMemory* memory = vantim::CreateControllerMemory(constant, allocator);
    vantim::ControllerScratch* scratch = vantim::CreateControllerScratch(constant, allocator);
    if (memory == nullptr || scratch == nullptr)
    {
        vantim::DestroyControllerScratch(scratch, allocator);
        vantim::DestroyControllerMemory(memory, allocator);
        return;
    }
    AcceptingCallback callback;
    vantim::StateRequest request;
    for (uint32_t m = 0; m < constant.GetStateMachineCount() && m < memory->GetStateMachineCount(); ++m)
    {
        const vantim::StateMachineConstant* machine = constant.m_StateMachineArray[m].Get();
        vantim::StateMachineMemory* machineMemory = memory->m_StateMachineMemory[m].Get();
        if (machine == nullptr || machineMemory == nullptr)
            continue;
        vantim::StateMachineWorkspace* workspace = scratch->workspaces[m];
        vantim::StateMachineInput input;
        input.deltaTime = 0.25f;
        input.values = memory->m_Values.Get();
        input.request = &request;
        input.callback = &callback;
        input.motionSetTimingWeights = scratch->motionSetWeights;
        for (uint32_t frame = 0; frame < 10; ++frame)
        {
            input.firstEval = frame == 0 ? 1 : 0;
            vantim::EvaluateStateMachine(*machine, input, *scratch->outputs[m], *machineMemory, *workspace);
        }
    }
    vantim::DestroyControllerScratch(scratch, allocator);
    vantim::DestroyControllerMemory(memory, allocator);
}

AnimatorController* NewController()
{
    Object* object = Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateOnMainThread);
    return object != nullptr ? static_cast<AnimatorController*>(object) : nullptr;
}

void UseController(AnimatorController& controller)
{
    controller.AwakeAfterLoad(3);
    if (const vantim::ControllerConstant* constant = controller.GetControllerConstant(1))
    {
        std::string reason;
        // What survived the read holds together.
        if (!vantim::ValidateControllerConstant(*constant, uint32_t(controller.GetAnimationClips().size()), reason))
            __builtin_trap();
        EvaluateMachines(*constant);
        for (const auto& entry : controller.m_TOS)
            controller.StringFromID(entry.first);
    }
    controller.StringFromID(0);
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer writer(kSerializeGameRelease);
    writer.GetCachedWriter().InitWrite(memory);
    controller.TransferWrite(writer);
    writer.GetCachedWriter().CompleteWriting();
}

template<class Transfer>
void ReadController(std::vector<uint8_t>& bytes)
{
    AnimatorController* controller = NewController();
    if (controller == nullptr)
        return;
    fuzz::ReadStoredObject<Transfer>(*controller, bytes);
    UseController(*controller);
    DestroyObject(controller);
}

void ConvertController(std::vector<uint8_t>& bytes)
{
    AnimatorController* controller = NewController();
    if (controller == nullptr)
        return;
    fuzz::ConvertStoredObject(*controller, bytes, *g_ControllerTree);
    UseController(*controller);
    DestroyObject(controller);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    AnimatorController* controller = NewController();
    g_ControllerTree = new TypeTree();
    TypeTreeBuildTransfer build(0, *g_ControllerTree);
    build.SetObjectRange(controller, sizeof(AnimatorController));
    controller->TransferTypeTree(build);
    DestroyObject(controller);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    ReadController<BinaryReadTransfer>(bytes);
    ReadController<SwappedBinaryReadTransfer>(bytes);
    ConvertController(bytes);
    return 0;
}
