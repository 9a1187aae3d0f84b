// A million small commands through the client's ring while the render
// thread stalls now and then: every command arrives, in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Checks that depth-bias values arrive as 0, 1, 2, ... and stalls at random.
class SequenceDevice : public NullGfxDevice
{
public:
    SequenceDevice() { m_Renderer = kGfxRendererMetal; }
    void SetGlobalDepthBias(float bias, float slopeBias) override
    {
        const uint32_t value = static_cast<uint32_t>(bias) | (static_cast<uint32_t>(slopeBias) << 20);
        if (value != expected)
            ++outOfOrder;
        expected = value + 1;
        received.fetch_add(1, std::memory_order_relaxed);
        if (m_Random() % 40000 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + m_Random() % 5));
        else if (m_Random() % 5000 == 0)
            std::this_thread::yield();
    }
    uint32_t expected = 0;
    uint32_t outOfOrder = 0;
    std::atomic<uint32_t> received{0};

private:
    std::minstd_rand m_Random{12345};
};

GfxDevice* CreateSequenceDevice() { return new SequenceDevice(); }
} // namespace

TEST(GfxDeviceClientStress, AMillionCommandsArriveInOrderThroughStalls)
{
    SetGfxDeviceFactory(kGfxRendererMetal, CreateSequenceDevice);
    GfxDevice* device = nullptr;
    {
        LogCapture quiet;
        device = CreateGfxDeviceClient(kGfxRendererMetal, kGfxCreateThreaded);
    }
    ASSERT_NE(device, nullptr);
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(device);
    SequenceDevice* real = static_cast<SequenceDevice*>(client->GetRealDevice());
    const uint32_t kCommands = 1000000;
    std::minstd_rand random(99);
    for (uint32_t i = 0; i < kCommands; ++i)
    {
        // Values split so both floats stay exact.
        device->SetGlobalDepthBias(static_cast<float>(i & 0xFFFFF), static_cast<float>(i >> 20));
        if (random() % 1000 == 0)
            device->FlushCommands();
        if (random() % 200000 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    device->FinishCommands();
    EXPECT_EQ(real->received.load(), kCommands);
    EXPECT_EQ(real->outOfOrder, 0u);
    EXPECT_EQ(real->expected, kCommands);
    delete device;
    SetGfxDeviceFactory(kGfxRendererMetal, nullptr);
}

// A threaded device enters and finds its textures on the render thread while
// the main thread enters and erases the display's texture: the table grows
// and shrinks under both.
TEST(TextureIdMap, TwoThreadsEnterFindAndEraseAtOnce)
{
    constexpr uint32_t kCount = 4000;
    auto churn = [](uint32_t first, std::atomic<uint32_t>* misses) {
        for (uint32_t i = 0; i < kCount; ++i)
        {
            const TextureID id(first + i);
            TextureIdMap::Register(id, reinterpret_cast<void*>(uintptr_t(first + i)));
            if (TextureIdMap::Find(id) != reinterpret_cast<void*>(uintptr_t(first + i)))
                misses->fetch_add(1);
            if (i % 2 == 1 && !TextureIdMap::Unregister(TextureID(first + i - 1)))
                misses->fetch_add(1);
        }
        for (uint32_t i = 1; i < kCount; i += 2)
            TextureIdMap::Unregister(TextureID(first + i));
    };
    std::atomic<uint32_t> misses{0};
    std::thread renderThread(churn, 0x70000000u, &misses);
    churn(0x71000000u, &misses);
    renderThread.join();
    EXPECT_EQ(misses.load(), 0u);
    EXPECT_EQ(TextureIdMap::Find(TextureID(0x70000001u)), nullptr);
    EXPECT_EQ(TextureIdMap::Find(TextureID(0x71000001u)), nullptr);
}
