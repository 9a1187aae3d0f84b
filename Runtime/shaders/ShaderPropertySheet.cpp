/*
 * Stores shader values of several kinds in one compact block: a sorted-by-kind list of names, a
 * parallel list of descriptors and a byte buffer of values. m_TypeBounds marks where the run of a
 * kind starts and ends, and a descriptor packs the byte offset, element count and marks. Setters
 * find a name in its run or insert it there, which moves the entries of later kinds and may move
 * the value buffer, so indices and pointers taken earlier must be renewed. Textures link to
 * companion vectors for scale and offset, texel size and decode values. ComputeHash must run after
 * the sets and before Flatten for the written hashes to be current.
 */
#include "Runtime/shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/MurmurHash.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/textures/Texture.h"

FastPropertyName gStereoGlobalsName;
FastPropertyName gStereoGlobalsLeftRightName;
FastPropertyName gStereoEyeIndexName;
FastPropertyName gEyeIndexLeftName;
FastPropertyName gEyeIndexRightName;
FastPropertyName gDrawCallInfoName;

namespace
{
// Bytes of one element, indexed by kind, so the order must match ShaderPropertyKind. An array
// takes this size times its count.
constexpr uint32_t kTypeSizes[ShaderPropertySheet::kTypeCount] = {4, 16, 64, sizeof(TexturePropertyValue), 4};
constexpr uint32_t kPropertySheetHashSeed = 0x9747B28C;
// The header is the bounds table itself: one start per kind plus the final end, which is also the
// property count. With five kinds that makes 24 bytes.
constexpr size_t kFlattenedHeaderBytes = sizeof(int32_t) * (ShaderPropertySheet::kTypeCount + 1);
// Room for the two 4-byte hashes that follow the values.
constexpr size_t kFlattenedTrailerBytes = 8;

// The values index both kCompanionSuffixes and the link fields that start at
// TexturePropertyValue::scaleOffsetIndex, so these three orders have to change together.
enum Companion
{
    kCompanionScaleOffset = 0,
    kCompanionTexelSize = 1,
    kCompanionHDR = 2
};
const char* const kCompanionSuffixes[3] = {"_ST", "_TexelSize", "_HDR"};
const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kDefaultTexelSize(1.0f, 1.0f, 1.0f, 1.0f);

#if defined(__SSE2__)
// One bit per name equal to key: 8 names from names on, or 16.
inline int MatchesOf8(const int32_t* names, __m128i key)
{
    const __m128i* at = reinterpret_cast<const __m128i*>(names);
    // A compare yields all ones or zero per 32-bit lane, and signed saturation keeps -1 as -1 and
    // 0 as 0 while packing to 16 and then 8 bits. The order of the names survives, so a match at
    // position 5 gives mask 0x20, whose lowest set bit is 5 again.
    const __m128i words = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(at), key), _mm_cmpeq_epi32(_mm_loadu_si128(at + 1), key));
    return _mm_movemask_epi8(_mm_packs_epi16(words, _mm_setzero_si128()));
}

inline int MatchesOf16(const int32_t* names, __m128i key)
{
    const __m128i* at = reinterpret_cast<const __m128i*>(names);
    const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(at), key), _mm_cmpeq_epi32(_mm_loadu_si128(at + 1), key));
    const __m128i high = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(at + 2), key), _mm_cmpeq_epi32(_mm_loadu_si128(at + 3), key));
    return _mm_movemask_epi8(_mm_packs_epi16(low, high));
}
#endif

// The index of id among names[begin, end), or -1. Every set and find of a
// value walks its type's run, so many names are compared at a time; a name
// occurs at most once in a run, so the group that ends the run may overlap
// the names already compared.
[[gnu::always_inline]] inline int32_t FindName(const int32_t* names, int32_t begin, int32_t end, int32_t id)
{
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(id);
    if (end - begin >= 16)
    {
        for (int32_t i = begin;; i += 16)
        {
            // The last group is pulled back to end exactly at the run's end, so nothing beyond it
            // is read. For 20 names the groups start at 0 and 4; the names 4 to 15 are compared
            // twice, which cannot give a new hit.
            if (i > end - 16)
                i = end - 16;
            if (const int hits = MatchesOf16(names + i, key))
                return i + __builtin_ctz(static_cast<unsigned>(hits));
            if (i == end - 16)
                return -1;
        }
    }
    if (end - begin >= 8)
    {
        // For 8 to 15 names two groups cover the run, one from its start and one up to its end: 12
        // names are compared as 0 to 7 and 4 to 11.
        if (const int hits = MatchesOf8(names + begin, key))
            return begin + __builtin_ctz(static_cast<unsigned>(hits));
        const int hits = MatchesOf8(names + end - 8, key);
        return hits != 0 ? end - 8 + __builtin_ctz(static_cast<unsigned>(hits)) : -1;
    }
#endif
    // Runs shorter than 8 come here, since a whole group would read past them, as do runs of any
    // length without SSE2. An empty run falls straight through to -1.
    for (int32_t i = begin; i < end; ++i)
        if (names[i] == id)
            return i;
    return -1;
}

// Queued at static start-up for the property-name registry.
struct StartupNames
{
    // The name objects are defined earlier in the same source file, so they are constructed before
    // this constructor fills them. Keep s_StartupNames below them.
    StartupNames()
    {
        gStereoGlobalsName.Init("NorvaStereoGlobals");
        gStereoGlobalsLeftRightName.Init("NorvaStereoGlobals_LeftRight");
        gStereoEyeIndexName.Init("NorvaStereoEyeIndex");
        gEyeIndexLeftName.Init("NorvaEyeIndex_Left");
        gEyeIndexRightName.Init("NorvaEyeIndex_Right");
        gDrawCallInfoName.Init("NorvaDrawCallInfo");
    }
} s_StartupNames;

