#pragma once
// Calls made for an engine object at a later time, in a chosen phase of the
// frame. A call names its object by instance ID: once the object is gone the
// call is dropped and only its user data is cleaned up.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/SparseHashAllocator.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

// Returns 1 when the user data may be cleaned up after a single call.
typedef int DelayedCall(Object* object, void* userData);
typedef void CleanupUserData(void* userData);
// Selects the records of CancelCallDelayed and HasDelayedCall.
typedef bool ShouldCancelDelayedCall(void* userData, void* argument);

class DelayedCallManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(DelayedCallManager, GlobalGameManager)
    // Stored among the global managers with no fields of its own, so a
    // game's data brings it to the table.
    NORVA_DECLARE_TRANSFER(DelayedCallManager)
public:
    enum Mode : int32_t
    {
        kRunFixedFrameRate = 1,   // the fixed-step pass; time base includes the fixed clock
        kRunDynamicFrameRate = 2, // after "Update" and after "LateUpdate"; time base includes the frame clock
        kRunStartupFrame = 4,     // the frame-begin pass
        kWaitForNextFrame = 8,    // not before the next frame
        kAfterLoadingCompleted = 16,
        kEndOfFrame = 32,
        kRunOnClearAll = 64,      // still runs for a live object when the manager is torn down
    };

    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // Runs ClearAll before the manager leaves the table.
    void CleanupBeforeDestroy() override;

    // A repeat rate of 0 makes a single call. A delay that is not a number, or
    // a repeat rate that is not a finite number above 0, is refused with an
    // error: the call is not made and its user data is cleaned up.
    void CallDelayed(DelayedCall* callback, InstanceID instanceID, void* userData, CleanupUserData* cleanup,
                     int32_t mode, float delay = 0.0f, float repeatRate = 0.0f);
    // Removes the object's records with this callback for which the predicate
    // holds (all of them without a predicate); their cleanup runs, their callback does not.
    void CancelCallDelayed(InstanceID instanceID, DelayedCall* callback, ShouldCancelDelayedCall* predicate, void* argument);
    void CancelCallDelayedEither(InstanceID instanceID, DelayedCall* first, DelayedCall* second);
    bool HasDelayedCall(InstanceID instanceID, DelayedCall* callback, ShouldCancelDelayedCall* predicate, void* argument) const;
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }

    // --- operations appended by the delayed call manager ---
    // One pass over the due records whose mode matches the mask. A repeating
    // call catches up at most kMaxRepeatsPerPass times in one pass; the rest
    // of its backlog waits for the following passes.
    virtual void Update(int32_t mask);

    static constexpr uint32_t kMaxRepeatsPerPass = 1000;

private:
    struct Callback
    {
        int32_t notBeforeFrame;  // -1: any frame
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall* call;
        CleanupUserData* cleanup;
        InstanceID instanceID;
        int32_t mode;
        int32_t scheduledInPass;
        int32_t repeatPass;      // the pass of the last repeat, and how many it ran
        uint32_t repeatsInPass;
    };
    typedef std::pair<const double, Callback> Record;
    // Equal keys keep insertion order: a new record goes after the existing ones.
    typedef std::multimap<double, Callback, std::less<double>, SparseHashAllocator<Record, kMemManager>> Container;

    template<class Match>
    void CancelMatching(Match match);
    // A coroutine waits through a new record every frame: the nodes of the
    // records run are kept for the next ones, a few at most.
    Container::iterator Insert(double time, const Callback& record);
    void EraseKeepingNode(Container::iterator it);
    static constexpr size_t kMaxSpareNodes = 64;

    Container m_Calls;
    std::vector<Container::node_type> m_SpareNodes;
    Container::iterator m_NextIterator;  // the next record of the running pass
    int32_t m_UpdateCount;
};

// The manager at its table index; null until the global managers are loaded.
DelayedCallManager* GetDelayedCallManager();
