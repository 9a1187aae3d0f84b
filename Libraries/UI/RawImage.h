#pragma once
// RawImage: draws any texture (render textures included) into its
// rectangle as one quad, showing the part of it its UV rectangle selects.
// It is a maskable graphic, so masks and rectangle masks apply to it.
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/UI/MaskableGraphic.h"

namespace NorvaUI
{
class RawImage : public MaskableGraphic
{
public:
    NorvaEngine::Texture* m_Texture = nullptr;
    NorvaEngine::Rect m_UVRect{0.0f, 0.0f, 1.0f, 1.0f};

    RawImage() { m_UseLegacyMeshGeneration = false; }

    NorvaEngine::Texture* get_texture() { return m_Texture; }
    void set_texture(NorvaEngine::Texture* value);
    NorvaEngine::Rect get_uvRect() { return m_UVRect; }
    void set_uvRect(NorvaEngine::Rect value);
    NorvaEngine::Texture* get_mainTexture() override;
    void OnPopulateMesh(VertexHelper* vh) override;
    void SetNativeSize() override;

    TRX_DECLARE_CLASS(RawImage, MaskableGraphic)
    TRX_METHODS(get_texture, set_texture, get_uvRect, set_uvRect, get_mainTexture, OnPopulateMesh, SetNativeSize)
    static void TrxMore(trx::ClassBuilder<RawImage> builder);
};
} // namespace NorvaUI
