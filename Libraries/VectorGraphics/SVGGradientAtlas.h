#pragma once
// SVGGradientAtlas: the one process-wide store of the gradients vector art
// uses. It draws each distinct gradient once as a strip of a shared page
// texture, hands out the strip's index (which meshes carry in the x of their
// second texture channel) and owns the materials the package draws with. It
// lives on a hidden game object it makes on first use, kept across scenes.
#include <cstdint>

#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/VectorGraphics/SVGGradient.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
class Camera;
}

namespace VectorGraphics
{
class SVGFill;

class SVGGradientAtlas : public NorvaEngine::ManagedBehaviour
{
public:
    // The shaders' property names.
    static constexpr const char* kAtlasProperty = "_GradientAtlas";
    static constexpr const char* kParameterProperty = "_GradientParameters";
    static constexpr const char* kLayoutProperty = "_GradientAtlasLayout";
    // Their IDs (Shader.PropertyToID), looked up once: renderers copy the
    // properties whenever their materials change.
    static int32_t AtlasPropertyId();
    static int32_t ParameterPropertyId();
    static int32_t LayoutPropertyId();
    // The tallest a page grows to (4096 strips of the default size).
    static constexpr int32_t kMaxAtlasHeight = 4096;
    static constexpr int32_t kStartAtlasHeight = 512;

    NorvaEngine::Material* generalOpaqueMaterial = nullptr;
    NorvaEngine::Material* generalTransparentMaterial = nullptr;
    NorvaEngine::Material* solidOpaqueMaterial = nullptr;
    NorvaEngine::Material* solidTransparentMaterial = nullptr;
    NorvaEngine::Material* gradientOpaqueMaterial = nullptr;
    NorvaEngine::Material* gradientTransparentMaterial = nullptr;
    trx::List<SVGGradient*>* gradients = nullptr;
    trx::List<NorvaEngine::Texture2D*>* pages = nullptr;
    trx::List<NorvaEngine::Material*>* fillMaterials = nullptr;
    int32_t gradientWidth = 128;
    int32_t gradientHeight = 4;
    int32_t atlasWidth = 512;
    int32_t atlasHeight = kStartAtlasHeight;
    int32_t nextIndex = 0;
    int32_t currentPage = 0;
    trx::Dictionary<trx::String*, SVGGradient*>* gradientsByKey = nullptr;

    static NorvaEngine::Texture2D* s_WhiteTexture;
    static NorvaEngine::Texture2D* s_ParameterTexture;
    static int32_t s_ParameterTextureSize;
    static SVGGradientAtlas* s_Instance;

    static SVGGradientAtlas* get_instance();
    static NorvaEngine::Texture2D* get_whiteTexture();
    static NorvaEngine::Texture2D* get_parameterTexture();
    static int32_t get_parameterTextureSize() { return s_ParameterTextureSize; }
    static void set_parameterTextureSize(int32_t size);
    static void DestroyParameterTexture();
    static void DestroyAtlas();
    static NorvaEngine::Texture2D* CreateTexture(int32_t width, int32_t height);
    static void ComputePosition(int32_t index, int32_t stripWidth, int32_t stripHeight, int32_t pageWidth, int32_t& x, int32_t& y);
    static void DrawGradient(NorvaEngine::Texture2D* texture, SVGGradient* gradient, int32_t x, int32_t y, int32_t width, int32_t height);
    static NorvaEngine::Texture2D* BakeGradients(trx::List<SVGGradient*>* list, int32_t width, int32_t height);
    static trx::String* FormatBits(int32_t bits);
    // The engine's camera list, passed through.
    static trx::Array<NorvaEngine::Camera*>* get_allCameras();

    void Awake();
    // An atlas destroyed without DestroyAtlas still takes its pages and
    // materials with it: nothing else owns them.
    void OnDestroy();
    void Init();
    SVGGradient* AddGradient(SVGGradient* gradient, bool draw);
    SVGGradient* GetGradient(int32_t index);
    SVGGradient* GetRegisteredGradient(SVGGradient* gradient);
    void RebuildAtlas();
    void MakeMaterials();
    // fillType 0 solid, 1 gradient; blend is the fill's transparency value.
    NorvaEngine::Material* GetMaterial(int32_t fillType, int32_t blend, SVGGradient* gradient);
    // The material a conversion's fill is drawn with; null for no fill.
    NorvaEngine::Material* GetMaterial(SVGFill* fill);
    // Points the fill at the registered record of its gradient (null when
    // that gradient is not registered).
    void ResolveFillGradient(SVGFill* fill);
    bool IsAtlasMaterial(NorvaEngine::Material* material);
    int32_t get_gradientsPerRow() { return atlasWidth / gradientWidth; }
    NorvaEngine::Vector4 get_layoutVector();
    void BuildKeyMap();
    void RebuildKeyMap();
    void ClearKeyMap();
    void ClearGradients();
    void DestroyFillMaterials();
    void DestroyPages();

private:
    void MakePage();
    // The page and layout of every material that samples the atlas.
    void RefreshAtlasMaterials();
    void SetUpAtlasMaterial(NorvaEngine::Material* material, NorvaEngine::Texture2D* page);
};

void RegisterGradientAtlas();
} // namespace VectorGraphics