// Kinds that may have an element count. The same test decides which kinds AddPending takes and
// which descriptors AttachFlattened lets carry a count.
bool IsArrayType(ShaderPropertyKind type)
{
    return type == kShaderPropFloat || type == kShaderPropVector || type == kShaderPropMatrix;
}

bool IsValidType(int type)
{
    return type >= 0 && type < ShaderPropertySheet::kTypeCount;
}

// The index of id in the run of type (bounds as the sheet keeps them), or -1.
[[gnu::always_inline]] inline int32_t FindInRun(const int32_t* names, const int32_t* bounds, int type, int32_t id)
{
    // The kind is checked first because it indexes bounds at type and type + 1; a kind out of
    // range is reported as not found.
    return IsValidType(type) ? FindName(names, bounds[type], bounds[type + 1], id) : -1;
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}


// Only the three colour channels are converted. w is passed through, as alpha is not gamma
// encoded.
Vector4f ColorToLinear(const Vector4f& v)
{
    return Vector4f(GammaToLinearSpace(v.x), GammaToLinearSpace(v.y), GammaToLinearSpace(v.z), v.w);
}

Vector4f DefaultDecodeValues()
{
    return GetTextureDecodeValues(0, false);
}

// Rounds to exactly (1, 1) only if both parts are within 1e-6 of it: (1.0000005, 1) becomes (1,
// 1), but (1.0000005, 2) stays. Values are hashed as bytes, so tiny rounding differences around
// the default would otherwise change m_Hash.
Vector2f SnapScale(const Vector2f& scale)
{
    return std::fabs(scale.x - 1.0f) <= 1e-6f && std::fabs(scale.y - 1.0f) <= 1e-6f ? Vector2f(1.0f, 1.0f) : scale;
}

// The same for an offset near zero. This also turns -0.0 into 0.0, which compare equal but differ
// in their bytes.
Vector2f SnapOffset(const Vector2f& offset)
{
    return std::fabs(offset.x) <= 1e-6f && std::fabs(offset.y) <= 1e-6f ? Vector2f(0.0f, 0.0f) : offset;
}

// Copies the value out instead of casting the pointer, because the byte buffer packs values
// without padding: a vector added after a single float starts at offset 4. T must be trivially
// copyable.
template<class T>
T ReadValue(const void* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}
} // namespace

// Stores the new texture even if its dimension differs from the declared one; the mismatch is only
// logged. With 3D declared and a 2D texture given, the entry then says 2D, and FindHit asked for
// 3D does not return it. Clearing the entry, with an invalid id and kTexDimNone, is not reported.
void TexturePropertyValue::Set(TextureID id, int32_t textureDimension, int32_t auxiliaryWord, FastPropertyName propertyName)
{
    textureID = id;
    dimension = textureDimension;
    if ((id.IsValid() || textureDimension != kTexDimNone) && declaredDimension != kTexDimAny && declaredDimension != textureDimension)
        ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match", GetTextureDimensionName(textureDimension),
                           GetTextureDimensionName(declaredDimension), propertyName.GetName()));
    auxiliary = auxiliaryWord;
}

// kNames is indexed by the dimension value, so its order must follow the dimension constants.
// Values outside the table, such as -1 or 7, give "unknown".
const char* GetTextureDimensionName(int32_t dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension < static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[dimension] : "unknown";
}

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label)
    : m_Names(label), m_Descriptors(label), m_Values(label), m_Label(label), m_Pending(label)
{
}

// The storage is set up under the label given here; CopyFrom brings over the contents but not the
// label of the source.
ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& source) : ShaderPropertySheet(label)
{
    CopyFrom(source);
}

// A plain copy is enough because nothing in a sheet is a pointer into itself: descriptors and
// pending entries hold byte offsets, and texture links count from the first vector. The hashes are
// copied too, not computed again.
void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    // Without this check, assign would read from the very array that it is overwriting.
    if (&source == this)
        return;
    std::copy(source.m_TypeBounds, source.m_TypeBounds + kTypeCount + 1, m_TypeBounds);
    m_Names.assign(source.m_Names.begin(), source.m_Names.end());
    m_Descriptors.assign(source.m_Descriptors.begin(), source.m_Descriptors.end());
    m_Values.assign(source.m_Values.begin(), source.m_Values.end());
    m_Pending.assign(source.m_Pending.begin(), source.m_Pending.end());
    m_Hash = source.m_Hash;
    m_LayoutHash = source.m_LayoutHash;
    m_Flag = source.m_Flag;
}

// Empties the sheet. With keepMemory the arrays are cleared with their storage left for refilling,
// otherwise the storage is released too. Pending entries go as well, since their offsets refer to
// m_Values.
void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::fill(m_TypeBounds, m_TypeBounds + kTypeCount + 1, 0);
    m_Hash = 0;
    m_LayoutHash = 0;
    if (keepMemory)
    {
        m_Names.clear();
        m_Descriptors.clear();
        m_Values.clear();
        m_Pending.clear();
    }
    else
    {
        m_Names.clear_and_free();
        m_Descriptors.clear_and_free();
        m_Values.clear_and_free();
        m_Pending.clear_and_free();
    }
}

// Covers names and descriptors only; room for the values is reserved apart, with
// ReserveValueBytes, as their size depends on the kinds.
void ShaderPropertySheet::Reserve(size_t propertyCount)
{
    m_Names.reserve(propertyCount);
    m_Descriptors.reserve(propertyCount);
}

void ShaderPropertySheet::ReserveValueBytes(size_t bytes)
{
    m_Values.reserve(bytes);
}

// Size of a single element, or 0 for a kind out of range.
uint32_t ShaderPropertySheet::ValueSize(ShaderPropertyKind type)
{
    return IsValidType(type) ? kTypeSizes[type] : 0;
}

