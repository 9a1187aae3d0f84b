/*
 * Packs colour ramps as strips into a shared atlas texture and hands out the materials that read
 * it. One instance sits on a holder object made on demand; AddGradient merges ramps with the same
 * key text, gives a new ramp the next strip index, draws it, and makes the page taller when the
 * rows run out. A fill first exchanges its ramp for the registered one in ResolveFillGradient, and
 * GetMaterial then finds or makes a material for its shader and page. Materials carry the page,
 * the parameter texture and the layout sizes, which RefreshAtlasMaterials sends again after the
 * page has grown.
 */
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/VectorGraphics/SVGFill.h"
#include "Libraries/VectorGraphics/SVGShaderSet.h"
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace VectorGraphics
{
using NorvaEngine::Color;
using NorvaEngine::Color32;
using NorvaEngine::Material;
using NorvaEngine::Mathf;
using NorvaEngine::Object;
using NorvaEngine::Texture2D;

namespace
{
constexpr int32_t kHideAndDontSave = 52;
constexpr int32_t kFilterBilinear = 1;
constexpr int32_t kFilterTrilinear = 2;
constexpr int32_t kWrapClamp = 1;
// One full turn, used both to lift negative angles and to scale an angle to [0, 1].
constexpr float kTwoPi = 6.2831855f;

trx::String* Name(const char* text)
{
    return trx::String::FromUtf8(text);
}

bool AtlasIsNull(Object* object)
{
    // The test goes through the engine's own equality instead of comparing pointers, so whatever
    // the engine counts as null is treated as null throughout the atlas.
    return Object::op_Equality(object, nullptr);
}

void DestroyLater(Object* object)
{
    if (!AtlasIsNull(object))
        Object::Destroy(object);
}
} // namespace

Texture2D* SVGGradientAtlas::s_WhiteTexture = nullptr;
Texture2D* SVGGradientAtlas::s_ParameterTexture = nullptr;
// Shared by all atlases and read when the parameter texture is made; change it through
// set_parameterTextureSize so that the texture follows.
int32_t SVGGradientAtlas::s_ParameterTextureSize = 512;

// Property IDs live as long as the process.
int32_t SVGGradientAtlas::AtlasPropertyId()
{
    static const int32_t id = NorvaEngine::Shader::PropertyToID(Name(kAtlasProperty));
    return id;
}

int32_t SVGGradientAtlas::ParameterPropertyId()
{
    static const int32_t id = NorvaEngine::Shader::PropertyToID(Name(kParameterProperty));
    return id;
}

int32_t SVGGradientAtlas::LayoutPropertyId()
{
    static const int32_t id = NorvaEngine::Shader::PropertyToID(Name(kLayoutProperty));
    return id;
}
SVGGradientAtlas* SVGGradientAtlas::s_Instance = nullptr;

SVGGradientAtlas* SVGGradientAtlas::get_instance()
{
    // The atlas is made on first use and again whenever the engine reports the old one as null.
    // Init runs only on that path, so the other calls cost just the test.
    if (AtlasIsNull(s_Instance))
    {
        auto* types = trx::Array<trx::SystemType*>::New(1);
        // The same one-element array names the component to attach and is then used to fetch it
        // back from the holder.
        types->Data()[0] = trx::GetTypeObject(trx::ClassOf<SVGGradientAtlas>());
        auto* holder = trx::New<NorvaEngine::GameObject>();
        holder->ConstructWithComponents(Name("SVG Gradient Atlas"), types);
        s_Instance = static_cast<SVGGradientAtlas*>(holder->GetComponent(types->Data()[0]));
        if (AtlasIsNull(s_Instance))
            trx::RaiseException("System", "InvalidOperationException", "The gradient atlas could not be made.");
        s_Instance->Init();
    }
    return s_Instance;
}

Texture2D* SVGGradientAtlas::get_whiteTexture()
{
    // Made once and kept in a static. Neither DestroyAtlas nor OnDestroy touches it, so it
    // outlasts the atlas instance.
    if (AtlasIsNull(s_WhiteTexture))
    {
        auto* texture = trx::New<Texture2D>();
        texture->Construct(1, 1, Texture2D::kFormatARGB32, false);
        texture->set_hideFlags(kHideAndDontSave);
        texture->set_name(Name("SVG White"));
        texture->set_anisoLevel(0);
        texture->set_filterMode(kFilterBilinear);
        texture->set_wrapMode(kWrapClamp);
        texture->SetPixel(0, 0, Color::white());
        texture->Apply(false);
        s_WhiteTexture = texture;
    }
    return s_WhiteTexture;
}

Texture2D* SVGGradientAtlas::get_parameterTexture()
{
    if (AtlasIsNull(s_ParameterTexture))
    {
        const int32_t size = s_ParameterTextureSize;
        auto* texture = trx::New<Texture2D>();
        texture->Construct(size, size, Texture2D::kFormatARGB32, false);
        texture->set_hideFlags(kHideAndDontSave);
        texture->set_name(Name("SVG Gradient Parameters"));
        texture->set_anisoLevel(0);
        texture->set_filterMode(kFilterTrilinear);
        texture->set_wrapMode(kWrapClamp);
        // Red: the linear coordinate; green: the distance from the centre;
        // blue: the angle around it. The same for every texture of a size:
        // worked out once, as every document converted makes the texture anew.
        static std::vector<Color32> s_Pixels;
        static int32_t s_PixelsSize = -1;
        // The cache holds one size at a time: asking for another size works the pixels out again
        // and overwrites the old ones.
        if (s_PixelsSize != size)
        {
            const float c = float(size) * 0.5f;
            s_Pixels.assign(size_t(size) * size_t(size), Color32());
            for (int32_t i = 0; i < size * size; ++i)
            {
                const float x = float(i % size), y = float(i / size);
                // A single column has no width to divide by, so it reads as 0. With size 512,
                // column 0 gives 0 and column 511 gives 255.
                const float linear = size > 1 ? x / float(size - 1) : 0.0f;
                // With size 512 the centre is 256 and the divisor 255, so the pixel at x = 1 in
                // the centre row is exactly 1 away. Pixels farther out, such as the corners,
                // exceed 1 and are clamped below. Size 2 would make the divisor 0, hence the test.
                const float radius = c != 1.0f ? std::sqrt((c - x) * (c - x) + (c - y) * (c - y)) / (c - 1.0f) : 0.0f;
                // atan2 gives negative angles for rows before the centre. Adding a full turn makes
                // the range run from 0 upwards: straight towards row 0 is a quarter turn below
                // zero, becomes 0.75 of a turn and is stored as 191.
                float angle = std::atan2(y - c, x - c);
                if (angle < 0.0f)
                    angle += kTwoPi;
                s_Pixels[size_t(i)] = {uint8_t(Mathf::RoundToInt(linear * 255.0f)), uint8_t(Mathf::RoundToInt(Mathf::Clamp01(radius) * 255.0f)),
                                       uint8_t(Mathf::RoundToInt(Mathf::Clamp01(angle / kTwoPi) * 255.0f)), 255};
            }
            s_PixelsSize = size;
        }
        // SetPixels32 takes a runtime array, so the cached pixels are copied into a new one for
        // each texture made.
        auto* pixels = trx::Array<Color32>::New(size * size);
        std::copy(s_Pixels.begin(), s_Pixels.end(), pixels->Data());
        texture->SetPixels32(pixels);
        texture->Apply(true);
        s_ParameterTexture = texture;
    }
    return s_ParameterTexture;
}

void SVGGradientAtlas::set_parameterTextureSize(int32_t size)
{
    if (size == s_ParameterTextureSize)
        return;
    // The size has to be stored before the texture is fetched again, because get_parameterTexture
    // reads it. The static is emptied in between so that the getter makes a new texture and does
    // not return the old one.
    s_ParameterTextureSize = size;
    if (!AtlasIsNull(s_ParameterTexture))
        Object::DestroyImmediate(s_ParameterTexture);
    s_ParameterTexture = nullptr;
    get_parameterTexture();
}

void SVGGradientAtlas::DestroyParameterTexture()
{
    if (!AtlasIsNull(s_ParameterTexture))
        Object::DestroyImmediate(s_ParameterTexture);
    // The next get_parameterTexture call makes the texture again, from the cached pixels if the
    // size is unchanged.
    s_ParameterTexture = nullptr;
}

void SVGGradientAtlas::DestroyAtlas()
{
    // Reads the static directly: get_instance would make a new atlas just to have it destroyed.
    SVGGradientAtlas* atlas = s_Instance;
    if (AtlasIsNull(atlas))
        return;
    // Addresses of the fields, not their values, so that the loop can also empty the fields.
    // OnDestroy then finds nothing left to destroy a second time.
    Material** materials[] = {&atlas->generalOpaqueMaterial, &atlas->generalTransparentMaterial, &atlas->solidOpaqueMaterial,
                              &atlas->solidTransparentMaterial, &atlas->gradientOpaqueMaterial, &atlas->gradientTransparentMaterial};
    for (Material** material : materials)
    {
        DestroyLater(*material);
        *material = nullptr;
    }
    atlas->ClearGradients();
    atlas->DestroyFillMaterials();
    atlas->DestroyPages();
    // The holder goes last, after the materials, gradients and pages have been released from the
    // component that sits on it.
    DestroyLater(atlas->get_gameObject());
    s_Instance = nullptr;
}

void SVGGradientAtlas::OnDestroy()
{
    // After DestroyAtlas every field is already empty.
    Material** materials[] = {&generalOpaqueMaterial, &generalTransparentMaterial, &solidOpaqueMaterial,
                              &solidTransparentMaterial, &gradientOpaqueMaterial, &gradientTransparentMaterial};
    for (Material** material : materials)
    {
        if (!AtlasIsNull(*material))
            Object::DestroyImmediate(*material);
        *material = nullptr;
    }
    // This path destroys at once, where DestroyAtlas goes through Object::Destroy. The list may be
    // absent, so the loop condition tests it on each pass.
    for (int32_t i = 0; fillMaterials != nullptr && i < fillMaterials->Count(); ++i)
        if (!AtlasIsNull(fillMaterials->get_Item(i)))
            Object::DestroyImmediate(fillMaterials->get_Item(i));
    fillMaterials = nullptr;
    for (int32_t i = 0; pages != nullptr && i < pages->Count(); ++i)
        if (!AtlasIsNull(pages->get_Item(i)))
            Object::DestroyImmediate(pages->get_Item(i));
    if (pages != nullptr)
        pages->Clear();
    nextIndex = 0;
    currentPage = 0;
    ClearGradients();
    // Only the current instance clears the static; the end of some other atlas component must not
    // drop the one in use.
    if (s_Instance == this)
        s_Instance = nullptr;
}

Texture2D* SVGGradientAtlas::CreateTexture(int32_t width, int32_t height)
{
    auto* texture = trx::New<Texture2D>();
    texture->Construct(width, height, Texture2D::kFormatARGB32, false);
    texture->set_filterMode(kFilterBilinear);
    // Clamping keeps samples at the border from wrapping round to the strips on the opposite side.
    texture->set_wrapMode(kWrapClamp);
    texture->set_anisoLevel(0);
    return texture;
}

void SVGGradientAtlas::ComputePosition(int32_t index, int32_t stripWidth, int32_t stripHeight, int32_t pageWidth, int32_t& x, int32_t& y)
{
    // 64-bit products: a large index must not wrap into a valid strip.
    const int64_t start = int64_t(index) * stripWidth;
    // Strips fill a row from left to right and then move up one strip height. Index 5 with strips
    // 128 by 4 on a page 512 wide starts at 640, which gives x = 128 and y = 4. The page width
    // should be a multiple of the strip width, or a strip would run over the edge.
    x = pageWidth > 0 ? int32_t(start % pageWidth) : 0;
    const int64_t row = pageWidth > 0 ? start / pageWidth * stripHeight : 0;
    y = int32_t(std::min<int64_t>(row, INT32_MAX));
}

void SVGGradientAtlas::DrawGradient(Texture2D* texture, SVGGradient* gradient, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (AtlasIsNull(texture) || gradient == nullptr || !gradient->IsValid() || width <= 0 || height <= 0)
        return;
    // Pixels are stored row by row, and each column has one colour repeated over the strip's full
    // height. The texture is changed but not applied here, so the caller can draw many strips and
    // apply once.
    auto* colors = trx::Array<Color>::New(width * height);
    for (int32_t i = 0; i < width; ++i)
    {
        // Column 1 is t = 0 and column width - 2 is t = 1; the outer columns
        // repeat the ends so filtering never mixes in a neighbour strip.
        const float t = width > 3 ? float(i - 1) / float(width - 3) : 0.0f;
        // Evaluate clamps t, which is what makes the outer columns repeat the ends. At width 128
        // column 0 has t = -1/125 and reads as 0, and column 127 has 126/125 and reads as 1.
        const Color color = gradient->Evaluate(t).ToColor();
        for (int32_t row = 0; row < height; ++row)
            colors->Data()[row * width + i] = color;
    }
    texture->SetPixels(x, y, width, height, colors);
}

Texture2D* SVGGradientAtlas::BakeGradients(trx::List<SVGGradient*>* list, int32_t width, int32_t height)
{
    if (list == nullptr || list->Count() == 0 || width <= 0 || height <= 0)
        return nullptr;
    // Two strips go side by side. Three gradients of width 128 give a page 256 wide with 384 / 256
    // = 1 whole row, and the extra height added below holds the third. An even count leaves that
    // extra row unused.
    const int32_t pageWidth = width * 2;
    const int32_t rows = list->Count() * width / pageWidth;
    Texture2D* texture = CreateTexture(pageWidth, height + rows * height);
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        int32_t x = 0, y = 0;
        // The position comes from the place in the list; the gradients' own atlas index and page
        // are neither read nor changed, and the atlas keeps no reference to the texture.
        ComputePosition(i, width, height, pageWidth, x, y);
        DrawGradient(texture, list->get_Item(i), x, y, width, height);
    }
    texture->Apply(false);
    return texture;
}

