/*
 * Stands in for the real device's vertex declarations: a proxy carries only the layout, and
 * RealDeclaration swaps it for the real declaration, which GetReal fetches when first needed and
 * then keeps. The proxies live in one reference-counted cache, so each acquire needs one matching
 * release.
 */
#include "Runtime/GfxDevice/ThreadedVertexDeclaration.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/core/threads/Mutex.h"

namespace
{
Mutex s_CacheLock;
ThreadedVertexDeclarationCache* s_Cache = nullptr;
int s_CacheReferences = 0;
} // namespace

VertexDeclaration* ThreadedVertexDeclaration::GetReal(GfxDevice& realDevice)
{
    VertexDeclaration* real = m_Real.load(std::memory_order_acquire);
    if (real != nullptr)
        return real;
    // Two threads may both ask; the real device's cache answers both alike.
    real = realDevice.GetVertexDeclaration(m_Layout);
    // Pairs with the acquire load above: a thread that sees the pointer also sees the finished
    // declaration behind it.
    m_Real.store(real, std::memory_order_release);
    return real;
}

ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache()
{
    // Has to happen in this destructor: once the base destructor runs, the
    // DestroyVertexDeclaration of this class can no longer be reached.
    ClearVertexDeclarations();
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsInfo& key)
{
    return new ThreadedVertexDeclaration(key);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    delete declaration;
}

ThreadedVertexDeclarationCache& AcquireThreadedVertexDeclarationCache()
{
    Mutex::AutoLock lock(s_CacheLock);
    if (s_Cache == nullptr)
        s_Cache = new ThreadedVertexDeclarationCache();
    ++s_CacheReferences;
    return *s_Cache;
}

void ReleaseThreadedVertexDeclarationCache()
{
    Mutex::AutoLock lock(s_CacheLock);
    if (s_CacheReferences == 0 || --s_CacheReferences > 0)
        return;
    delete s_Cache;
    s_Cache = nullptr;
}

VertexDeclaration* RealDeclaration(VertexDeclaration* declaration, GfxDevice& realDevice)
{
    // Declarations taken from the real device itself pass unchanged.
    ThreadedVertexDeclaration* proxy = dynamic_cast<ThreadedVertexDeclaration*>(declaration);
    return proxy != nullptr ? proxy->GetReal(realDevice) : declaration;
}