// Walks to the first run that ends after index, which passes over empty runs. With bounds 0, 2, 3,
// 3, 4, 4, index 3 is of kind 3, as kind 2 is empty. An index past the end yields the last kind
// and a negative one the first, so callers check the range beforehand.
ShaderPropertyKind ShaderPropertySheet::GetKindOf(int32_t index) const
{
    int type = 0;
    while (type < kTypeCount - 1 && index >= m_TypeBounds[type + 1])
        ++type;
    return static_cast<ShaderPropertyKind>(type);
}

int32_t ShaderPropertySheet::FindPropertyIndex(FastPropertyName name, ShaderPropertyKind type) const
{
    return FindInRun(m_Names.data(), m_TypeBounds, type, name.index);
}

// Gives the position in the value buffer rather than in the property list. Unlike a pointer, it
// stays right when the buffer grows.
int32_t ShaderPropertySheet::FindOffset(FastPropertyName name, ShaderPropertyKind type) const
{
    const int32_t index = FindInRun(m_Names.data(), m_TypeBounds, type, name.index);
    return index < 0 ? -1 : static_cast<int32_t>(OffsetOf(m_Descriptors[index]));
}

// Searches across all runs at once. One name may occur under several kinds, which is harmless here
// as only its presence matters.
bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    return FindName(m_Names.data(), 0, GetPropertyCount(), name.index) >= 0;
}

bool ShaderPropertySheet::FindHit(ShaderPropertyKind type, int32_t nameID, int32_t textureDim, ShaderPropertyHit& hit) const
{
    const int32_t index = FindPropertyIndex(nameID, type);
    if (index < 0)
        return false;
    if (type == kShaderPropTexture && textureDim != kTexDimAny && static_cast<const TexturePropertyValue*>(GetValue(index))->dimension != textureDim)
        return false;
    hit.value = GetValue(index);
    // A single value is stored with an element count of 0, but is reported to the caller as one
    // element.
    hit.count = std::max<int32_t>(static_cast<int32_t>(GetArraySize(index)), 1);
    hit.index = index;
    return true;
}

// Extends the buffer by size zeroed bytes and reports where they start. On failure it returns null
// and leaves offset untouched. Growth may move the buffer, so pointers from GetValue must be
// fetched again afterwards.
uint8_t* ShaderPropertySheet::AppendValueBytes(uint32_t size, uint32_t& offset)
{
    const size_t start = m_Values.size();
    // Offsets have 20 bits; a value past them would spill into the element count.
    if (start + size > kMaxValueBytes)
        return nullptr;
    // At least doubles the capacity, so that a row of small additions does not reallocate each
    // time: a full buffer of 1024 bytes asked for 16 more grows to 2048.
    if (start + size > m_Values.capacity() && !m_Values.reserve(std::max<size_t>(start + size, m_Values.capacity() * 2)))
        return nullptr;
    if (!m_Values.resize_filled(start + size, 0))
        return nullptr;
    offset = static_cast<uint32_t>(start);
    return m_Values.data() + start;
}

// Inserts a property at the end of its kind's run, with zeroed value bytes, and returns its index
// or -1. It does not look for the name, so the caller must have done so. A count of 0 means a
// single value; size must already cover all elements.
int32_t ShaderPropertySheet::AddNewProperty(int32_t name, ShaderPropertyKind type, uint32_t size, uint32_t count, uint32_t marks)
{
    uint32_t offset = 0;
    if (AppendValueBytes(size, offset) == nullptr)
    {
        ErrorString(Format("Shader property '%s' does not fit: a property sheet holds at most %u bytes of values", FastPropertyName(name).GetName(),
                           kMaxValueBytes));
        return -1;
    }
    // The end of this run is the start of the next. With bounds 0, 2, 3, 3, 4, 4, a new property
    // of kind 1 goes to index 3, the old entry 3 moves to 4, and the bounds become 0, 2, 4, 4, 5,
    // 5.
    const int32_t at = m_TypeBounds[type + 1];
    if (!m_Names.push_back(0))
    {
        // Each failure undoes what was done before it, so names and descriptors keep equal length,
        // the value bytes are given back and the bounds stay as they were.
        m_Values.resize_filled(offset, 0);
        return -1;
    }
    if (!m_Descriptors.push_back(0))
    {
        m_Names.pop_back();
        m_Values.resize_filled(offset, 0);
        return -1;
    }
    // Runs from the back so that an entry is moved on before its slot is overwritten. Values stay
    // in place, because descriptors refer to them by offset and not by order.
    for (int32_t i = GetPropertyCount(); i > at; --i)
    {
        m_Names[i] = m_Names[i - 1];
        m_Descriptors[i] = m_Descriptors[i - 1];
    }
    m_Names[at] = name;
    // The offset fills the low 20 bits and the count starts at bit 20. An array of 3 at offset 32
    // gives 32 | (3 << 20), with the marks above added by the same OR.
    m_Descriptors[at] = offset | (count << 20) | marks;
    for (int t = type + 1; t <= kTypeCount; ++t)
        ++m_TypeBounds[t];
    return at;
}

// Inline in each setter: a set is one call.
[[gnu::always_inline]] inline int32_t ShaderPropertySheet::FindOrAdd(int32_t name, ShaderPropertyKind type, uint32_t flags)
{
    const uint32_t marks = (flags & kShaderPropertyGammaColor) != 0 ? kGammaMark : 0;
    // kShaderPropertyAddWithoutLookup saves the search, so it is only for names known to be absent
    // from the run. A repeated name would get a second entry, while lookups go on finding the
    // first.
    const int32_t found = (flags & kShaderPropertyAddWithoutLookup) != 0 ? -1 : FindInRun(m_Names.data(), m_TypeBounds, type, name);
    if (found >= 0)
    {
        // The mark is only ever added here, so a property once set as a gamma colour is converted
        // in later sets that lack the flag.
        if (marks != 0)
            m_Descriptors[found] |= marks;
        return found;
    }
    return AddNewProperty(name, type, kTypeSizes[type], 0, marks);
}