// The input counts bits, not bytes: 8192 bits make one KB, so 20000 prints as "2 KB".
trx::String* SVGGradientAtlas::FormatBits(int32_t bits)
{
    char text[48];
    if (bits >= 8388608)
        std::snprintf(text, sizeof(text), "%.2f MB", double(float(bits / 8388608)));
    else
        std::snprintf(text, sizeof(text), "%d KB", Mathf::FloorToInt(float(bits / 8192)));
    return trx::String::FromUtf8(text);
}

trx::Array<NorvaEngine::Camera*>* SVGGradientAtlas::get_allCameras()
{
    return NorvaEngine::Camera::get_allCameras();
}

void SVGGradientAtlas::Awake()
{
    // Asks the engine to keep the holder when another scene is loaded, since the atlas is shared
    // through a static.
    Object::DontDestroyOnLoad(get_gameObject());
}

void SVGGradientAtlas::Init()
{
    // May run again on a set-up atlas, as GetRegisteredGradient does: lists and map are made only
    // when absent, and AddGradient finds the white ramp by its key and adds no second one.
    if (gradients == nullptr)
        gradients = trx::List<SVGGradient*>::New();
    if (fillMaterials == nullptr)
        fillMaterials = trx::List<Material*>::New();
    BuildKeyMap();
    auto* colors = trx::Array<SVGColorKey>::New(2);
    colors->Data()[0] = SVGColorKey::Make({255, 255, 255, 255}, 0.0f);
    colors->Data()[1] = SVGColorKey::Make({255, 255, 255, 255}, 1.0f);
    auto* alphas = trx::Array<SVGAlphaKey>::New(2);
    alphas->Data()[0] = SVGAlphaKey::Make(1.0f, 0.0f);
    alphas->Data()[1] = SVGAlphaKey::Make(1.0f, 1.0f);
    AddGradient(SVGGradient::New(colors, alphas), true);
}

