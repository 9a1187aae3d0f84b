#pragma once
// Each camera's shadow maps of the current frame, by light: a map rendered
// for a light can be needed again later in the frame (the forward passes
// after the deferred ones, the second eye). The camera empties it at the end
// of each frame, handing the maps back to the temporary texture pool.
#include <cstdint>
#include <map>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/InstanceID.h"

class RenderTexture;

struct CachedShadowData
{
    // A temporary render texture, owned by the cache while the entry lives.
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[4];
    float splitDistances[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f splitSpheres[4];
    int32_t cascadeCount = 0;
};

class CameraShadowCache
{
public:
    // The light's entry, or null.
    CachedShadowData* Find(InstanceID light);
    // Stores a copy; a light that already has an entry keeps it unchanged.
    void Add(const CachedShadowData& data, InstanceID light);
    // Hands every entry's map back to the temporary pool (once each) and
    // empties the cache.
    void Clear();
    size_t GetCount() const { return m_Entries.size(); }

private:
    std::map<InstanceID, CachedShadowData> m_Entries;
};

CameraShadowCache* CreateCameraShadowCache();
// The maps are not released here: the end of the frame has emptied it.
void DestroyCameraShadowCache(CameraShadowCache* cache);
void ClearCameraShadowCache(CameraShadowCache& cache);
CachedShadowData* FindCachedShadow(CameraShadowCache& cache, InstanceID light);
void AddCachedShadow(CameraShadowCache& cache, const CachedShadowData& data, InstanceID light);
