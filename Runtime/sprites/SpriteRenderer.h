#pragma once
// SpriteRenderer draws one Sprite with a tint colour and optional mirroring.
// It keeps a link to its sprite that the sprite clears when it goes away,
// writes the sprite's textures into its property sheet, takes its bounds
// from the sprite's rectangle and fills render nodes with a small per-node
// record and the sprite draw callbacks.
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/meshes/IntrusiveList.h"
#include "Runtime/meshes/renderers/Renderer.h"

class Sprite;
class SharedSpriteRenderData;
struct NodePrepareContext;
struct NodeReferenceCache;

class SpriteRenderer : public Renderer
{
    NORVA_DECLARE_OBJECT(SpriteRenderer, Renderer)
    NORVA_DECLARE_TRANSFER(SpriteRenderer)
public:
    // Custom binding number of the sprite binding.
    static constexpr int32_t kSpriteBindingKind = 23;

    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    // The animation binding (when there is an animation module) and the node
    // functions of renderer type 3.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    // The sprite's texture lives in the same sheet: it is set again.
    void ReleaseAnimatedProperties() override;
    void Reset() override {}
    void ResetForNewObject() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;

    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    // Nothing happens when the sprite is the current one.
    void SetSprite(PPtr<Sprite> sprite);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);
    // Flip X in the low byte, flip Y in the high byte.
    uint16_t GetFlips() const { return uint16_t(uint16_t(m_FlipX ? 1 : 0) | uint16_t(m_FlipY ? 0x100 : 0)); }

    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    // The sprite going away clears the cached pointer.
    void ForgetCachedSprite() { m_CachedSprite = nullptr; }
    void RefreshSpriteLink();
    void UpdateSpriteProperties();
    // The sprite's geometry, retained (through a preparation job's
    // references when given), when it has a vertex and an index.
    SharedSpriteRenderData* RetainSpriteRenderData(NodeReferenceCache* references = nullptr) const;

    static void PrepareNodesMainThread(NodePrepareContext& context);
    static void PrepareNodesJob(NodePrepareContext& context);

private:
    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color;
    bool m_FlipX;
    bool m_FlipY;
    Sprite* m_CachedSprite;
    ListNode<SpriteRenderer> m_SpriteUser;
};

// How the alpha-texture keyword reaches a renderer's materials: by default
// Material::EnableKeyword / DisableKeyword on each slot's material; null
// puts that default back.
typedef void (*SpriteMaterialKeywordFunction)(InstanceID material, const char* keyword, bool enable);
void SetSpriteMaterialKeywordFunction(SpriteMaterialKeywordFunction function);