void SVGGradientAtlas::MakePage()
{
    if (pages == nullptr)
        pages = trx::List<Texture2D*>::New();
    Texture2D* page = CreateTexture(atlasWidth, atlasHeight);
    // The number is the count before the page is added, so the first page is named with 0.
    page->set_name(trx::String::FromUtf8("SVG Gradient Atlas " + std::to_string(pages->Count())));
    pages->Add(page);
}

SVGGradient* SVGGradientAtlas::AddGradient(SVGGradient* gradient, bool draw)
{
    if (gradient == nullptr || !gradient->IsValid())
        return nullptr;
    // A missing or empty map is filled again from the gradient list, so ramps that are already
    // registered are still found by key.
    if (gradientsByKey == nullptr || gradientsByKey->get_Count() == 0)
        RebuildKeyMap();
    SVGGradient* registered = nullptr;
    // Callers must go on with the returned gradient: for a known key it is the earlier one, and
    // the gradient passed in gets no strip of its own.
    if (gradient->key != nullptr && gradientsByKey->TryGetValue(gradient->key, registered))
        return registered;
    const bool noPage = pages == nullptr || pages->Count() == 0;
    int32_t x = 0, y = 0;
    ComputePosition(nextIndex, gradientWidth, gradientHeight, atlasWidth, x, y);
    // The index is recorded even when draw is false. Such a ramp has its place reserved but no
    // pixels until RebuildAtlas draws the whole list.
    gradient->atlasIndex = nextIndex;
    gradient->atlasPage = currentPage;
    ++nextIndex;
    if (gradients == nullptr)
        gradients = trx::List<SVGGradient*>::New();
    gradients->Add(gradient);
    if (gradient->key != nullptr)
        gradientsByKey->set_Item(gradient->key, gradient);
    if (draw)
    {
        if (noPage)
            MakePage();
        // A strip past the page's last row would be refused and its gradient
        // drawn with whatever the shaders read there: the page grows instead
        // and every strip is drawn again at its own index.
        if (y > atlasHeight - gradientHeight && atlasHeight < kMaxAtlasHeight)
        {
            // With strips 4 high on a page 512 high the last row that fits starts at 508, so y =
            // 512 doubles the height to 1024. The width stays the same, and with it the position
            // that belongs to each index.
            while (y > atlasHeight - gradientHeight && atlasHeight < kMaxAtlasHeight)
                atlasHeight *= 2;
            // The new gradient is already in the list, so the rebuild draws it with the others and
            // nothing is left to draw here. The materials are refreshed afterwards because the
            // rebuild replaces the page they were showing.
            RebuildAtlas();
            RefreshAtlasMaterials();
            return gradient;
        }
        // DrawGradient returns without drawing when this is null.
        Texture2D* page = currentPage < pages->Count() ? pages->get_Item(currentPage) : nullptr;
        DrawGradient(page, gradient, x, y, gradientWidth, gradientHeight);
        if (!AtlasIsNull(page))
            page->Apply(true);
    }
    return gradient;
}

