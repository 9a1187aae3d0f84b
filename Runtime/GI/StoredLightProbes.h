#pragma once
// The scene's light-probe object ("LightProbes"): probe positions, their
// baked coefficients and occlusion, and the tetrahedral mesh joining them,
// as the scene data bring them. The lightmap settings name it; the renderers
// and the realtime GI read its data through GetSceneLightProbes.
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

// The stored form of one tetrahedron: "indices[0]".."indices[3]",
// "neighbors[0]".."neighbors[3]" and "matrix[0]".."matrix[11]".
struct StoredLightProbeTetrahedron
{
    LightProbeTetrahedron value;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct StoredLightProbeCoefficients
{
    SphericalHarmonicsL2 value;

    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct StoredLightProbeOcclusion
{
    LightProbeOcclusion value;

    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.lightIndex, "m_LightIndex");
        transfer.Transfer(value.occlusion, "m_Occlusion");
    }
};

class StoredLightProbes : public NamedObject
{
    NORVA_DECLARE_OBJECT(StoredLightProbes, NamedObject)
    NORVA_DECLARE_TRANSFER(StoredLightProbes)
public:
    static constexpr int32_t kClassID = 258;

    StoredLightProbes(MemoryLabel label, ObjectCreationMode mode);
    ~StoredLightProbes() override;

    // Rebuilds the data the walk reads from what was stored, repairing
    // arrays whose lengths disagree with the probe count (with one error).
    void AwakeAfterLoad(int mode) override;

    LightProbes& GetData() { return m_Data; }
    const LightProbes& GetData() const { return m_Data; }

private:
    dynamic_array<Vector3f> m_Positions;
    dynamic_array<Vector3f> m_HullRays;
    dynamic_array<StoredLightProbeCoefficients> m_BakedCoefficients;
    dynamic_array<StoredLightProbeTetrahedron> m_Tetrahedra;
    dynamic_array<StoredLightProbeOcclusion> m_BakedOcclusion;
    LightProbes m_Data;
};

// The light-probe data of a live "LightProbes" object, or null.
LightProbes* ResolveStoredLightProbes(InstanceID id);