// The value is stored in the space used for rendering and GetFloat converts it back. The round
// trip holds as long as the active colour space is the same at both calls.
void ShaderPropertySheet::SetFloat(FastPropertyName name, float value, uint32_t flags)
{
    const int32_t index = FindOrAdd(name.index, kShaderPropFloat, flags);
    if (index < 0)
        return;
    // Tests the descriptor rather than flags, because the mark may come from an earlier set.
    if ((m_Descriptors[index] & kGammaMark) != 0 && IsLinearColorSpace())
        value = GammaToLinearSpace(value);
    std::memcpy(GetValue(index), &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags)
{
    const int32_t index = FindOrAdd(name.index, kShaderPropVector, flags);
    if (index < 0)
        return;
    const Vector4f stored = (m_Descriptors[index] & kGammaMark) != 0 && IsLinearColorSpace() ? ColorToLinear(value) : value;
    std::memcpy(GetValue(index), &stored, sizeof(stored));
}

// Writes one float of a vector and leaves the other three. If the vector does not exist yet, it is
// first created from defaultValue; for an existing one defaultValue is ignored.
void ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int component, const Vector4f& defaultValue, float value, uint32_t flags)
{
    if (component < 0 || component > 3)
    {
        ErrorString(Format("Shader property '%s': vector component %d does not exist", name.GetName(), component));
        return;
    }
    const bool linear = IsLinearColorSpace();
    int32_t index = (flags & kShaderPropertyAddWithoutLookup) != 0 ? -1 : FindPropertyIndex(name, kShaderPropVector);
    if (index >= 0)
    {
        if ((flags & kShaderPropertyGammaColor) != 0)
            m_Descriptors[index] |= kGammaMark;
    }
    else
    {
        index = AddNewProperty(name.index, kShaderPropVector, 16, 0, (flags & kShaderPropertyGammaColor) != 0 ? kGammaMark : 0);
        if (index < 0)
            return;
        // The default is given in gamma space like any colour, so it has to be converted before it
        // is stored beside components already in linear space.
        const Vector4f initial = (flags & kShaderPropertyGammaColor) != 0 && linear ? ColorToLinear(defaultValue) : defaultValue;
        std::memcpy(GetValue(index), &initial, sizeof(initial));
    }
    if ((m_Descriptors[index] & kGammaMark) != 0 && linear)
        value = GammaToLinearSpace(value);
    std::memcpy(static_cast<float*>(GetValue(index)) + component, &value, sizeof(value));
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags)
{
    const int32_t index = FindOrAdd(name.index, kShaderPropMatrix, flags);
    if (index >= 0)
        std::memcpy(GetValue(index), value.m_Data, 64);
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, uint32_t buffer, uint32_t flags)
{
    const int32_t index = FindOrAdd(name.index, kShaderPropBuffer, flags);
    if (index >= 0)
        std::memcpy(GetValue(index), &buffer, sizeof(buffer));
}

// Null for an index outside the texture run, including the -1 of a failed lookup, so the companion
// methods need no check of their own.
const TexturePropertyValue* ShaderPropertySheet::GetTextureValue(int32_t index) const
{
    if (index < m_TypeBounds[kShaderPropTexture] || index >= m_TypeBounds[kShaderPropTexture + 1])
        return nullptr;
    return static_cast<const TexturePropertyValue*>(GetValue(index));
}

// Creates the texture entry together with its three companion vectors, and returns the index the
// entry has after they have been added, or -1.
int32_t ShaderPropertySheet::AddTextureProperty(FastPropertyName name, const DefaultTextureDescriptor* defaults)
{
    int32_t index = AddNewProperty(name.index, kShaderPropTexture, sizeof(TexturePropertyValue), 0, 0);
    if (index < 0)
        return -1;
    // AddNewProperty leaves zeroed bytes, in which each link would read as 0, the first vector of
    // the sheet. A constructed value must therefore replace them before SetCompanion looks at the
    // links.
    TexturePropertyValue value;
    if (defaults != nullptr)
    {
        if (defaults->defaultTextureName != nullptr)
            value.defaultName = MakeFastPropertyName(defaults->defaultTextureName).index;
        value.declaredDimension = defaults->declaredDimension;
        value.auxiliary = defaults->auxiliary;
    }
    std::memcpy(GetValue(index), &value, sizeof(value));
    // Each companion added before the textures moves this entry by one.
    const int32_t before = GetKindCount(kShaderPropVector);
    SetCompanion(index, kCompanionScaleOffset, kDefaultScaleOffset);
    SetCompanion(index + GetKindCount(kShaderPropVector) - before, kCompanionTexelSize, kDefaultTexelSize);
    SetCompanion(index + GetKindCount(kShaderPropVector) - before, kCompanionHDR, DefaultDecodeValues());
    // Measured by the growth of the vector run, since a companion that already existed under its
    // name moves nothing. An entry made at index 7 ends at 10 if all three vectors were new.
    return index + GetKindCount(kShaderPropVector) - before;
}

int32_t ShaderPropertySheet::FindOrAddTextureProperty(int32_t name)
{
    const int32_t index = FindPropertyIndex(name, kShaderPropTexture);
    return index >= 0 ? index : AddTextureProperty(name, nullptr);
}