SVGGradient* SVGGradientAtlas::GetGradient(int32_t index)
{
    if (gradients == nullptr || gradients->Count() == 0)
        return nullptr;
    // Indices out of range go to the nearest end: of three gradients, 7 gives the last and -1 the
    // first.
    return gradients->get_Item(Mathf::Clamp(index, 0, gradients->Count() - 1));
}

SVGGradient* SVGGradientAtlas::GetRegisteredGradient(SVGGradient* gradient)
{
    if (gradient == nullptr || !gradient->IsValid())
        return nullptr;
    // Makes sure the lists, the key map and the white ramp exist before the lookup below uses the
    // map.
    Init();
    BuildKeyMap();
    SVGGradient* registered = nullptr;
    // This only looks a ramp up and never registers the one passed in: without an earlier
    // AddGradient for the same key the answer is null.
    if (gradient->key == nullptr || !gradientsByKey->TryGetValue(gradient->key, registered))
        return nullptr;
    // Every successful lookup counts as a use, so asking twice for the same fill counts twice.
    ++registered->useCount;
    return registered;
}

void SVGGradientAtlas::RebuildAtlas()
{
    if (gradients == nullptr || gradients->Count() == 0)
        return;
    DestroyPages();
    // Set here as well because DestroyPages returns early, without resetting the counters, when
    // there are no pages.
    nextIndex = 0;
    currentPage = 0;
    MakePage();
    for (int32_t i = 0; i < gradients->Count(); ++i)
    {
        SVGGradient* gradient = gradients->get_Item(i);
        // Indices are dealt out afresh in list order, and all strips go to the single page just
        // made.
        gradient->atlasPage = currentPage;
        gradient->atlasIndex = nextIndex;
        int32_t x = 0, y = 0;
        ComputePosition(nextIndex, gradientWidth, gradientHeight, atlasWidth, x, y);
        DrawGradient(pages->get_Item(currentPage), gradient, x, y, gradientWidth, gradientHeight);
        ++nextIndex;
    }
    // Applied once per page after all strips are drawn, not once per strip.
    for (int32_t i = 0; i < pages->Count(); ++i)
        if (!AtlasIsNull(pages->get_Item(i)))
            pages->get_Item(i)->Apply(false);
}

