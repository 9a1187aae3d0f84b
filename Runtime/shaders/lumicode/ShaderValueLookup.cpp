/*
 * Resolves shader parameters by id to a pointer into a property sheet, a built-in table of the
 * device or a constant default. The bits of the id choose the route: built-in ids go to the device
 * tables, other ids to the material sheet and then the global one. Callers can also ask for a
 * packed source code telling where the value was found. The time functions at the end fill some of
 * the built-in vectors that these lookups read.
 */
#include "Runtime/shaders/lumicode/ShaderValueLookup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

namespace Lumicode
{
namespace
{
// The top two bits of an id mark it as built-in and the lower 30 are its table index: 0xC0000005
// means entry 5.
constexpr uint32_t kKindMask = 0xC0000000u;
constexpr uint32_t kIndexMask = 0x3FFFFFFFu;

// The defaults are returned by address, so they need static storage to outlive the call.
const float kZeroFloat = 0.0f;
const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
const uint32_t kEmptyBuffer = 0;
const ShaderTextureValue kEmptyTexture;

// GetTextureValue reinterprets a sheet's texture value as a ShaderTextureValue, which would read
// past its end if it were smaller.
static_assert(sizeof(TexturePropertyValue) >= sizeof(ShaderTextureValue), "a sheet's texture value starts with the five words");

// The source is widened before the shift so that it lands in the upper half: position 3 in the
// global sheet becomes 0x0000000100000003. Callers that pass null do without the code.
void SetSource(uint64_t* source, uint32_t where, uint32_t index)
{
    if (source != nullptr)
        *source = (uint64_t(where) << 32) | index;
}

// True as soon as either top bit is set, which includes -1 (0xFFFFFFFF). For that reason the
// lookups deal with -1 separately.
bool IsBuiltinID(int32_t name) { return static_cast<uint32_t>(name) > kIndexMask; }
uint32_t BuiltinIndex(int32_t name) { return static_cast<uint32_t>(name) & kIndexMask; }

GfxDevice* Device() { return IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr; }

// Position of the name inside one kind's run of the sheet, or -1.
int32_t FindInKind(const ShaderPropertySheet* sheet, ShaderPropertyKind kind, int32_t name)
{
    if (sheet == nullptr)
        return -1;
    // The index found counts from the start of the whole sheet, not from the start of the kind's
    // run; FindInSheets subtracts the begin when it reports a position.
    const int32_t begin = sheet->GetKindBegin(kind), end = sheet->GetKindEnd(kind);
    const int32_t* names = sheet->GetNames().data();
    for (int32_t i = begin; i < end; ++i)
        if (names[i] == name)
            return i;
    return -1;
}

// Looks a float, vector or matrix up in the two sheets.
const void* FindInSheets(const ShaderPropertySheet* material, const ShaderPropertySheet* global, ShaderPropertyKind kind,
                         int32_t name, int32_t& length, uint64_t* source)
{
    // The material comes first, so its value hides a global one of the same name. The array order
    // also matches kValueFromMaterial and kValueFromGlobal, which lets the loop index serve as the
    // source.
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (uint32_t s = 0; s < 2; ++s)
    {
        const int32_t index = FindInKind(sheets[s], kind, name);
        if (index < 0)
            continue;
        // A value that is not an array still counts as one element, so a caller can loop over
        // length without a special case. On a miss, length is left alone.
        length = std::max<int32_t>(1, static_cast<int32_t>(sheets[s]->GetArraySize(index)));
        SetSource(source, s, static_cast<uint32_t>(index - sheets[s]->GetKindBegin(kind)));
        return sheets[s]->GetValue(index);
    }
    return nullptr;
}

// Built once on first use, after which the same address is returned every time.
const Matrix4x4f& IdentityMatrix()
{
    static const Matrix4x4f identity = [] {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }();
    return identity;
}

bool Matches(const ShaderTextureValue& entry, int32_t dimension)
{
    return entry.textureID.IsValid() && (dimension == kTexDimAny || entry.dimension == dimension);
}

const ShaderTextureValue* BuiltinTexture(uint32_t index)
{
    GfxDevice* device = Device();
    if (device == nullptr || index >= static_cast<uint32_t>(kBuiltinTextureCount))
        return nullptr;
    return &device->GetBuiltinTextures()[index];
}

// Never gives null: if there is no default for the dimension, the shared empty entry takes its
// place.
const ShaderTextureValue* DefaultTextureEntry(int32_t dimension)
{
    const ShaderTextureValue* entry = GetDefaultTexEnv(dimension);
    return entry != nullptr ? entry : &kEmptyTexture;
}
} // namespace

// A built-in id that cannot be resolved, for lack of a device or because its index is past the
// table, goes straight to the zero default without trying the sheets.
const float* GetFloatValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t name, int32_t& length, uint64_t* source)
{
    length = 1;
    if (name == -1)
    {
        SetSource(source, kValueNoName, 0xFFFFFFFFu);
        return &kZeroFloat;
    }
    if (IsBuiltinID(name))
    {
        GfxDevice* device = Device();
        const uint32_t index = BuiltinIndex(name);
        if (device != nullptr && index < static_cast<uint32_t>(kBuiltinVectorCount))
        {
            SetSource(source, kValueFromBuiltin, index);
            // A built-in float is the x component of the built-in vector at that index, and its
            // length stays 1.
            return &device->GetBuiltinVectors()[index].x;
        }
    }
    else if (const void* value = FindInSheets(material, global, kShaderPropFloat, name, length, source))
    {
        return static_cast<const float*>(value);
    }
    length = 1;
    SetSource(source, kValueNotFound, 0xFFFFFFFFu);
    return &kZeroFloat;
}

