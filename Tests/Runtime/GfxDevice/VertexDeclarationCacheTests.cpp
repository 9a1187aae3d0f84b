/*
 * Exercises the vertex declaration cache through a subclass that counts how many declarations are
 * made, destroyed and alive. Requests go in as channel layouts, and equal layouts must give back
 * one pointer, even when threads race for it. New declarations start out pending and move to the
 * stable set on a merge; lookups and clears have to cover both sets.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

namespace
{
class CountingDeclaration : public VertexDeclaration
{
public:
    // Counts through a reference, so the counter has to outlive the declaration; here it is a
    // member of the cache that destroys it.
    explicit CountingDeclaration(std::atomic<int>& live) : m_Live(live) { ++m_Live; }
    ~CountingDeclaration() override { --m_Live; }
private:
    std::atomic<int>& m_Live;
};

class CountingCache : public VertexDeclarationCache
{
public:
    // The clear has to happen in this destructor: once the base destructor runs, virtual calls no
    // longer reach the DestroyVertexDeclaration override below, and the counters are gone.
    ~CountingCache() override { ClearVertexDeclarations(); }
    std::atomic<int> creates{0};
    std::atomic<int> destroys{0};
    std::atomic<int> live{0};

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo&) override
    {
        ++creates;
        std::this_thread::yield(); // widen the window for racing requests
        return new CountingDeclaration(live);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        ++destroys;
        delete declaration;
    }
};

VertexChannelsInfo Layout(uint8_t stride)
{
    VertexChannelsInfo info;
    info.channels[0] = ChannelInfo{0, 0, 0, 3};
    info.channels[2] = ChannelInfo{0, 12, 2, 4};
    // The argument becomes the offset of channel 7, so Layout(0) and Layout(1) differ in that one
    // field.
    info.channels[7].offset = stride; // an absent channel's bytes still count
    return info;
}
} // namespace

TEST(VertexDeclarationCache, EightThreadsAskingForOneKeyMakeOne)
{
    CountingCache cache;
    const VertexChannelsInfo key = Layout(0);
    std::vector<VertexDeclaration*> results(8, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i]() {
            while (!go.load())
                std::this_thread::yield();
            // Each thread writes its own element, so the vector needs no lock; the joins come
            // before the reads.
            results[i] = cache.GetVertexDeclaration(key);
        });
    // Releases the spinning threads together, so their requests overlap.
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(1, cache.creates.load());
    for (VertexDeclaration* d : results)
        EXPECT_EQ(results[0], d);
    cache.MergePendingDeclarations();
    EXPECT_EQ(results[0], cache.GetVertexDeclaration(key));
    EXPECT_EQ(1, cache.creates.load());
}

TEST(VertexDeclarationCache, KeysDifferingOnlyInAbsentChannelBytesAreDistinct)
{
    CountingCache cache;
    VertexDeclaration* a = cache.GetVertexDeclaration(Layout(0));
    VertexDeclaration* b = cache.GetVertexDeclaration(Layout(1));
    EXPECT_NE(a, b);
    EXPECT_EQ(2, cache.creates.load());
}

TEST(VertexDeclarationCache, ClearDestroysStableAndPendingOnce)
{
    CountingCache cache;
    cache.GetVertexDeclaration(Layout(0));
    cache.MergePendingDeclarations();
    // Stays pending, since no merge follows. The clear therefore finds one declaration in each set
    // and destroys two.
    cache.GetVertexDeclaration(Layout(1));
    cache.ClearVertexDeclarations();
    EXPECT_EQ(2, cache.destroys.load());
    EXPECT_EQ(0, cache.live.load());
    cache.ClearVertexDeclarations();
    EXPECT_EQ(2, cache.destroys.load());
    cache.GetVertexDeclaration(Layout(0)); // made again after a clear
    EXPECT_EQ(3, cache.creates.load());
}