void SVGGradientAtlas::RefreshAtlasMaterials()
{
    // A rebuild leaves one page, so the first page is the right one for every material refreshed.
    Texture2D* firstPage = pages != nullptr && pages->Count() > 0 ? pages->get_Item(0) : nullptr;
    trx::String* atlasProperty = Name(kAtlasProperty);
    auto refresh = [&](Material* material) {
        // The fill list mixes solid and gradient materials; the property test passes over those
        // whose shader does not read the atlas.
        if (!AtlasIsNull(material) && material->HasProperty(atlasProperty))
            SetUpAtlasMaterial(material, firstPage);
    };
    for (Material* material : {gradientOpaqueMaterial, gradientTransparentMaterial, generalOpaqueMaterial, generalTransparentMaterial})
        refresh(material);
    for (int32_t i = 0; fillMaterials != nullptr && i < fillMaterials->Count(); ++i)
        refresh(fillMaterials->get_Item(i));
}

NorvaEngine::Vector4 SVGGradientAtlas::get_layoutVector()
{
    // Page size first, then strip size. It changes when the page grows, so materials set up
    // earlier need it sent again.
    return {float(atlasWidth), float(atlasHeight), float(gradientWidth), float(gradientHeight)};
}

void SVGGradientAtlas::SetUpAtlasMaterial(Material* material, Texture2D* page)
{
    // Without a page the material keeps the atlas texture it has, while the parameter texture and
    // the layout are still set. The material itself must not be null.
    if (!AtlasIsNull(page))
        material->SetTexture(Name(kAtlasProperty), page);
    material->SetTexture(Name(kParameterProperty), get_parameterTexture());
    material->SetVector(Name(kLayoutProperty), get_layoutVector());
}

