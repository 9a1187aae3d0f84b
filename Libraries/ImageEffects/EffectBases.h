#pragma once
// What the camera image effects share: the base of most effects (platform
// checks, hidden materials, the camera's depth texture, disabling an effect
// that cannot run), the lighter base of the one-shader effects, the rotation
// distortion of the twirl and vortex, immediate-mode quads into a render
// texture, and cached meshes of many coincident quads or triangles.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Libraries/ImageEffects/ImageEffectsImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/Array.h"

namespace NorvaEngine
{
class Camera;
class Mesh;
} // namespace NorvaEngine

namespace ImageEffects
{
// HideFlags of what the effects make at run time: not saved, and hidden too.
inline constexpr int32_t kHideFlagsUnsaved = 52;
inline constexpr int32_t kHideFlagsHiddenUnsaved = 61;

// The smallest normal float: the effects' "more than nothing" tests compare
// against it.
inline constexpr float kFloatEpsilon = 1.17549435e-38f;

// 1 / (1 - v), with v kept below 1 so that a setting at its full value stays
// finite.
inline float StretchBelowOne(float value)
{
    return 1.0f / (1.0f - std::min(value, 0.999f));
}

// True for a reference whose engine object still exists.
bool Exists(NorvaEngine::Object* object);
// The property's shader-wide ID, looked up once a name.
int32_t PropertyId(const char* name);

// One stored value of an effect class (an int32 or float field, by name)
// that picks a pass, sizes a working texture or scales a blur radius, and
// the range the effect draws it in.
struct StoredRange
{
    const char* field;
    double lowest;
    double highest;
};

// The lowest of a row whose low end the effect raises itself, without a
// word: only the row's top is kept.
inline constexpr double kNoLowerBound = -2147483648.0;
// The largest value of a stored scale of a blur's radius, in the unit its
// effect gives it (texels, or 1/512 of the image): far beyond any blur an
// effect is drawn with, well short of the scales that smear a frame to one
// flat colour.
inline constexpr double kLargestBlurScale = 16.0;

// A table row with its field found in the class (null when the class has no
// int32 or float field of that name, which is the table's fault).
struct StoredRangeRow
{
    const char* name;
    const trx::Field* field;
    bool isFloat;
    double lowest;
    double highest;
};

// Every effect class registers its one table as its scripting class is
// built (EffectAttributes); an empty table says it has no such value.
void RegisterStoredRanges(const trx::Class* effectClass, std::initializer_list<StoredRange> ranges);
// The class's table; null for a class that registered none.
const std::vector<StoredRangeRow>* FindStoredRanges(const trx::Class* effectClass);

// One float an effect class holds, found from its fields: a float field, or
// one float of a colour, vector or matrix field ("edgesOnlyColour.g"), with
// the value a new component of the class holds there.
struct FloatSlot
{
    std::string name;
    int32_t offset;
    float fallback;
};
// Every float of the class and its bases, in field order; made once a class.
const std::vector<FloatSlot>& FindFloatSlots(const trx::Class* effectClass);

// Makes the component's stored values what its effect can draw: every float
// of it (FindFloatSlots) that is not finite takes its class's default, then
// the values of its class's table are brought into their ranges. It runs as
// the component wakes and before every image call, since a damaged bundle
// or a script's arithmetic may have written any value in between. The first
// time values move, one warning names the component and every value moved.
void KeepStoredRanges(NorvaEngine::Object* component);

// A blit through the material's pass when the material has it. A pass it
// lacks would leave the destination unwritten (a black camera): the source
// is copied instead and said once for the component, which reported keeps.
void BlitPassOrCopy(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination, NorvaEngine::Material* material, int32_t pass,
                    NorvaEngine::Object* component, bool& reported);

class CameraEffectBase : public NorvaEngine::ManagedBehaviour
{
public:
    // Whether the device renders to four half-float channels (after a check).
    bool hdrTargetsSupported = true;
    // Shader level 50 or more with compute shaders (after a check).
    bool computeTierSupported = false;
    // Whether the effect may run; cleared when a check fails.
    bool supported = true;

    // Checks support and makes the materials; true when the effect may run.
    virtual bool PrepareResources();
    bool HasComputeTier() { return computeTierSupported; }

    // A material for the shader, the given one when it fits; null (and the
    // effect disabled) for a missing or unsupported shader.
    NorvaEngine::Material* EnsureMaterial(NorvaEngine::Shader* shader, NorvaEngine::Material* material);
    // The same, never disabling the effect.
    NorvaEngine::Material* MakeMaterial(NorvaEngine::Shader* shader, NorvaEngine::Material* material);
    bool VerifyPlatformSupport() { return VerifyPlatformSupport(false); }
    bool VerifyPlatformSupport(bool needsDepth);
    bool VerifyPlatformSupport(bool needsDepth, bool needsHdr);
    void WarnDisabled();
    bool LogShaderCheck(NorvaEngine::Shader* shader);
    void DisableUnsupported();
    // The destination's four one-texel border strips, every pass.
    static void DrawEdgeStrips(NorvaEngine::RenderTexture* destination, NorvaEngine::Material* material);

    void OnEnable();
    void Start();
    // Loaded settings that are not finite or lie outside their class's
    // ranges are repaired, with one warning (KeepStoredRanges).
    void Awake();

