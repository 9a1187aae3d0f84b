#pragma once
// What the realtime GI glue compares to know whether its lighting inputs
// changed: 128-bit hashes of the environment lighting and of each light,
// and the float image buffers it reads its lighting data into. Every hash is
// SpookyHash V2 128, each step seeded with the two words the previous step
// left (two zero words to begin with).
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/Hash128.h"

// width x height 32-bit values (label GI, 16-byte aligned record).
struct GIFloatBuffer
{
    float* data;
    int32_t width;
    int32_t height;
};

// Null when the record cannot be allocated; data only for a positive area.
GIFloatBuffer* CreateGIFloatBuffer(int32_t width, int32_t height);
void DestroyGIFloatBuffer(GIFloatBuffer* buffer);

// The GI data stream: reads count elements of elementSize bytes, answering
// how many it read.
class GIStream
{
public:
    virtual ~GIStream() = default;
    virtual size_t Read(void* pointer, size_t elementSize, size_t count) = 0;
    // Bytes a reader may still expect; nothing is sized beyond them.
    virtual uint64_t BytesLeft() const { return UINT64_MAX; }
};

// Width and height, then the values. A buffer of no area reads true with no
// data; an area larger than the stream holds reads false before anything is
// allocated.
bool ReadGIFloatBuffer(GIFloatBuffer& buffer, GIStream& stream);

// One colour component (never alpha) turned linear as the hashes see it.
float GILinearComponent(float c);

// The scene's environment lighting as the hash reads it.
struct EnvironmentLightingInput
{
    int32_t ambientMode = 0;     // 0 skybox, 1 gradient, others flat
    int32_t settingBeforeMode = 0; // the render-settings word stored just before the mode
    ColorRGBAf sky;
    ColorRGBAf equator;
    ColorRGBAf ground;
    // Skybox: the material's own hash and the hash of a direction, both from
    // the GI glue; without a material the flat rule holds.
    bool hasSkyboxMaterial = false;
    Hash128 skyboxMaterialHash;
    Hash128 (*hashDirection)(const Vector3f& direction) = nullptr;
    // The sun light turns the skybox's reference direction.
    bool hasSun = false;
    Matrix4x4f sunTransform;
};
Hash128 HashEnvironmentLighting(const EnvironmentLightingInput& input);

// One light as its hash reads it: type, transform, and the words of its
// render data in the order they are hashed.
struct LightHashInput
{
    int32_t type = 0;
    Matrix4x4f transform;
    int32_t firstParameter = 0;     // hashed for every type but 3
    int32_t areaFirstParameter = 0; // hashed in its place for type 3
    int32_t secondParameter = 0;
    ColorRGBAf color;
    int32_t thirdParameter = 0;
    int32_t componentValue = 0;
    int32_t fourthParameter = 0;
};
Hash128 HashLight(const LightHashInput& light);
// A transform element as the light hash stores it: (e * 1000 + 0.5) cut toward zero.
int32_t QuantizeLightTransformElement(float element);

// The candidates CollectLights chooses from.
struct GILightCandidate
{
    bool persistent = false; // an asset, not a scene object
    bool activeAndEnabled = false;
    bool activeInHierarchy = false;
    int32_t type = 0;
    int32_t lightmapping = 0; // bake mode for every type but 3, which bakes as 2
};
// Appends the indices of the chosen candidates; returns how many it appended.
size_t CollectLights(const GILightCandidate* candidates, size_t count, int32_t bakeMask, bool all, size_t* out);

// ---- scene objects and textures for the GI glue ----
class Object;
class Texture2D;
struct TypeRecord;

// The object registered under the ID (the object table's FindLiveObject)
// when its class is exactly type (not a class derived from it).
Object* FindObjectOfExactType(int32_t instanceID, const TypeRecord* type);

// A GI lighting texture of width x height RGBA32 pixels, one mip, all zero,
// made from code and hidden, with the rules of its kind: the realtime
// lightmaps (kinds 3 and 4) are filtered between texels, the inspection
// kinds (0, 1, 2 and 7) are point-sampled; kinds 2 and 3 hold linear values
// in the lightmap encoding; none repeats. Null when the texture cannot be
// made. EnlightenRuntimeManager::CreateGITexture, of the same name, makes a
// system's inspection texture of a type through this one.
Texture2D* CreateGITexture(int width, int height, int kind, const char* name);
