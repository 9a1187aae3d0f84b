#pragma once
// What one render loop reads of the scene's lightmaps, taken once when the
// loop starts: a reference to the lightmap settings' snapshot (given back
// when the loop ends, so the main thread may change the settings meanwhile)
// and the decode vectors and realtime probe scale of the moment.
#include "Runtime/core/math/Vector4.h"

class SharedLightmapSettingsData;

class LightmapSnapshot
{
public:
    LightmapSnapshot();
    ~LightmapSnapshot();
    LightmapSnapshot(const LightmapSnapshot&) = delete;
    LightmapSnapshot& operator=(const LightmapSnapshot&) = delete;

    // Null while no lightmap settings exist.
    const SharedLightmapSettingsData* GetData() const { return m_Data; }
    // "norva_Lightmap_HDR": (1, 1, 0, 0) without a lightmap.
    const Vector4f& GetLightmapDecode() const { return m_LightmapDecode; }
    // "norva_DynamicLightmap_HDR".
    const Vector4f& GetDynamicLightmapDecode() const { return m_DynamicLightmapDecode; }
    // The weight of realtime probe coefficients.
    float GetIndirectOutputScale() const { return m_IndirectOutputScale; }

private:
    SharedLightmapSettingsData* m_Data = nullptr;
    Vector4f m_LightmapDecode;
    Vector4f m_DynamicLightmapDecode;
    float m_IndirectOutputScale = 1.0f;
};
