/*
 * Copies the decode values and output scale and takes one counted reference to the shared data,
 * which the destructor gives back; without settings the initial values stand and there is nothing
 * to release.
 */
#include "Runtime/GI/LightmapSnapshot.h"

#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/textures/Texture.h"

LightmapSnapshot::LightmapSnapshot()
    : m_LightmapDecode(GetTextureDecodeValues(0, false)), m_DynamicLightmapDecode(LightmapSettings::GetDynamicLightmapDecodeValues())
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    m_Data = settings->AcquireSharedData();
    m_LightmapDecode = settings->GetLightmapDecodeValues();
    m_IndirectOutputScale = settings->GetGISettings().m_IndirectOutputScale;
}

LightmapSnapshot::~LightmapSnapshot()
{
    if (m_Data != nullptr)
        m_Data->Release(kMemDefault);
}
