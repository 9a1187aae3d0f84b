#pragma once
// BaseRenderer: the view that culling and the render loops have of anything
// drawable, component or not. It keeps the data render nodes copy: the
// static-batch range and the bounds in the renderer's own space.
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/StaticBatchInfo.h"

class Material;
class ShaderPropertySheet;

class BaseRenderer
{
public:
    virtual ~BaseRenderer() = default;

    virtual int32_t GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int32_t index) const = 0;
    virtual int32_t GetSubMeshIndexForMaterial(int32_t materialIndex) const { return materialIndex; }
    // The combined mesh a statically batched renderer draws from; none here.
    virtual InstanceID GetStaticBatchMeshInstanceID() const { return kInstanceIDNone; }

    const StaticBatchInfo& GetStaticBatchInfo() const { return m_StaticBatchInfo; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    // The renderer's own shader property values, or null.
    ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }

protected:
    StaticBatchInfo m_StaticBatchInfo;
    AABB m_LocalAABB;
    // One reference held; render nodes take their own.
    ShaderPropertySheet* m_CustomProperties = nullptr;
};
