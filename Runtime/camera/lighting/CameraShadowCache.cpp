/*
 * Stores shadow data in a map ordered by light ID and gives the textures back in one sweep; the
 * free functions only forward to the class.
 */
#include "Runtime/camera/lighting/CameraShadowCache.h"

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

CachedShadowData* CameraShadowCache::Find(InstanceID light)
{
    // Map nodes do not move, so the pointer stays valid while other lights are added, until Clear.
    auto found = m_Entries.find(light);
    return found != m_Entries.end() ? &found->second : nullptr;
}

void CameraShadowCache::Add(const CachedShadowData& data, InstanceID light)
{
    // If the light already has an entry, the rejected data's shadowMap is not released by Clear.
    m_Entries.emplace(light, data);
}

void CameraShadowCache::Clear()
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    for (auto& entry : m_Entries)
        if (entry.second.shadowMap != nullptr && pool != nullptr)
            pool->ReleaseTemporary(entry.second.shadowMap);
    m_Entries.clear();
}

CameraShadowCache* CreateCameraShadowCache()
{
    return NORVA_NEW(CameraShadowCache, kMemShadow)();
}

void DestroyCameraShadowCache(CameraShadowCache* cache)
{
    if (cache != nullptr)
        NORVA_DELETE(cache, kMemShadow);
}

void ClearCameraShadowCache(CameraShadowCache& cache)
{
    cache.Clear();
}

CachedShadowData* FindCachedShadow(CameraShadowCache& cache, InstanceID light)
{
    return cache.Find(light);
}

void AddCachedShadow(CameraShadowCache& cache, const CachedShadowData& data, InstanceID light)
{
    cache.Add(data, light);
}