void SVGGradientAtlas::MakeMaterials()
{
    // Returns true only when the slot was empty and a material was made, so the caller sets up new
    // materials and leaves existing ones as they are.
    auto make = [](Material*& slot, NorvaEngine::Shader* shader) {
        if (!AtlasIsNull(slot))
            return false;
        slot = trx::New<Material>();
        slot->Construct(shader);
        return true;
    };
    make(solidOpaqueMaterial, SVGShaderSet::get_solidOpaqueShader());
    make(solidTransparentMaterial, SVGShaderSet::get_solidTransparentShader());
    Texture2D* firstPage = pages != nullptr && pages->Count() > 0 ? pages->get_Item(0) : nullptr;
    // The two arrays are matched by position, so a change to the order of one needs the same
    // change in the other.
    Material** atlasMaterials[] = {&gradientOpaqueMaterial, &gradientTransparentMaterial, &generalOpaqueMaterial, &generalTransparentMaterial};
    NorvaEngine::Shader* shaders[] = {SVGShaderSet::get_gradientOpaqueShader(), SVGShaderSet::get_gradientTransparentShader(),
                                      SVGShaderSet::get_generalOpaqueShader(), SVGShaderSet::get_generalTransparentShader()};
    for (int32_t i = 0; i < 4; ++i)
        if (make(*atlasMaterials[i], shaders[i]))
            SetUpAtlasMaterial(*atlasMaterials[i], firstPage);
}

Material* SVGGradientAtlas::GetMaterial(SVGFill* fill)
{
    if (fill == nullptr)
        return nullptr;
    // A fill can only ask for blend 0 (opaque) or 1 (transparent); kinds 2 and 3 are reached by
    // calling the other overload.
    return GetMaterial(fill->type, fill->transparent ? 1 : 0, fill->atlasGradient);
}

void SVGGradientAtlas::ResolveFillGradient(SVGFill* fill)
{
    if (fill == nullptr)
        trx::RaiseNullReferenceException();
    // Swaps the fill's ramp for the registered one, whose page and index are filled in, and counts
    // a use. An unregistered ramp becomes null, and GetMaterial then raises for a gradient fill,
    // so ramps have to be added first.
    fill->atlasGradient = GetRegisteredGradient(fill->atlasGradient);
}