const Vector4f* GetVectorValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t name, int32_t& length, uint64_t* source)
{
    length = 1;
    if (name == -1)
    {
        SetSource(source, kValueNoName, 0xFFFFFFFFu);
        return &kZeroVector;
    }
    if (IsBuiltinID(name))
    {
        GfxDevice* device = Device();
        const uint32_t index = BuiltinIndex(name);
        if (device != nullptr && index < static_cast<uint32_t>(kBuiltinVectorCount))
        {
            // An array entry never reaches past the table.
            length = std::clamp(GetBuiltinVectorArraySize(static_cast<int>(index)), 1, kBuiltinVectorCount - static_cast<int>(index));
            SetSource(source, kValueFromBuiltin, index);
            return &device->GetBuiltinVectors()[index];
        }
    }
    else if (const void* value = FindInSheets(material, global, kShaderPropVector, name, length, source))
    {
        return static_cast<const Vector4f*>(value);
    }
    length = 1;
    SetSource(source, kValueNotFound, 0xFFFFFFFFu);
    return &kZeroVector;
}

// Follows the same route as GetVectorValue, but the default is the identity, so a missing matrix
// leaves what it multiplies unchanged.
const Matrix4x4f* GetMatrixValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t name, int32_t& length, uint64_t* source)
{
    length = 1;
    if (name == -1)
    {
        SetSource(source, kValueNoName, 0xFFFFFFFFu);
        return &IdentityMatrix();
    }
    if (IsBuiltinID(name))
    {
        GfxDevice* device = Device();
        const uint32_t index = BuiltinIndex(name);
        if (device != nullptr && index < static_cast<uint32_t>(kBuiltinMatrixCount))
        {
            // An entry two places before the end of the table that declares 4 elements gets length
            // 2, and a declared size of 0 gets 1. The index check above keeps the upper limit at 1
            // or more, as std::clamp requires.
            length = std::clamp(GetBuiltinMatrixArraySize(static_cast<int>(index)), 1, kBuiltinMatrixCount - static_cast<int>(index));
            SetSource(source, kValueFromBuiltin, index);
            return &device->GetBuiltinMatrices()[index];
        }
    }
    else if (const void* value = FindInSheets(material, global, kShaderPropMatrix, name, length, source))
    {
        return static_cast<const Matrix4x4f*>(value);
    }
    length = 1;
    SetSource(source, kValueNotFound, 0xFFFFFFFFu);
    return &IdentityMatrix();
}

