#include "Runtime/GfxDevice/ThreadedDisplayList.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"

ThreadedDisplayList::ThreadedDisplayList(const void* data, uint32_t size)
    : m_Data(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
{
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* callee : m_Callees)
        callee->Release(kMemGfxDevice);
}

void ThreadedDisplayList::Call(GfxDeviceClient& client)
{
    if (client.IsThreaded() || client.IsRecordingCommands())
    {
        client.WriteDisplayListCall(*this);
        return;
    }
    client.GetWorker()->ExecuteDisplayList(*this);
}