Material* SVGGradientAtlas::GetMaterial(int32_t fillType, int32_t blend, SVGGradient* gradient)
{
    // 0 is a solid fill and 1 a gradient fill; other types get no material.
    if (fillType != 0 && fillType != 1)
        return nullptr;
    static const SVGShaderSet::Slot kSolid[] = {SVGShaderSet::kSolidOpaque, SVGShaderSet::kSolidTransparent, SVGShaderSet::kSolidBlend2,
                                                SVGShaderSet::kSolidBlend3};
    static const SVGShaderSet::Slot kGradient[] = {SVGShaderSet::kGradientOpaque, SVGShaderSet::kGradientTransparent, SVGShaderSet::kGradientBlend2,
                                                   SVGShaderSet::kGradientBlend3};
    // Blend values outside 0 to 3 fall back to the opaque shader, which also keeps the table
    // lookup in range.
    const int32_t kind = blend >= 0 && blend <= 3 ? blend : 0;
    NorvaEngine::Shader* shader = SVGShaderSet::Get(fillType == 0 ? kSolid[kind] : kGradient[kind]);
    if (fillMaterials == nullptr)
        fillMaterials = trx::List<Material*>::New();
    if (fillType == 0)
    {
        // Solid fills with the same shader share one material. The search runs from the newest
        // entry back, so the latest match is returned.
        for (int32_t i = fillMaterials->Count() - 1; i >= 0; --i)
        {
            Material* material = fillMaterials->get_Item(i);
            if (!AtlasIsNull(material) && Object::op_Equality(material->get_shader(), shader))
                return material;
        }
        auto* material = trx::New<Material>();
        material->Construct(shader);
        fillMaterials->Add(material);
        return material;
    }
    // A null gradient gives page -1, which fails the range test, skips the search and ends in the
    // exception below.
    const int32_t page = gradient != nullptr ? gradient->atlasPage : -1;
    const bool validPage = pages != nullptr && page >= 0 && page < pages->Count() && !AtlasIsNull(pages->get_Item(page));
    Material* match = nullptr;
    for (int32_t i = 0; validPage && i < fillMaterials->Count(); ++i)
    {
        Material* material = fillMaterials->get_Item(i);
        // A gradient material fits only if both its shader and its atlas page agree, as one shader
        // may serve several pages.
        if (AtlasIsNull(material) || !Object::op_Equality(material->get_shader(), shader) ||
            !Object::op_Equality(material->GetTexture(Name(kAtlasProperty)), pages->get_Item(page)))
            continue;
        // Sent again on each match because the parameter texture may have been remade since the
        // material was set up. The loop does not stop at a match, so all matching materials are
        // brought up to date and the last one is returned.
        material->SetTexture(Name(kParameterProperty), get_parameterTexture());
        material->SetVector(Name(kLayoutProperty), get_layoutVector());
        match = material;
    }
    if (match != nullptr)
        return match;
    if (!validPage)
        trx::RaiseException("System", "ArgumentOutOfRangeException", "The fill's gradient page is not a page of the atlas.");
    auto* material = trx::New<Material>();
    material->Construct(shader);
    SetUpAtlasMaterial(material, pages->get_Item(page));
    fillMaterials->Add(material);
    return material;
}

bool SVGGradientAtlas::IsAtlasMaterial(Material* material)
{
    if (AtlasIsNull(material))
        return false;
    Material* own[] = {generalOpaqueMaterial, generalTransparentMaterial, solidOpaqueMaterial, solidTransparentMaterial,
                       gradientOpaqueMaterial, gradientTransparentMaterial};
    // The six fixed materials are compared by pointer; materials made by GetMaterial are found
    // through the fill list.
    for (Material* candidate : own)
        if (candidate == material)
            return true;
    return fillMaterials != nullptr && fillMaterials->Contains(material);
}

void SVGGradientAtlas::BuildKeyMap()
{
    // An existing map is left alone, even an empty one; RebuildKeyMap is the way to force a new
    // one.
    if (gradientsByKey != nullptr)
        return;
    gradientsByKey = trx::Dictionary<trx::String*, SVGGradient*>::New();
    for (int32_t i = 0; gradients != nullptr && i < gradients->Count(); ++i)
    {
        SVGGradient* gradient = gradients->get_Item(i);
        // When two listed gradients have the same key the first keeps the entry. Gradients without
        // a key stay in the list but cannot be found by lookup.
        if (gradient != nullptr && gradient->key != nullptr && !gradientsByKey->ContainsKey(gradient->key))
            gradientsByKey->Add(gradient->key, gradient);
    }
}

