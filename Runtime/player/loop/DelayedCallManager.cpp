/*
 * Keeps calls to be made later in a multimap ordered by due time and runs the due ones from
 * Update. CallDelayed turns a delay into an absolute time and stores a record; Update walks from
 * the earliest record up to the current time and runs those whose mode shares a bit with its mask.
 * Callbacks may schedule or cancel during that walk, so its position lives in m_NextIterator,
 * which CancelMatching moves on before erasing that record. The pass number m_UpdateCount keeps
 * calls scheduled during a pass from running in it.
 */
#include "Runtime/player/loop/DelayedCallManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(DelayedCallManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(DelayedCallManager)

template<class TransferFunction>
void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(DelayedCallManager)

namespace
{
// Without a time manager every clock reads 0 and the frame count is 0.
struct Clocks
{
    double fixedTime = 0.0;
    double frameTime = 0.0;
    double activeTime = 0.0;
    int32_t frameCount = 0;
};

Clocks ReadClocks()
{
    Clocks clocks;
    if (const TimeManager* time = GetTimeManager())
    {
        clocks.fixedTime = time->GetFixedClock().currentTime;
        clocks.frameTime = time->GetFrameClock().currentTime;
        clocks.activeTime = time->GetCurTime();
        clocks.frameCount = time->GetFrameCount();
    }
    return clocks;
}
}

// The cursor starts at m_Calls.end(), so m_Calls must stay declared before m_NextIterator in the
// class.
DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Calls(), m_NextIterator(m_Calls.end()), m_UpdateCount(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    // Normally CleanupBeforeDestroy has emptied the set. A manager deleted
    // without that step may outlive the object registry, so it only frees
    // the user data and calls nothing.
    for (Record& entry : m_Calls)
    {
        if (entry.second.cleanup != nullptr)
            entry.second.cleanup(entry.second.userData);
    }
}

void DelayedCallManager::CleanupBeforeDestroy()
{
    ClearAll();
    Super::CleanupBeforeDestroy();
}

void DelayedCallManager::CallDelayed(DelayedCall* callback, InstanceID instanceID, void* userData, CleanupUserData* cleanup,
                                     int32_t mode, float delay, float repeatRate)
{
    // A NaN time breaks the order of the set, a rate below 0 would put the
    // repeat before the call and a pass would never end.
    if (std::isnan(delay) || (repeatRate != 0.0f && !(std::isfinite(repeatRate) && repeatRate > 0.0f)))
    {
        ErrorStringObject(Format("A delayed call needs a delay that is a number and a repeat rate of 0 or a finite number of seconds above 0 "
                                 "(delay %g, repeat rate %g); the call is not made.",
                                 static_cast<double>(delay), static_cast<double>(repeatRate)),
                          instanceID);
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }

    const Clocks clocks = ReadClocks();
    // DBL_MAX is only a seed for std::min; one of the three tests below replaces it. With both
    // frame-rate bits set the earlier clock wins: fixed time 2.00, frame time 2.015 and a delay of
    // 0.5 give a due time of 2.50.
    double base = DBL_MAX;
    if (mode & kRunFixedFrameRate)
        base = clocks.fixedTime;
    if (mode & kRunDynamicFrameRate)
        base = std::min(base, clocks.frameTime);
    if ((mode & (kRunFixedFrameRate | kRunDynamicFrameRate)) == 0)
        base = clocks.activeTime;

    Callback record;
    record.notBeforeFrame = (mode & kWaitForNextFrame) ? clocks.frameCount + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.call = callback;
    record.cleanup = cleanup;
    record.instanceID = instanceID;
    record.mode = mode;
    // Equals the number of the running pass when a callback schedules this call, which bars it
    // from that pass. Outside a pass the next Update raises the count first, so the record is
    // eligible there.
    record.scheduledInPass = m_UpdateCount;
    record.repeatPass = m_UpdateCount;
    record.repeatsInPass = 0;
    Insert(base + static_cast<double>(delay), record);
}

DelayedCallManager::Container::iterator DelayedCallManager::Insert(double time, const Callback& record)
{
    if (m_SpareNodes.empty())
        return m_Calls.insert(Container::value_type(time, record));
    Container::node_type node = std::move(m_SpareNodes.back());
    m_SpareNodes.pop_back();
    // The key of a multimap element is const while it is in the container; only a node taken out
    // of it can be given a new time.
    node.key() = time;
    node.mapped() = record;
    // After the records of the same time, as a value inserted goes.
    return m_Calls.insert(std::move(node));
}

// Takes the record out of the set but keeps its allocation for Insert. The iterator is invalid as
// a position in the set afterwards, so Update moves m_NextIterator past the record and copies it
// before calling this.
void DelayedCallManager::EraseKeepingNode(Container::iterator it)
{
    if (m_SpareNodes.size() >= kMaxSpareNodes)
    {
        m_Calls.erase(it);
        return;
    }
    // Reserved once at the full limit, so later push_backs don't reallocate the vector.
    if (m_SpareNodes.capacity() == 0)
        m_SpareNodes.reserve(kMaxSpareNodes);
    m_SpareNodes.push_back(m_Calls.extract(it));
}

