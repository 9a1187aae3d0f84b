#pragma once
// The pool of short-lived render targets: image effects, cameras and scripts
// borrow render textures by description and give them back; returned ones
// are reused by exact description, oldest first, and destroyed after 15
// frames unused or when a scene has loaded.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/core/object/InstanceID.h"

class RenderTexture;

struct RenderTextureDesc
{
    int32_t depthFormat = 0;
    int32_t colorFormat = 0;
    int32_t dimension = 2;
    int32_t sRGB = 0;
    int32_t vrUsage = 0;
    int32_t antiAliasing = 1;
    int32_t depthSurfaceOption = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const RenderTextureDesc& other) const = default;
};

class TemporaryRenderTexturePool
{
public:
    enum Options : uint32_t
    {
        kOptionCube = 1u << 0,
        kOptionDeferSurfaces = 1u << 1,
        kOptionDepthSurface = 1u << 2,
    };
    static constexpr int kFrameExpiry = 15;

    // readWrite 1: linear; other values allow sRGB.
    RenderTexture* GetTemporary(int width, int height, int depthFormat, int colorFormat, uint32_t options, int readWrite, int vrUsage,
                                int antiAliasing);
    void ReleaseTemporary(RenderTexture* texture);
    // Destroys the free textures unused for more than maxAge passes.
    void ExpireTemporaries(int maxAge);
    void DestroyAllTemporaries();

    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetInUseCount() const { return m_InUse.size(); }
    int GetCreatedCount() const { return m_CreatedCount; }

private:
    struct FreeEntry
    {
        int releaseFrame;
        InstanceID texture;
        RenderTextureDesc desc;
    };
    using InUseMap = std::unordered_map<InstanceID, RenderTextureDesc>;
    // Image effects take and give back textures every frame: the nodes of
    // those given back, and the list of the expired, are kept for the next.
    void MarkInUse(InstanceID texture, const RenderTextureDesc& desc);

    std::vector<FreeEntry> m_Free;
    InUseMap m_InUse;
    std::vector<InUseMap::node_type> m_SpareNodes;
    std::vector<InstanceID> m_Expired;
    int m_CreatedCount = 0;
    int m_FrameCounter = 0;
};

// The process' pool; null before start-up made it and after shutdown.
TemporaryRenderTexturePool* GetTemporaryRenderTexturePool();
void CreateTemporaryRenderTexturePool();
void DestroyTemporaryRenderTexturePool();
