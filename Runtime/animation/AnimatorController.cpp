/*
 * Keeps the compiled state machine constant of a controller from the read to its release. The
 * transfer places the constant in m_BlobAllocator, reads the clips and the behaviours after it,
 * and then checks the constant against the clip count. AwakeAfterLoad comes next: it builds the
 * binding set in the same allocator, or drops the constant that failed. Since the constant and the
 * set share that memory, they are let go together, and a pointer to either is dead once the
 * allocator is released.
 */
#include "Runtime/animation/AnimatorController.h"

#include "Runtime/core/object/MessageIdentifiers.h"

#include <algorithm>
#include <string>

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(AnimatorController)
NORVA_IMPLEMENT_OBJECT_FACTORY(AnimatorController)

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

AnimatorController::~AnimatorController()
{
    m_BlobAllocator.Release();
}

void AnimatorController::CleanupBeforeDestroy()
{
    // Goes before the base class cleanup, while the members it empties are still in use by this
    // object.
    ClearBuiltData();
    Super::CleanupBeforeDestroy();
}

void AnimatorController::ClearBuiltData()
{
    ClearConstant();
    m_ControllerSize = 0;
    m_TOS.clear();
    m_AnimationClips.clear_and_free();
    m_StateMachineBehaviours.clear_and_free();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear_and_free();
    // Back to the member's initial value, so that a rebuilt controller starts as a new one does.
    m_MultiThreadedStateMachine = true;
}

void AnimatorController::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // A constant that failed its check is never bound: whoever bound the
    // one read before lets go of it first, then its blob and the set built
    // in it go, so repeated damaged reads do not pile up.
    if (m_NotValid)
    {
        NotifyUsers(Messages::kOnDidModifyAnimatorController);
        ClearConstant();
        return;
    }
    // Built once: every Animator that uses the controller binds this one set.
    if (m_AnimationSetBindings != nullptr || m_Controller == nullptr)
        return;
    RelinkClipUsers();
    m_AnimationSetBindings = BuildControllerAnimationSetBindings(*m_Controller, GetAnimationClips(), m_BlobAllocator);
}

void AnimatorController::CheckConstantAfterRead()
{
    // Without a constant there is nothing to judge, and m_NotValid keeps what the last check left
    // in it.
    if (m_Controller == nullptr)
        return;
    // A constant whose indices do not hold together is never evaluated.
    std::string reason;
    // The clip count bounds the clip indices in the constant, so the clips have to be read before
    // this call.
    if (vantim::ValidateControllerConstant(*m_Controller, uint32_t(m_AnimationClips.size()), reason))
    {
        m_NotValid = false;
        return;
    }
    // Only the pointer goes here. The memory stays until AwakeAfterLoad has notified the users,
    // who may still hold the constant or the set.
    m_Controller = nullptr;
    // Reported on the first failure of a row only: a second damaged read finds m_NotValid set and
    // stays quiet, while a good read in between clears it and lets the next failure be reported.
    if (!m_NotValid)
        WarningStringObject(Format("The Animator Controller (%s) you have used is not valid. Animations will not play (%s)", GetName(), reason.c_str()),
                            GetInstanceID());
    m_NotValid = true;
}

const vantim::ControllerConstant* AnimatorController::GetControllerConstant(int)
{
    return m_Controller;
}

vantim::ControllerConstant* AnimatorController::CreateControllerConstant()
{
    if (m_Controller == nullptr)
        m_Controller = vantim::NewBlobRecord<vantim::ControllerConstant>(m_BlobAllocator);
    return m_Controller;
}

void AnimatorController::ClearConstant()
{
    // Both pointers lead into the allocator's blocks, so they are cleared before the blocks are
    // freed.
    m_AnimationSetBindings = nullptr;
    m_Controller = nullptr;
    m_BlobAllocator.Release();
}

const dynamic_array<PPtr<AnimationClip>>& AnimatorController::GetAnimationClips()
{
    GetControllerConstant(1);
    return m_AnimationClips;
}

dynamic_array<PPtr<AnimationClip>> AnimatorController::CopyAnimationClips()
{
    return m_AnimationClips;
}

EngineString AnimatorController::StringFromID(uint32_t hash) const
{
    auto found = m_TOS.find(hash);
    // A hash without a name gives an empty string, not an error.
    return found != m_TOS.end() ? found->second : EngineString();
}

template<class TransferFunction>
void AnimatorController::TransferConstant(TransferFunction& transfer)
{
    // Read ahead of the constant because the reserve below is sized from it.
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    if constexpr (TransferFunction::kIsTypeTree)
    {
        // Described from a fresh constant that lives only for the call.
        vantim::memory::ChainedAllocator scratch;
        vantim::BlobAllocatorScope scope(&scratch);
        if (vantim::ControllerConstant* root = vantim::NewBlobRecord<vantim::ControllerConstant>(scratch))
            transfer.Transfer(*root, "m_Controller");
    }
    else
    {
        if (m_Controller == nullptr)
        {
            // The stored size is only a hint, capped by what the transfer allows: a stored 5000
            // with a limit of 2000 reserves 2000, so a damaged size can't ask for more than the
            // limit.
            if constexpr (TransferFunction::kIsReading)
                m_BlobAllocator.Reserve(std::min<uint64_t>(m_ControllerSize, vantim::BlobReserveLimit(transfer)));
            m_Controller = vantim::NewBlobRecord<vantim::ControllerConstant>(m_BlobAllocator);
        }
        vantim::BlobAllocatorScope scope(&m_BlobAllocator);
        if (m_Controller != nullptr)
        {
            transfer.Transfer(*m_Controller, "m_Controller");
            return;
        }
        // Out of memory: the stored fields are consumed, nothing is kept.
        vantim::memory::ChainedAllocator scratch;
        vantim::BlobAllocatorScope scratchScope(&scratch);
        if (vantim::ControllerConstant* root = vantim::NewBlobRecord<vantim::ControllerConstant>(scratch))
            transfer.Transfer(*root, "m_Controller");
    }
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Align();
    // A remap pass visits object references only, and of the fields here just the clips and the
    // behaviours hold them.
    if constexpr (TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    }
    else
    {
        TransferConstant(transfer);
        transfer.Transfer(m_TOS, "m_TOS");
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
        transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kMetaReferenceMember);
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
            CheckConstantAfterRead();
    }
}

NORVA_IMPLEMENT_TRANSFER(AnimatorController)