// Writes the vector linked to a texture, making or repairing the link if needed. A new vector
// moves the texture up by one; textureIndex is a copy, so a caller that goes on using its index
// must add the growth of the vector run.
void ShaderPropertySheet::SetCompanion(int32_t textureIndex, int companion, const Vector4f& value)
{
    const TexturePropertyValue* entry = GetTextureValue(textureIndex);
    if (entry == nullptr)
        return;
    const int32_t firstVector = m_TypeBounds[kShaderPropVector];
    // Links count from the first vector, not from the start of the list. They survive new
    // properties of other kinds, and new vectors too, since those go to the end of the run.
    int32_t link = (&entry->scaleOffsetIndex)[companion];
    // A link copied in from elsewhere may point past this sheet's vectors:
    // such a link is made again.
    if (link < 0 || link >= GetKindCount(kShaderPropVector) || (m_Descriptors[firstVector + link] & kCompanionMark) == 0)
    {
        // The name is the texture's own plus the suffix, so a texture "_MainTex" uses
        // "_MainTex_ST". A vector already set under that name is adopted and marked instead of
        // being added twice.
        const std::string companionName = std::string(FastPropertyName(m_Names[textureIndex]).GetName()) + kCompanionSuffixes[companion];
        const FastPropertyName id = MakeFastPropertyName(companionName.c_str());
        int32_t vector = FindPropertyIndex(id, kShaderPropVector);
        if (vector >= 0)
        {
            m_Descriptors[vector] |= kCompanionMark;
        }
        else
        {
            vector = AddNewProperty(id.index, kShaderPropVector, 16, 0, kCompanionMark);
            if (vector < 0)
                return;
            ++textureIndex; // the new vector precedes every texture
        }
        // The start of the vector run is unchanged by an addition at its end, so firstVector still
        // holds: vector 5 with firstVector 2 becomes link 3.
        link = vector - firstVector;
        // Fetched anew because AddNewProperty may have moved both the entry and the value buffer;
        // entry must not be used from here on.
        TexturePropertyValue* texture = static_cast<TexturePropertyValue*>(GetValue(textureIndex));
        (&texture->scaleOffsetIndex)[companion] = link;
    }
    std::memcpy(GetValue(firstVector + link), &value, sizeof(value));
}

// Reads without repairing: a missing texture or a link outside the vector run gives fallback.
Vector4f ShaderPropertySheet::GetCompanion(int32_t textureIndex, int companion, const Vector4f& fallback) const
{
    const TexturePropertyValue* texture = GetTextureValue(textureIndex);
    const int32_t link = texture != nullptr ? (&texture->scaleOffsetIndex)[companion] : -1;
    if (link < 0 || link >= GetKindCount(kShaderPropVector))
        return fallback;
    return ReadValue<Vector4f>(GetValue(m_TypeBounds[kShaderPropVector] + link));
}

// Shared by the setters that take a Texture. It updates the entry, texel size and decode values
// but leaves scale and offset alone. unscaledDataSize selects the unscaled id and the data size
// instead of the GPU size.
void ShaderPropertySheet::AssignTexture(int32_t name, const Texture* texture, bool unscaledDataSize)
{
    int32_t index = FindOrAddTextureProperty(name);
    if (index < 0)
        return;
    TexturePropertyValue* value = static_cast<TexturePropertyValue*>(GetValue(index));
    Vector4f texelSize = kDefaultTexelSize;
    Vector4f decode = DefaultDecodeValues();
    if (texture == nullptr)
    {
        // A null texture clears the id but keeps the property, its declared dimension and its
        // default name; texel size and decode values fall back to their defaults.
        value->textureID = TextureID();
        value->dimension = kTexDimNone;
        value->auxiliary = 0;
    }
    else
    {
        const TextureID id = unscaledDataSize ? texture->GetUnscaledTextureID() : texture->GetTextureID();
        value->Set(id, texture->GetDimension(), texture->GetVRUsage(), name);
        const int width = unscaledDataSize ? texture->GetDataWidth() : texture->GetGPUWidth();
        const int height = unscaledDataSize ? texture->GetDataHeight() : texture->GetGPUHeight();
        // x and y hold the size of a texel, z and w the width and height in pixels.
        texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), static_cast<float>(width), static_cast<float>(height));
        decode = GetTextureDecodeValues(texture->GetUsageMode(), IsLinearColorSpace() && texture->GetStoredColorSpace() != 0);
    }
    // The companions normally exist, but an entry made by SetTextureId may have none yet. The
    // first SetCompanion can then move the texture, so index is corrected before the second; value
    // is no longer used by then.
    const int32_t vectors = GetKindCount(kShaderPropVector);
    SetCompanion(index, kCompanionTexelSize, texelSize);
    index += GetKindCount(kShaderPropVector) - vectors;
    SetCompanion(index, kCompanionHDR, decode);
}

void ShaderPropertySheet::WriteScaleOffset(int32_t textureIndex, Vector2f scale, Vector2f offset)
{
    scale = SnapScale(scale);
    offset = SnapOffset(offset);
    SetCompanion(textureIndex, kCompanionScaleOffset, Vector4f(scale.x, scale.y, offset.x, offset.y));
}

void ShaderPropertySheet::SetTexture(FastPropertyName name, const Texture* texture)
{
    AssignTexture(name.index, texture, false);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(FastPropertyName name, const Texture* texture, const Vector2f& scale, const Vector2f& offset)
{
    AssignTexture(name.index, texture, false);
    // Looks the texture up by name again, as AssignTexture may have moved it while adding vectors.
    SetTextureScaleOffset(name, scale, offset);
}

void ShaderPropertySheet::SetTextureWithScaleOffsetDataSize(FastPropertyName name, const Texture* texture, const Vector2f& scale, const Vector2f& offset)
{
    AssignTexture(name.index, texture, true);
    SetTextureScaleOffset(name, scale, offset);
}

void ShaderPropertySheet::SetTextureScaleOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    const int32_t index = FindOrAddTextureProperty(name.index);
    if (index >= 0)
        WriteScaleOffset(index, scale, offset);
}