// Unlike the lookups above, finding the name is not enough: the entry must also hold a texture of
// the wanted dimension. A name of -1 skips both routes and is reported as kValueNotFound, not
// kValueNoName.
const ShaderTextureValue* GetTextureValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t name, int32_t dimension, uint64_t* source)
{
    if (name != -1 && IsBuiltinID(name))
    {
        const ShaderTextureValue* builtin = BuiltinTexture(BuiltinIndex(name));
        if (builtin != nullptr && Matches(*builtin, dimension))
        {
            SetSource(source, kValueFromBuiltin, BuiltinIndex(name));
            return builtin;
        }
    }
    else if (name != -1)
    {
        const ShaderPropertySheet* sheets[2] = {material, global};
        for (uint32_t s = 0; s < 2; ++s)
        {
            const int32_t index = FindInKind(sheets[s], kShaderPropTexture, name);
            if (index < 0)
                continue;
            const TexturePropertyValue* value = sheets[s]->GetTextureValue(index);
            if (value == nullptr)
                continue;
            const ShaderTextureValue* entry = reinterpret_cast<const ShaderTextureValue*>(value);
            // A match is returned as a pointer into the sheet itself. Its source position is the
            // offset taken from the descriptor, not the place within the kind's run that
            // FindInSheets reports.
            if (Matches(*entry, dimension))
            {
                SetSource(source, s, ShaderPropertySheet::OffsetOf(sheets[s]->GetDescriptors()[index]));
                return entry;
            }
            // An empty property falls back to its declared built-in default.
            if ((static_cast<uint32_t>(value->defaultName) & kKindMask) == kKindMask)
            {
                // The declared default is tried before the loop moves on, so an empty material
                // property with a fitting default wins over a texture in the global sheet. If the
                // default does not fit either, the search continues.
                const ShaderTextureValue* builtin = BuiltinTexture(BuiltinIndex(value->defaultName));
                if (builtin != nullptr && Matches(*builtin, dimension))
                {
                    SetSource(source, kValueFromBuiltin, BuiltinIndex(value->defaultName));
                    return builtin;
                }
            }
        }
    }
    SetSource(source, kValueNotFound, 0xFFFFFFFFu);
    return DefaultTextureEntry(dimension);
}

// The ids are looked up in the two sheets only; there is no built-in route for buffers.
const uint32_t* GetBufferValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t name, uint64_t* source)
{
    if (name == -1)
    {
        SetSource(source, kValueNoName, 0xFFFFFFFFu);
        return &kEmptyBuffer;
    }
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (uint32_t s = 0; s < 2; ++s)
    {
        const int32_t index = FindInKind(sheets[s], kShaderPropBuffer, name);
        if (index < 0)
            continue;
        const uint32_t* value = static_cast<const uint32_t*>(sheets[s]->GetValue(index));
        // A 0 in the material does not hide the global sheet: with 0 in the material and 7 in the
        // global sheet, the result points at the 7.
        if (*value != 0)
        {
            SetSource(source, s, ShaderPropertySheet::OffsetOf(sheets[s]->GetDescriptors()[index]));
            return value;
        }
    }
    SetSource(source, kValueNotFound, 0xFFFFFFFFu);
    return &kEmptyBuffer;
}

void MakeTextureBinding(const ShaderTextureValue& entry, int32_t unit, int32_t sampler, GfxTextureParam& binding)
{
    binding.textureIndex = unit;
    binding.samplerIndex = sampler;
    // An entry without a texture still yields a binding, with the default chosen by the entry's
    // own dimension.
    binding.textureID = entry.textureID.IsValid() ? entry.textureID : GetDefaultTextureID(entry.dimension);
}

void SetBuiltinTimeValues(float timeOverride)
{
    const TimeManager* time = GetTimeManager();
    // An override of 0 is a real time; only negative values ask the time manager. Without a
    // manager the time and both deltas are 0, and the other overload raises those deltas to its
    // minimum.
    const float now = timeOverride >= 0.0f ? timeOverride : (time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f);
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const float smoothDelta = time != nullptr ? time->GetSmoothDeltaTime() : 0.0f;
    SetBuiltinTimeValues(now, delta, smoothDelta);
}

void SetBuiltinTimeValues(float t, float deltaTime, float smoothDeltaTime)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    const float pi = 3.1415927f;
    // The lower limit keeps the reciprocals stored below finite: a delta of 0 becomes 0.005 with
    // reciprocal 200, and a delta of 1 becomes 0.2 with reciprocal 5.
    const float dt = std::clamp(deltaTime, 0.005f, 0.2f);
    const float sdt = std::clamp(smoothDeltaTime, 0.005f, 0.2f);
    // One vector for each name in the list below, paired by position, so the two arrays must keep
    // the same order. At t = 10 the first is (0.5, 10, 20, 30).
    const Vector4f values[] = {
        Vector4f(t / 20.0f, t, t * 2.0f, t * 3.0f),
        Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)),
        Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)),
        Vector4f(std::fmod(t, pi), std::fmod(t * 2.0f, pi), std::fmod(t * 3.0f, pi), std::fmod(t * 4.0f, pi)),
        Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt)};
    const char* const names[] = {"_Time", "_SinTime", "_CosTime", "_PiTime", "norva_DeltaTime"};
    for (int i = 0; i < 5; ++i)
    {
        int index = -1;
        // A name without a built-in vector, or with an index outside the table, is passed over and
        // the remaining values are still written.
        if (FindBuiltinVectorParam(names[i], &index) && index >= 0 && index < kBuiltinVectorCount)
            device->GetBuiltinVectors()[index] = values[i];
    }
}
} // namespace Lumicode
