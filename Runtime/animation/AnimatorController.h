#pragma once
// AnimatorController: the controller asset. It holds the compiled state
// machines (its controller constant, in its own chained allocator), the clips
// they play, the table of the names behind the constant's hashes and the
// state-machine behaviours of its states. A constant that fails its checks
// leaves the controller without one: it is reported once and plays nothing.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/animation/RuntimeAnimatorController.h"
#include "Runtime/animation/vantim/Allocator.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

// Hash -> name; a repeated hash keeps the text read first.
class ControllerStringTable : public std::map<uint32_t, EngineString>
{
public:
    template<class K, class V>
    void insert_or_assign(K&& key, V&& value)
    {
        try_emplace(std::forward<K>(key), std::forward<V>(value));
    }
};

template<>
struct SerializeTraits<ControllerStringTable> : SerializeTraits<std::map<uint32_t, EngineString>>
{
};

struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;

    static const char* GetTypeString() { return "StateKey"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// Stored as a map, kept as its pairs in stored order (repeats included).
class StateBehaviourRanges : public std::vector<std::pair<StateKey, StateRange>>
{
public:
    void insert_or_assign(StateKey key, StateRange range) { emplace_back(key, range); }
};

template<>
struct SerializeTraits<StateBehaviourRanges>
{
    typedef StateKey key_type;
    typedef StateRange mapped_type;
    static constexpr TransferShape kShape = TransferShape::kMap;
    static const char* GetTypeString() { return "map"; }
};

struct StateMachineBehaviourVectorDescription
{
    StateBehaviourRanges m_StateMachineBehaviourRanges;
    // A range selects its entries here; each is an index into the behaviours.
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices;

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
        transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    }
};

class AnimatorController : public RuntimeAnimatorController
{
    NORVA_DECLARE_OBJECT(AnimatorController, RuntimeAnimatorController)
    NORVA_DECLARE_TRANSFER(AnimatorController)

public:
    AnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorController() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;

    const vantim::ControllerConstant* GetControllerConstant(int flag) override;
    const AnimationSetBindings* GetAnimationSetBindings() const override { return m_AnimationSetBindings; }
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() override;
    EngineString StringFromID(uint32_t hash) const override;
    const dynamic_array<PPtr<ManagedBehaviour>>& GetStateMachineBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    dynamic_array<PPtr<AnimationClip>> CopyAnimationClips() override;

    // Drops the constant, the names, the clips and the behaviours.
    void ClearBuiltData();

    // A new constant with its initial values in the controller's allocator,
    // or the one it holds (for the content builder and tests).
    vantim::ControllerConstant* CreateControllerConstant();
    // A constant built in the controller's allocator takes the place of the one held.
    void SetControllerConstant(vantim::ControllerConstant* constant) { m_Controller = constant; }
    // Frees the constant and everything else in the allocator.
    void ClearConstant();
    vantim::memory::ChainedAllocator& GetBlobAllocator() { return m_BlobAllocator; }
    // Whether the constant read last passed its checks (true while none was read).
    bool IsValid() const { return !m_NotValid; }

    dynamic_array<PPtr<AnimationClip>> m_AnimationClips;
    uint32_t m_ControllerSize = 0;
    ControllerStringTable m_TOS;
    bool m_MultiThreadedStateMachine = true;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<ManagedBehaviour>> m_StateMachineBehaviours;


private:
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    // Drops a constant that fails its checks, reporting the controller once.
    void CheckConstantAfterRead();

    vantim::memory::ChainedAllocator m_BlobAllocator;
    vantim::ControllerConstant* m_Controller = nullptr;
    const AnimationSetBindings* m_AnimationSetBindings = nullptr;
    bool m_NotValid = false;
};
