#pragma once
// The range of sub-meshes of a combined static-batch mesh that a renderer
// draws, and the sub-mesh each material slot maps to. The renderer classes
// keep one in their BaseRenderer part and answer GetSubMeshIndexForMaterial
// with the function below.
#include <cstdint>

struct StaticBatchInfo
{
    uint16_t firstSubMesh = 0;
    // 0 when the renderer is not part of a static batch.
    uint16_t subMeshCount = 0;

    bool IsPartOfStaticBatch() const { return subMeshCount != 0; }

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};

// Material slots beyond a batch's range all draw its last sub-mesh; outside
// a batch the answer is firstSubMesh + materialIndex.
inline int32_t GetSubMeshIndexForMaterial(const StaticBatchInfo& info, int32_t materialIndex)
{
    const int32_t count = info.subMeshCount;
    const int32_t index = (count != 0 && materialIndex >= count) ? count - 1 : materialIndex;
    return static_cast<int32_t>(info.firstSubMesh) + index;
}
