/*
 * Cleanup calls NamedObject directly, passing over Texture's own step, and removes the table entry
 * before clearing the ID that finds it.
 */
#include "Runtime/textures/LowerResBlitTexture.h"

#include "Runtime/GfxDevice/TextureIdMap.h"

NORVA_IMPLEMENT_OBJECT(LowerResBlitTexture)
NORVA_IMPLEMENT_OBJECT_FACTORY(LowerResBlitTexture)

LowerResBlitTexture::LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

LowerResBlitTexture::~LowerResBlitTexture() = default;

void LowerResBlitTexture::CleanupBeforeDestroy()
{
    NamedObject::CleanupBeforeDestroy();
    TextureIdMap::Unregister(m_TexID);
    m_TexID = TextureID();
}
