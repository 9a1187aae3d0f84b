#pragma once
// NorvaEngine.RenderBuffer: a render texture's colour or depth surface as
// scripts hold it, named by the texture's instance ID so the engine can
// check it against the texture before drawing into it.
#include <cstdint>

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
struct RenderBuffer
{
    int32_t m_RenderTextureInstanceID = 0;
    trx::IntPtr m_BufferPtr;

    TRX_DECLARE_VALUE(RenderBuffer)
    TRX_PRIVATE_FIELDS(m_RenderTextureInstanceID, m_BufferPtr)
};
} // namespace NorvaEngine
