#include "Runtime/GI/StoredLightProbes.h"

#include "Runtime/camera/settings/RenderingStoredTypes.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(StoredLightProbes)
NORVA_IMPLEMENT_OBJECT_FACTORY(StoredLightProbes)

namespace
{
// Not in the engine's class list: the scene data's probe object is this
// runtime's own form, registered beside the listed classes.
NativeClassRegistrar s_LightProbesRegistrar([] {
    TypeRegistry::RegisterType(MakeTypeDescriptor<StoredLightProbes>(StoredLightProbes::kClassID, "LightProbes", ""));
});
} // namespace

template<class TransferFunction>
void StoredLightProbeTetrahedron::Transfer(TransferFunction& transfer)
{
    static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
    static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
    static const char* const kMatrix[12] = {"matrix[0]", "matrix[1]", "matrix[2]", "matrix[3]", "matrix[4]",  "matrix[5]",
                                            "matrix[6]", "matrix[7]", "matrix[8]", "matrix[9]", "matrix[10]", "matrix[11]"};
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(value.indices[i], kIndices[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(value.neighbors[i], kNeighbors[i]);
    for (int i = 0; i < 12; ++i)
        transfer.Transfer(value.matrix[i], kMatrix[i]);
}

template<class TransferFunction>
void StoredLightProbeCoefficients::Transfer(TransferFunction& transfer)
{
    StoredSphericalHarmonicsL2 stored{value};
    stored.Transfer(transfer);
}

StoredLightProbes::StoredLightProbes(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

StoredLightProbes::~StoredLightProbes()
{
    // Realtime GI owns its buffer and takes it back before it goes; a probe
    // object leaving first must not leave the pointer behind.
    m_Data.realtime = nullptr;
}

template<class TransferFunction>
void StoredLightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Transfer(m_HullRays, "m_HullRays");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Transfer(m_BakedOcclusion, "m_BakedOcclusion");
}

NORVA_IMPLEMENT_TRANSFER(StoredLightProbes)

void StoredLightProbes::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    const size_t count = m_Positions.size();
    // Every per-probe array has one entry per probe; what is missing is no
    // light, no extrusion and no occlusion, what is beyond is dropped.
    if (m_BakedCoefficients.size() != count || (!m_HullRays.empty() && m_HullRays.size() != count) ||
        (!m_BakedOcclusion.empty() && m_BakedOcclusion.size() != count))
        ErrorStringObject("Light probes: the stored arrays do not match the probe count; missing entries are taken as empty.", GetInstanceID());
    m_Data.positions = m_Positions;
    // Every per-probe array gets its room or the set holds no probes: the
    // lighting walks them by one count.
    if (m_Data.positions.size() != count || !m_Data.hullRays.resize_initialized(count) || !m_Data.baked.resize_initialized(count) ||
        !m_Data.occlusion.resize_initialized(count))
    {
        ErrorStringObject("Light probes: there is no memory for the probes; the set is left empty.", GetInstanceID());
        m_Data.positions.clear_and_free();
        m_Data.hullRays.clear_and_free();
        m_Data.baked.clear_and_free();
        m_Data.occlusion.clear_and_free();
    }
    const size_t held = m_Data.positions.size();
    for (size_t i = 0; i < held && i < m_HullRays.size(); ++i)
        m_Data.hullRays[i] = m_HullRays[i];
    for (size_t i = 0; i < held; ++i)
    {
        if (i < m_BakedCoefficients.size())
            m_Data.baked[i] = m_BakedCoefficients[i].value;
        else
            m_Data.baked[i].Clear();
    }
    for (size_t i = 0; i < held && i < m_BakedOcclusion.size(); ++i)
        m_Data.occlusion[i] = m_BakedOcclusion[i].value;
    m_Data.tetrahedra.clear();
    if (m_Data.tetrahedra.reserve(m_Tetrahedra.size()))
        for (const StoredLightProbeTetrahedron& stored : m_Tetrahedra)
            m_Data.tetrahedra.push_back(stored.value);
    BuildProbeSetTable(m_Data);
}

LightProbes* ResolveStoredLightProbes(InstanceID id)
{
    Object* object = id != kInstanceIDNone ? FindObjectByInstanceID(id) : nullptr;
    return object != nullptr && object->Is<StoredLightProbes>() ? &static_cast<StoredLightProbes*>(object)->GetData() : nullptr;
}