// Components 0 and 1 are the scale, 2 and 3 the offset. The whole vector is read, changed and
// written back, so that snapping sees complete pairs.
void ShaderPropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
    {
        ErrorString(Format("Shader property '%s': scale and offset have no component %d", name.GetName(), component));
        return;
    }
    const int32_t index = FindOrAddTextureProperty(name.index);
    if (index < 0)
        return;
    Vector4f current = GetCompanion(index, kCompanionScaleOffset, kDefaultScaleOffset);
    current[component] = value;
    WriteScaleOffset(index, Vector2f(current.x, current.y), Vector2f(current.z, current.w));
}

// As AssignTexture, but from values gathered beforehand, which are stored without being computed
// again. A null info clears the texture.
void ShaderPropertySheet::SetTextureWithInfo(FastPropertyName name, const TexturePropertyInfo* info)
{
    if (info == nullptr)
    {
        AssignTexture(name.index, nullptr, false);
        return;
    }
    int32_t index = FindOrAddTextureProperty(name.index);
    if (index < 0)
        return;
    static_cast<TexturePropertyValue*>(GetValue(index))->Set(info->textureID, info->dimension, info->auxiliary, name);
    const int32_t vectors = GetKindCount(kShaderPropVector);
    SetCompanion(index, kCompanionTexelSize, info->texelSize);
    index += GetKindCount(kShaderPropVector) - vectors;
    SetCompanion(index, kCompanionHDR, info->hdrDecode);
}

// For a 2D texture known only by its id, so the caller supplies the sizes and the decode values
// are the defaults. An invalid id clears the property.
void ShaderPropertySheet::SetTextureId2D(FastPropertyName name, TextureID id, int width, int height, float texelWidth, float texelHeight)
{
    if (!id.IsValid())
    {
        AssignTexture(name.index, nullptr, false);
        return;
    }
    int32_t index = FindOrAddTextureProperty(name.index);
    if (index < 0)
        return;
    static_cast<TexturePropertyValue*>(GetValue(index))->Set(id, kTexDim2D, 0, name);
    const int32_t vectors = GetKindCount(kShaderPropVector);
    SetCompanion(index, kCompanionTexelSize, Vector4f(texelWidth, texelHeight, static_cast<float>(width), static_cast<float>(height)));
    index += GetKindCount(kShaderPropVector) - vectors;
    SetCompanion(index, kCompanionHDR, DefaultDecodeValues());
}

// Touches only the texture entry: companions are neither created nor refreshed. A later setter
// that needs one makes it through SetCompanion.
void ShaderPropertySheet::SetTextureId(FastPropertyName name, TextureID id, int32_t dimension, int32_t auxiliary)
{
    int32_t index = FindPropertyIndex(name, kShaderPropTexture);
    if (index < 0)
    {
        index = AddNewProperty(name.index, kShaderPropTexture, sizeof(TexturePropertyValue), 0, 0);
        if (index < 0)
            return;
        const TexturePropertyValue bare;
        std::memcpy(GetValue(index), &bare, sizeof(bare));
    }
    static_cast<TexturePropertyValue*>(GetValue(index))->Set(id, dimension, auxiliary, name);
}

// Stores the entry as given, links included. SetCompanion replaces a link that does not lead to a
// vector marked as a companion.
void ShaderPropertySheet::SetTextureValue(FastPropertyName name, const TexturePropertyValue& value)
{
    int32_t index = FindPropertyIndex(name, kShaderPropTexture);
    if (index < 0)
        index = AddNewProperty(name.index, kShaderPropTexture, sizeof(TexturePropertyValue), 0, 0);
    if (index >= 0)
        std::memcpy(GetValue(index), &value, sizeof(value));
}

// Copies a texture and the vectors it links to. A source without that texture is reported and this
// sheet stays as it was.
void ShaderPropertySheet::CopyTexturePropertyFrom(const ShaderPropertySheet& source, FastPropertyName name)
{
    const int32_t sourceIndex = source.FindPropertyIndex(name, kShaderPropTexture);
    if (sourceIndex < 0)
    {
        ErrorString(Format("Shader property '%s' cannot be copied: the source sheet has no such texture", name.GetName()));
        return;
    }
    const int32_t index = FindOrAddTextureProperty(name.index);
    if (index < 0)
        return;
    const TexturePropertyValue sourceValue = ReadValue<TexturePropertyValue>(source.GetValue(sourceIndex));
    TexturePropertyValue copy = sourceValue;
    // Links are positions in the source's vector run and mean nothing here. At -1 they make the
    // next SetCompanion find the vectors by name and link them again.
    copy.scaleOffsetIndex = copy.texelSizeIndex = copy.hdrIndex = -1;
    // Written before the loop, since copying the vectors may move this entry and leave index
    // wrong.
    std::memcpy(GetValue(index), &copy, sizeof(copy));
    for (int companion = 0; companion < 3; ++companion)
    {
        const int32_t link = (&sourceValue.scaleOffsetIndex)[companion];
        if (link >= 0 && link < source.GetKindCount(kShaderPropVector))
            CopyVectorPropertyFrom(source, source.GetKindBegin(kShaderPropVector) + link);
    }
}

void ShaderPropertySheet::CopyVectorPropertyFrom(const ShaderPropertySheet& source, int32_t sourceIndex)
{
    if (sourceIndex < source.GetKindBegin(kShaderPropVector) || sourceIndex >= source.GetKindEnd(kShaderPropVector))
        return;
    // The stored value is copied as it is: it is in the source's space
    // already, so it must not be converted a second time here.
    const int32_t index = FindOrAdd(source.m_Names[sourceIndex], kShaderPropVector, 0);
    if (index < 0)
        return;
    std::memcpy(GetValue(index), source.GetValue(sourceIndex), 16);
    // The gamma mark tells GetVector to convert back, and the companion mark lets SetCompanion
    // accept a link to this vector.
    m_Descriptors[index] |= source.m_Descriptors[sourceIndex] & (kGammaMark | kCompanionMark);
}

