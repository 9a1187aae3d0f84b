#pragma once
// A recorded run of device commands that can be replayed later, as often as
// needed: on the render thread when the client runs threaded (the call is a
// command of its own in the ring), else at once on the calling thread.
// Every recorded call holds a reference until the replay has reached the
// list's end.
#include <cstdint>
#include <vector>

#include "Runtime/core/utility/ThreadSharedObject.h"

class GfxDeviceClient;

class ThreadedDisplayList : public ThreadSharedObject
{
public:
    ThreadedDisplayList(const void* data, uint32_t size);

    void Call(GfxDeviceClient& client);
    const uint8_t* GetData() const { return m_Data.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Data.size()); }
    // The lists this one calls; it holds a reference to each for its life.
    void TakeCallees(std::vector<ThreadedDisplayList*>& callees) { m_Callees.swap(callees); }

protected:
    ~ThreadedDisplayList() override;

private:
    std::vector<uint8_t> m_Data;
    std::vector<ThreadedDisplayList*> m_Callees;
};
