#pragma once
// Cubemap: six square power-of-two faces, each with its own mip chain, held as
// six images of a 2D texture's pixel data and sampled by direction (always
// clamped).
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/textures/Texture2D.h"

class Cubemap : public Texture2D
{
    NORVA_DECLARE_OBJECT(Cubemap, Texture2D)
    NORVA_DECLARE_TRANSFER(Cubemap)
public:
    Cubemap(MemoryLabel label, ObjectCreationMode mode);
    ~Cubemap() override;

    int GetSliceCount() const override { return 6; }
    TextureDimension GetDimension() const override { return kTexDimCube; }
    void UploadTexture() override;
    void FillAsyncUploadCommand(AsyncUploadRequest& request) override;
    // The image count asked for is replaced by 6.
    bool InitTexture(int width, int height, TextureFormat format, int flags = 0, int imageCount = 6, int mipCount = -1,
                     void* nativeTexture = nullptr) override;
    void RebuildMipMap() override;

    // Kept and stored only; nothing at run time reads them.
    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }

private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