    TRX_DECLARE_CLASS(CameraEffectBase, NorvaEngine::ManagedBehaviour)
    // The check results are run-time state, never stored.
    TRX_PRIVATE_FIELDS(hdrTargetsSupported, computeTierSupported, supported)
    TRX_METHODS(Awake, OnEnable, Start)
    static void TrxMore(trx::ClassBuilder<CameraEffectBase> builder);

protected:
    // The effect's text form, for messages.
    std::string Describe();
    NorvaEngine::Camera* OwnCamera();
    // A blit through the pass when the material has it (BlitPassOrCopy).
    void BlitPass(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination, NorvaEngine::Material* material, int32_t pass)
    {
        BlitPassOrCopy(source, destination, material, pass, this, badPassReported);
    }
    // Whether a pass the material lacks has been said for this component.
    bool badPassReported = false;
};

class SimpleEffectBase : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Shader* effectShader = nullptr;
    // Made from effectShader on first use; never stored.
    NorvaEngine::Material* cachedMaterial = nullptr;

    NorvaEngine::Material* EffectMaterial();
    // Without its shader the effect copies the image; true when it did.
    bool CopiedWithoutShader(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
    void Start();
    void OnDisable();
    // Loaded settings that are not finite are repaired (KeepStoredRanges).
    void Awake();

    TRX_DECLARE_CLASS(SimpleEffectBase, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(effectShader)
    TRX_PRIVATE_FIELDS(cachedMaterial)
    TRX_METHODS(Awake, Start, OnDisable)
};

class DistortionMath : public trx::Object
{
public:
    // The rotation of angle degrees about z, the (centre, radius) vector and
    // the angle in radians, then one blit with every pass; an upside-down
    // source mirrors the angle and the centre's y.
    static void ApplyDistortion(NorvaEngine::Material* material, NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination,
                                float angle, NorvaEngine::Vector2 center, NorvaEngine::Vector2 radius);
    static void CopyImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
    static void CopyWithMaterial(NorvaEngine::Material* material, NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(DistortionMath, trx::Object)
    static void TrxMore(trx::ClassBuilder<DistortionMath> builder);
};

class FullScreenQuadDrawer : public NorvaEngine::ManagedBehaviour
{
public:
    static void DrawCameraPlaneQuad(float distance, NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination,
                                    NorvaEngine::Material* material, NorvaEngine::Camera* camera);
    static void DrawEdgeStrips(NorvaEngine::RenderTexture* destination, NorvaEngine::Material* material);
    static void DrawRectQuad(float x0, float x1, float y0, float y1, NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination,
                             NorvaEngine::Material* material);
    // Its one message: a note that it draws only when called.
    void Start();

    TRX_DECLARE_CLASS(FullScreenQuadDrawer, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
    static void TrxMore(trx::ClassBuilder<FullScreenQuadDrawer> builder);
};

// Meshes of width x height elements whose corners coincide, one element a
// cell, kPerMesh a mesh so every index fits 16 bits; rebuilt only when the
// count changes. The static state is each cache's own.
template<int32_t kPerMesh, int kCorners>
class CoincidentMeshCache : public trx::Object
{
public:
    static inline trx::Array<NorvaEngine::Mesh*>* cachedMeshes = nullptr;
    static inline int32_t cachedCount = 0;

    static trx::Array<NorvaEngine::Mesh*>* AcquireMeshes(int32_t width, int32_t height);
    static NorvaEngine::Mesh* BuildMesh(int32_t count, int32_t first, int32_t width, int32_t height);
    static bool HasLiveMeshes();
    static void Release();

protected:
    // The four operations, callable from scripts on the named cache.
    template<class Cache>
    static void RegisterOperations(trx::ClassBuilder<Cache> builder);
};

// Quads of four coincident corners, 10833 a mesh.
class QuadMeshCache : public CoincidentMeshCache<10833, 4>
{
public:
    static constexpr int32_t kQuadsPerMesh = 10833;

    TRX_DECLARE_CLASS(QuadMeshCache, trx::Object)
    static void TrxMore(trx::ClassBuilder<QuadMeshCache> builder) { RegisterOperations(builder); }
};

// Triangles of three coincident corners, 21666 a mesh.
class TriangleMeshCache : public CoincidentMeshCache<21666, 3>
{
public:
    static constexpr int32_t kTrianglesPerMesh = 21666;

    TRX_DECLARE_CLASS(TriangleMeshCache, trx::Object)
    static void TrxMore(trx::ClassBuilder<TriangleMeshCache> builder) { RegisterOperations(builder); }
};
} // namespace ImageEffects

namespace ImageEffects
{
// The class attributes every effect carries: its entry in the component
// menu, for those that say so a camera on its game object, and its table of
// stored ranges.
trx::Object* RequiresCamera();
template<class T, const char* kMenuPath>
void EffectAttributes(trx::ClassBuilder<T> builder, bool needsCamera, std::initializer_list<StoredRange> ranges);
} // namespace ImageEffects

#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"

template<class T, const char* kMenuPath>
void ImageEffects::EffectAttributes(trx::ClassBuilder<T> builder, bool needsCamera, std::initializer_list<StoredRange> ranges)
{
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuPath>);
    if (needsCamera)
        builder.Attribute(trx::ClassOf<NorvaEngine::RequiredComponents>(), &RequiresCamera);
    RegisterStoredRanges(builder.GetClass(), ranges);
}