// Writes count elements and returns the property's index, or -1 if nothing could be set. An array
// keeps the size it was created with. Marks are not set and values are stored unconverted.
int32_t ShaderPropertySheet::SetArray(FastPropertyName name, ShaderPropertyKind type, const void* data, uint32_t elementSize, uint32_t count)
{
    if (count == 0)
        return -1;
    if (!IsArrayType(type))
    {
        ErrorString(Format("Shader property '%s': arrays hold floats, vectors or matrices only", name.GetName()));
        return -1;
    }
    int32_t index = FindPropertyIndex(name, type);
    uint32_t written = count;
    if (index >= 0)
    {
        const uint32_t previous = GetArraySize(index);
        if (count > previous)
        {
            WarningString(Format("Property (%s) exceeds previous array size (%zu vs %zu). Cap to previous size.", name.GetName(), size_t(count),
                                 size_t(previous)));
            // Growing would overrun the values stored behind this array. An array of 8 given 12
            // takes the first 8; given 3, it keeps its old elements 3 to 7.
            written = previous;
        }
    }
    else
    {
        if (count > kMaxArraySize)
        {
            WarningString(Format("Property (%s) exceeds maximum allowed array size (%zu). Cap to (%d).", name.GetName(), size_t(count),
                                 int(kMaxArraySize)));
            count = kMaxArraySize;
        }
        written = count;
        index = AddNewProperty(name.index, type, count * kTypeSizes[type], count, 0);
        if (index < 0)
            return -1;
    }
    const uint32_t size = kTypeSizes[type];
    // Source and stored elements may differ in size: the source advances by elementSize, and the
    // smaller size is copied. Elements of 12 bytes put into vectors leave the last 4 bytes zero.
    // Null data zeroes the written elements.
    const uint32_t copied = std::min(size, elementSize);
    uint8_t* out = static_cast<uint8_t*>(GetValue(index));
    for (uint32_t i = 0; i < written; ++i)
    {
        uint8_t* element = out + size_t(i) * size;
        std::memset(element, 0, size);
        if (data != nullptr)
            std::memcpy(element, static_cast<const uint8_t*>(data) + size_t(i) * elementSize, copied);
    }
    return index;
}

// Gives the caller room to fill in directly, zeroed if the array is new. An existing property is
// returned only if it already holds count elements, as it cannot grow. The pointer lasts until the
// next addition.
void* ShaderPropertySheet::AddArray(FastPropertyName name, ShaderPropertyKind type, uint32_t count)
{
    if (count == 0 || !IsArrayType(type))
        return nullptr;
    const int32_t existing = FindPropertyIndex(name, type);
    if (existing >= 0)
        return std::max(GetArraySize(existing), 1u) >= count ? GetValue(existing) : nullptr;
    bool capped = false;
    if (count > kMaxArraySize)
    {
        WarningString(Format("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", name.GetName(), int(count), int(kMaxArraySize)));
        count = kMaxArraySize;
        capped = true;
    }
    const int32_t index = AddNewProperty(name.index, type, count * kTypeSizes[type], count, 0);
    // Room for fewer elements than asked would be overrun by the caller.
    return index < 0 || capped ? nullptr : GetValue(index);
}

// Undoes the conversion made by SetFloat. The kind is not checked, so index must come from a
// lookup among floats; out of range gives 0.
float ShaderPropertySheet::GetFloat(int32_t index) const
{
    if (index < 0 || index >= GetPropertyCount())
        return 0.0f;
    const float value = ReadValue<float>(GetValue(index));
    return (m_Descriptors[index] & kGammaMark) != 0 && IsLinearColorSpace() ? LinearToGammaSpace(value) : value;
}

// The counterpart of SetVector, with w unconverted again. 16 bytes are read whatever the kind, so
// index must belong to a vector.
Vector4f ShaderPropertySheet::GetVector(int32_t index) const
{
    if (index < 0 || index >= GetPropertyCount())
        return Vector4f();
    const Vector4f value = ReadValue<Vector4f>(GetValue(index));
    if ((m_Descriptors[index] & kGammaMark) == 0 || !IsLinearColorSpace())
        return value;
    return Vector4f(LinearToGammaSpace(value.x), LinearToGammaSpace(value.y), LinearToGammaSpace(value.z), value.w);
}

// Single values have a count of 0 and so give null here, as does an index out of range. The data
// is returned as stored, without conversion to gamma space.
const void* ShaderPropertySheet::GetArray(int32_t index, uint32_t& count) const
{
    count = index >= 0 && index < GetPropertyCount() ? GetArraySize(index) : 0;
    return count == 0 ? nullptr : GetValue(index);
}

const float* ShaderPropertySheet::GetFloatArrayData(int32_t index) const
{
    uint32_t count = 0;
    const void* data = GetArray(index, count);
    // The null test comes first because it also proves that index is in range, which GetKindOf
    // relies on. The vector and matrix versions work alike.
    return data != nullptr && GetKindOf(index) == kShaderPropFloat ? static_cast<const float*>(data) : nullptr;
}

const Vector4f* ShaderPropertySheet::GetVectorArrayData(int32_t index) const
{
    uint32_t count = 0;
    const void* data = GetArray(index, count);
    return data != nullptr && GetKindOf(index) == kShaderPropVector ? static_cast<const Vector4f*>(data) : nullptr;
}

const Matrix4x4f* ShaderPropertySheet::GetMatrixArrayData(int32_t index) const
{
    uint32_t count = 0;
    const void* data = GetArray(index, count);
    return data != nullptr && GetKindOf(index) == kShaderPropMatrix ? static_cast<const Matrix4x4f*>(data) : nullptr;
}