void DelayedCallManager::Update(int32_t mask)
{
    const Clocks clocks = ReadClocks();
    const double now = clocks.activeTime;
    const int32_t frame = clocks.frameCount;
    // Numbers the pass before any record is looked at; scheduledInPass and repeatPass are compared
    // with this value.
    ++m_UpdateCount;

    Container::iterator it = m_Calls.begin();
    // Keys ascend, so the first record later than now ends the pass. Records skipped for their
    // mask or frame stay in place for a later pass.
    while (it != m_Calls.end() && it->first <= now)
    {
        // Set before anything is called: a callback that cancels the following record moves this
        // cursor on, where a local iterator would be left dangling.
        m_NextIterator = std::next(it);
        const Callback record = it->second;
        const bool handled = (record.mode & mask) != 0 && record.scheduledInPass != m_UpdateCount && frame >= record.notBeforeFrame;
        if (handled)
        {
            Object* object = FindObjectByInstanceID(record.instanceID, true);
            if (object == nullptr)
            {
                EraseKeepingNode(it);
                if (record.cleanup != nullptr)
                    record.cleanup(record.userData);
            }
            else if (record.repeat)
            {
                // The copy keeps the old scheduledInPass, so it may run again in this pass. With a
                // rate of 0.25, a time of 1.0 and now at 1.6, the call runs for 1.0, 1.25 and 1.5,
                // and the record is left at 1.75. With kWaitForNextFrame the new frame limit stops
                // it after one run.
                Callback copy = record;
                if (copy.mode & kWaitForNextFrame)
                    copy.notBeforeFrame = frame + 1;
                // Strictly later, even for a rate below the time's precision.
                double nextTime = it->first + static_cast<double>(copy.repeatRate);
                if (!(nextTime > it->first))
                    nextTime = std::nextafter(it->first, DBL_MAX);
                // Counts on within the same pass and restarts at 1 in a new one. On reaching 1000
                // the copy is marked as scheduled in this pass, which blocks it until the next
                // Update.
                copy.repeatsInPass = copy.repeatPass == m_UpdateCount ? copy.repeatsInPass + 1 : 1;
                copy.repeatPass = m_UpdateCount;
                // A backlog too long for one pass waits for the next ones.
                if (copy.repeatsInPass >= kMaxRepeatsPerPass)
                    copy.scheduledInPass = m_UpdateCount;
                EraseKeepingNode(it);
                Container::iterator inserted = Insert(nextTime, copy);
                // A copy that lands before the cursor would otherwise be
                // skipped although it may be due again in this pass.
                if (m_NextIterator == m_Calls.end() || nextTime < m_NextIterator->first)
                    m_NextIterator = inserted;
                // The next repeat is already in the set, so the callback can cancel it. The result
                // is ignored and the user data stays with the repeating record.
                record.call(object, record.userData);
            }
            else
            {
                // Removed before the call, so HasDelayedCall no longer finds this record from
                // inside its own callback.
                EraseKeepingNode(it);
                const int result = record.call(object, record.userData);
                // With any result other than 1 the user data is not cleaned up here, although the
                // record is gone.
                if (record.cleanup != nullptr && result == 1)
                    record.cleanup(record.userData);
            }
        }
        it = m_NextIterator;
    }
    // Outside a pass the cursor rests at the end, where no cancelled record can match it.
    m_NextIterator = m_Calls.end();
}

template<class Match>
void DelayedCallManager::CancelMatching(Match match)
{
    Container::iterator it = m_Calls.begin();
    while (it != m_Calls.end())
    {
        if (!match(it->second))
        {
            ++it;
            continue;
        }
        // Copied because the erase destroys the record, while its cleanup function and user data
        // are still needed.
        const Callback record = it->second;
        // Keeps a pass that is running further up the stack on a valid record.
        if (m_NextIterator == it)
            ++m_NextIterator;
        it = m_Calls.erase(it);
        if (record.cleanup != nullptr)
            record.cleanup(record.userData);
    }
}

void DelayedCallManager::CancelCallDelayed(InstanceID instanceID, DelayedCall* callback, ShouldCancelDelayedCall* predicate, void* argument)
{
    // The predicate comes last, so it is only given user data stored for this object and callback.
    CancelMatching([&](const Callback& record) {
        return record.instanceID == instanceID && record.call == callback && (predicate == nullptr || predicate(record.userData, argument));
    });
}

void DelayedCallManager::CancelCallDelayedEither(InstanceID instanceID, DelayedCall* first, DelayedCall* second)
{
    CancelMatching([&](const Callback& record) {
        return record.instanceID == instanceID && (record.call == first || record.call == second);
    });
}

bool DelayedCallManager::HasDelayedCall(InstanceID instanceID, DelayedCall* callback, ShouldCancelDelayedCall* predicate, void* argument) const
{
    for (const Record& entry : m_Calls)
    {
        const Callback& record = entry.second;
        if (record.instanceID == instanceID && record.call == callback && (predicate == nullptr || predicate(record.userData, argument)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // The walk runs over a detached set: callbacks that schedule or cancel
    // calls meanwhile can't invalidate it.
    Container calls;
    calls.swap(m_Calls);
    // When a callback of a running pass gets here, this makes Update leave its loop on return
    // instead of following an iterator into the detached set.
    m_NextIterator = m_Calls.end();
    for (Record& entry : calls)
    {
        const Callback& record = entry.second;
        if (record.mode & kRunOnClearAll)
        {
            if (Object* object = FindObjectByInstanceID(record.instanceID, true))
                record.call(object, record.userData);
        }
        // Runs whatever the callback returned, unlike the single calls in Update, because no
        // record survives this walk.
        if (record.cleanup != nullptr)
            record.cleanup(record.userData);
    }
    // Calls made by those callbacks have nobody left to run them.
    for (Record& entry : m_Calls)
    {
        if (entry.second.cleanup != nullptr)
            entry.second.cleanup(entry.second.userData);
    }
    m_Calls.clear();
    m_NextIterator = m_Calls.end();
}

DelayedCallManager* GetDelayedCallManager()
{
    Object* manager = GetGameManager(kDelayedCallManagerIndex);
    // The type is checked before the cast, so an entry of another type gives null as an empty one
    // does.
    return manager != nullptr && manager->Is<DelayedCallManager>() ? static_cast<DelayedCallManager*>(manager) : nullptr;
}