void SVGGradientAtlas::RebuildKeyMap()
{
    ClearKeyMap();
    BuildKeyMap();
}

void SVGGradientAtlas::ClearKeyMap()
{
    if (gradientsByKey != nullptr)
        gradientsByKey->Clear();
    // The field has to become null, or BuildKeyMap would take the emptied map for a finished one
    // and return.
    gradientsByKey = nullptr;
}

void SVGGradientAtlas::ClearGradients()
{
    // The map refers to the listed gradients, so both are emptied together. Pages and the next
    // index are left for DestroyPages and OnDestroy to reset.
    ClearKeyMap();
    if (gradients != nullptr)
        gradients->Clear();
}

void SVGGradientAtlas::DestroyFillMaterials()
{
    for (int32_t i = 0; fillMaterials != nullptr && i < fillMaterials->Count(); ++i)
        DestroyLater(fillMaterials->get_Item(i));
    if (fillMaterials != nullptr)
        fillMaterials->Clear();
    // Dropped as well as emptied; Init and GetMaterial make a new list when they find none.
    fillMaterials = nullptr;
}

void SVGGradientAtlas::DestroyPages()
{
    if (pages == nullptr || pages->Count() == 0)
        return;
    // Numbering starts again with the pages, because an index is only a place on a page that no
    // longer exists.
    nextIndex = 0;
    currentPage = 0;
    for (int32_t i = 0; i < pages->Count(); ++i)
    {
        DestroyLater(pages->get_Item(i));
        pages->set_Item(i, nullptr);
    }
    pages->Clear();
}

void RegisterGradientAtlas()
{
    // Registers each field under the name given as text, without the s_ prefix for the statics.
    // The lists, counters, key map and statics are marked private, while the six fixed materials
    // and the atlas and strip sizes are not.
    trx::RegisterClass<SVGGradientAtlas>(kVectorGraphicsImageName, "VectorGraphics", "SVGGradientAtlas")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("generalOpaqueMaterial", &SVGGradientAtlas::generalOpaqueMaterial)
        .Field("generalTransparentMaterial", &SVGGradientAtlas::generalTransparentMaterial)
        .Field("solidOpaqueMaterial", &SVGGradientAtlas::solidOpaqueMaterial)
        .Field("solidTransparentMaterial", &SVGGradientAtlas::solidTransparentMaterial)
        .Field("gradientOpaqueMaterial", &SVGGradientAtlas::gradientOpaqueMaterial)
        .Field("gradientTransparentMaterial", &SVGGradientAtlas::gradientTransparentMaterial)
        .Field("gradients", &SVGGradientAtlas::gradients, trx::kFieldPrivate)
        .Field("pages", &SVGGradientAtlas::pages, trx::kFieldPrivate)
        .Field("fillMaterials", &SVGGradientAtlas::fillMaterials, trx::kFieldPrivate)
        .Field("gradientWidth", &SVGGradientAtlas::gradientWidth)
        .Field("gradientHeight", &SVGGradientAtlas::gradientHeight)
        .Field("atlasWidth", &SVGGradientAtlas::atlasWidth)
        .Field("atlasHeight", &SVGGradientAtlas::atlasHeight)
        .Field("nextIndex", &SVGGradientAtlas::nextIndex, trx::kFieldPrivate)
        .Field("currentPage", &SVGGradientAtlas::currentPage, trx::kFieldPrivate)
        .Field("gradientsByKey", &SVGGradientAtlas::gradientsByKey, trx::kFieldPrivate)
        .StaticField("whiteTexture", &SVGGradientAtlas::s_WhiteTexture, trx::kFieldPrivate)
        .StaticField("parameterTexture", &SVGGradientAtlas::s_ParameterTexture, trx::kFieldPrivate)
        .StaticField("parameterTextureSize", &SVGGradientAtlas::s_ParameterTextureSize, trx::kFieldPrivate)
        .StaticField("instance", &SVGGradientAtlas::s_Instance, trx::kFieldPrivate)
        .Method("get_allCameras", &SVGGradientAtlas::get_allCameras)
        .Method("Awake", &SVGGradientAtlas::Awake)
        .Method("OnDestroy", &SVGGradientAtlas::OnDestroy);
}
} // namespace VectorGraphics