// Chains the hashes by using each as the seed of the next: names, then descriptors, then values.
// Changing a value alone leaves m_LayoutHash equal, while a change of name, offset, count or mark
// alters what feeds both. The setters do not refresh the hashes.
void ShaderPropertySheet::ComputeHash()
{
    const size_t count = static_cast<size_t>(GetPropertyCount());
    if (count == 0)
    {
        m_Hash = 0;
        m_LayoutHash = 0;
        return;
    }
    const uint32_t names = MurmurHash2(m_Names.data(), count * sizeof(int32_t), kPropertySheetHashSeed);
    m_LayoutHash = MurmurHash2(m_Descriptors.data(), count * sizeof(uint32_t), names);
    m_Hash = MurmurHash2(m_Values.data(), m_Values.size(), m_LayoutHash);
}

// Must agree with what Flatten writes: two properties with 20 value bytes take 24 + 16 + 20 + 8 =
// 68 bytes when there are five kinds.
size_t ShaderPropertySheet::GetFlattenedSize() const
{
    return m_Values.size() + 8 * static_cast<size_t>(GetPropertyCount()) + kFlattenedHeaderBytes + kFlattenedTrailerBytes;
}

// Writes bounds, names, descriptors, values and the two hashes in that order, which
// AttachFlattened expects. destination must have room for GetFlattenedSize bytes. The hashes are
// written as they stand, so call ComputeHash first.
void ShaderPropertySheet::Flatten(void* destination) const
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t count = static_cast<size_t>(GetPropertyCount());
    std::memcpy(out, m_TypeBounds, kFlattenedHeaderBytes);
    out += kFlattenedHeaderBytes;
    // Empty arrays may have no storage, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (count != 0)
    {
        std::memcpy(out, m_Names.data(), count * 4);
        std::memcpy(out + count * 4, m_Descriptors.data(), count * 4);
    }
    out += count * 8;
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), m_Values.size());
    out += m_Values.size();
    std::memcpy(out, &m_Hash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

// Takes over a block laid out by Flatten after checking its structure. The old contents are
// dropped first, so a refused block leaves the sheet empty. The stored hashes are accepted without
// being computed again.
bool ShaderPropertySheet::AttachFlattened(void* block, size_t size)
{
    Clear(false);
    uint8_t* bytes = static_cast<uint8_t*>(block);
    int32_t bounds[kTypeCount + 1];
    // Names and descriptors are read in place as 32-bit words, hence the alignment to 4.
    bool valid = bytes != nullptr && reinterpret_cast<uintptr_t>(bytes) % 4 == 0 && size >= kFlattenedHeaderBytes + kFlattenedTrailerBytes;
    if (valid)
    {
        std::memcpy(bounds, bytes, sizeof(bounds));
        valid = bounds[0] == 0;
        for (int t = 0; valid && t < kTypeCount; ++t)
            valid = bounds[t + 1] >= bounds[t];
        // Dividing the space left, rather than multiplying the count, keeps a huge count from
        // overflowing. A block of 68 bytes has 36 left for entries and values, so at most 4
        // properties pass.
        valid = valid && static_cast<size_t>(bounds[kTypeCount]) <= (size - kFlattenedHeaderBytes - kFlattenedTrailerBytes) / 8;
    }
    const size_t count = valid ? static_cast<size_t>(bounds[kTypeCount]) : 0;
    // The size of the values is not stored; it is what remains. With 2 properties in 68 bytes that
    // is 36 - 16 = 20.
    const size_t valueBytes = valid ? size - kFlattenedHeaderBytes - kFlattenedTrailerBytes - count * 8 : 0;
    int32_t* names = reinterpret_cast<int32_t*>(bytes + kFlattenedHeaderBytes);
    uint32_t* descriptors = reinterpret_cast<uint32_t*>(bytes + kFlattenedHeaderBytes + count * 4);
    for (int t = 0; valid && t < kTypeCount; ++t)
    {
        for (int32_t i = bounds[t]; valid && i < bounds[t + 1]; ++i)
        {
            const uint32_t elements = ArraySizeOf(descriptors[i]);
            // A count is allowed only for array kinds, and the value must end inside the value
            // bytes. A count of 0 still occupies one element. The sum is done in size_t so that it
            // cannot wrap at 32 bits.
            valid = (elements == 0 || IsArrayType(static_cast<ShaderPropertyKind>(t))) &&
                    size_t(OffsetOf(descriptors[i])) + size_t(std::max(elements, 1u)) * kTypeSizes[t] <= valueBytes;
        }
    }
    if (!valid)
    {
        ErrorString("A flattened shader property sheet is inconsistent; it is ignored");
        return false;
    }
    std::copy(bounds, bounds + kTypeCount + 1, m_TypeBounds);
    m_Names.assign_external(names, count);
    m_Descriptors.assign_external(descriptors, count);
    uint8_t* values = bytes + kFlattenedHeaderBytes + count * 8;
    m_Values.assign_external(values, valueBytes);
    std::memcpy(&m_Hash, values + valueBytes, 4);
    std::memcpy(&m_LayoutHash, values + valueBytes + 4, 4);
    return true;
}

// Stores a value without entering its name in a run, so lookups do not find it. m_Pending keeps
// kind, name and offset, not a pointer, because m_Values may move as it grows. The value is copied
// unconverted; textures, buffers and null values are ignored.
void ShaderPropertySheet::AddPending(ShaderPropertyKind type, int32_t nameID, const void* value)
{
    if (!IsArrayType(type) || value == nullptr)
        return;
    uint32_t offset = 0;
    uint8_t* room = AppendValueBytes(kTypeSizes[type], offset);
    if (room == nullptr)
    {
        ErrorString(Format("Shader property '%s' does not fit: a property sheet holds at most %u bytes of values", FastPropertyName(nameID).GetName(),
                           kMaxValueBytes));
        return;
    }
    std::memcpy(room, value, kTypeSizes[type]);
    m_Pending.push_back({type, nameID, offset});
}
