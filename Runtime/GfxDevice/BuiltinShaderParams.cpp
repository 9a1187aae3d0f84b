/*
 * Translates built-in shader parameter names to slot indices and back, and holds helpers for
 * shader source text, uniform names and the layout of cached uniform values.
 * InitBuiltinShaderParamNames builds four sorted tables from the static lists here, and the Find
 * functions search them; before it runs, and after the cleanup, lookups by name fail and array
 * sizes read as 1. The way from index to name reads the static lists directly and needs no set-up.
 * The text and cache helpers at the end do not touch the registry.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GpuProgramParameters.h"

namespace
{
// A name's position is its index, and the alias and array lists below repeat these positions as
// bare numbers, so inserting or reordering a name means renumbering them. A list shorter than its
// count would end in null pointers, which the strcmp in Sort cannot take.
const char* const kPerDrawMatrixNames[kBuiltinPerDrawMatrixCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "norva_ObjectToWorld", "norva_WorldToObject",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0"};

const char* const kVectorNames[kBuiltinVectorCount] = {
    "norva_LightColor0", "norva_LightColor1", "norva_LightColor2", "norva_LightColor3",
    "norva_LightColor4", "norva_LightColor5", "norva_LightColor6", "norva_LightColor7",
    "norva_LightPosition0", "norva_LightPosition1", "norva_LightPosition2", "norva_LightPosition3",
    "norva_LightPosition4", "norva_LightPosition5", "norva_LightPosition6", "norva_LightPosition7",
    "norva_SpotDirection0", "norva_SpotDirection1", "norva_SpotDirection2", "norva_SpotDirection3",
    "norva_SpotDirection4", "norva_SpotDirection5", "norva_SpotDirection6", "norva_SpotDirection7",
    "norva_LightAtten0", "norva_LightAtten1", "norva_LightAtten2", "norva_LightAtten3",
    "norva_LightAtten4", "norva_LightAtten5", "norva_LightAtten6", "norva_LightAtten7",
    "norva_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "norva_WorldTransformParams", "_ProjectionParams", "_ScreenParams",
    "_ZBufferParams", "norva_OrthoParams", "_LightPositionRange", "norva_Ambient", "norva_LightmapFade",
    "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData",
    "norva_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar", "norva_ShadowSplitSpheres0",
    "norva_ShadowSplitSpheres1", "norva_ShadowSplitSpheres2", "norva_ShadowSplitSpheres3",
    "norva_ShadowSplitSqRadii", "norva_ShadowCascadeScales", "norva_ShadowFadeCenterAndType",
    "norva_LODFade", "norva_LightmapST", "norva_DynamicLightmapST", "norva_SHAr", "norva_SHAg",
    "norva_SHAb", "norva_SHBr", "norva_SHBg", "norva_SHBb", "norva_SHC", "_Time", "_SinTime",
    "_CosTime", "_PiTime", "norva_DeltaTime", "norva_4LightPosX0", "norva_4LightPosY0",
    "norva_4LightPosZ0", "norva_4LightAtten0", "norva_FogStart", "norva_FogEnd", "norva_FogDensity",
    "norva_FogColor", "norva_FogParams", "norva_NPOTScale", "norva_CameraWorldClipPlanes0",
    "norva_CameraWorldClipPlanes1", "norva_CameraWorldClipPlanes2", "norva_CameraWorldClipPlanes3",
    "norva_CameraWorldClipPlanes4", "norva_CameraWorldClipPlanes5", "norva_AmbientSky",
    "norva_AmbientEquator", "norva_AmbientGround", "norva_IndirectSpecColor", "norva_SpecCube0_HDR",
    "norva_SpecCube0_BoxMax", "norva_SpecCube0_BoxMin", "norva_SpecCube0_ProbePosition",
    "norva_SpecCube1_HDR", "norva_SpecCube1_BoxMax", "norva_SpecCube1_BoxMin",
    "norva_SpecCube1_ProbePosition", "norva_BillboardNormal", "norva_BillboardTangent",
    "norva_BillboardCameraParams", "norva_ProbeVolumeMin", "norva_ProbeVolumeSizeInv",
    "norva_ProbeVolumeParams", "norva_StereoEyeIndex"};

const char* const kMatrixNames[kBuiltinMatrixCount] = {
    "glstate_matrix_projection", "norva_MatrixV", "norva_MatrixInvV", "norva_MatrixVP",
    "norva_WorldToCamera", "norva_CameraToWorld", "norva_WorldToShadow0", "norva_WorldToShadow1",
    "norva_WorldToShadow2", "norva_WorldToShadow3", "norva_LightmapMatrix", "norva_Projector",
    "norva_ProjectorDistance", "norva_ProjectorClip", "norva_GUIClipTextureMatrix", "norva_WorldToLight",
    "norva_CameraProjection", "norva_CameraInvProjection", "norva_ProbeVolumeWorldToObject"};

// The two spellings are entries of their own, not aliases: "gray" gives 3 and "grey" gives 4.
const char* const kTextureNames[kBuiltinTextureCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube",
    "lightmap", "norva_Lightmap", "norva_LightmapInd", "norva_DynamicLightmap",
    "norva_DynamicDirectionality", "norva_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D",
    "norva_RandomRotation16", "norva_NHxRoughness", "norva_SpecCube0", "norva_SpecCube1",
    "norva_ProbeVolumeSH"};

// One extra name for a slot of the main lists. arraySize is read only where AddEntries is told to
// set sizes, so the 1 in the alias lists has no effect.
struct NamedIndex
{
    const char* name;
    int index;
    int arraySize;
};

const NamedIndex kPerDrawMatrixAliases[] = {{"_Object2World", 2, 1}, {"_World2Object", 3, 1}};

const NamedIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0, 1}, {"glstate_light1_diffuse", 1, 1},
    {"glstate_light2_diffuse", 2, 1}, {"glstate_light3_diffuse", 3, 1},
    {"glstate_light0_position", 8, 1}, {"glstate_light1_position", 9, 1},
    {"glstate_light2_position", 10, 1}, {"glstate_light3_position", 11, 1},
    {"glstate_light0_attenuation", 24, 1}, {"glstate_light1_attenuation", 25, 1},
    {"glstate_light2_attenuation", 26, 1}, {"glstate_light3_attenuation", 27, 1},
    {"glstate_light0_spotDirection", 16, 1}, {"glstate_light1_spotDirection", 17, 1},
    {"glstate_light2_spotDirection", 18, 1}, {"glstate_light3_spotDirection", 19, 1}};

// The name without a digit stands for the whole run and shares the index of its first element:
// "_ShadowOffsets" gives 45, as "_ShadowOffsets0" does, and its size 4 covers slots 45 to 48. The
// elements must therefore stay adjacent in kVectorNames.
const NamedIndex kVectorArrays[] = {
    {"norva_LightColor", 0, 8}, {"norva_LightPosition", 8, 8}, {"norva_SpotDirection", 16, 8},
    {"norva_LightAtten", 24, 8}, {"_ShadowOffsets", 45, 4}, {"norva_ShadowSplitSpheres", 53, 4},
    {"norva_CameraWorldClipPlanes", 85, 6}};

const NamedIndex kMatrixAliases[] = {
    {"_World2Shadow", 6, 1}, {"_World2Shadow0", 6, 1}, {"_World2Shadow1", 7, 1},
    {"_World2Shadow2", 8, 1}, {"_World2Shadow3", 9, 1}, {"norva_World2Shadow", 6, 1},
    {"norva_World2Shadow0", 6, 1}, {"norva_World2Shadow1", 7, 1}, {"norva_World2Shadow2", 8, 1},
    {"norva_World2Shadow3", 9, 1}, {"_WorldToCamera", 4, 1}, {"_CameraToWorld", 5, 1},
    {"_GUIClipTextureMatrix", 14, 1}, {"_LightMatrix0", 15, 1}, {"_Projector", 11, 1},
    {"_ProjectorDistance", 12, 1}, {"_ProjectorClip", 13, 1}};

const NamedIndex kMatrixArrays[] = {{"norva_WorldToShadow", 6, 4}};

struct NameEntry
{
    const char* name;
    int index;
};

// A table is filled with AddNames, then AddEntries, then sorted once before the first Find.
// arraySizes is indexed by slot and not by entry position, so sorting the entries leaves it valid.
struct NameTable
{
    dynamic_array<NameEntry> entries{kMemDynamicArray};
    dynamic_array<uint16_t> arraySizes{kMemDynamicArray};

    void AddNames(const char* const* names, int count, bool withSizes)
    {
        for (int i = 0; i < count; ++i)
            entries.push_back(NameEntry{names[i], i});
        if (withSizes)
            arraySizes.resize_filled(count, 1);
    }
    // With setsSize the slot's size is overwritten, so AddNames must already have made room for it
    // with withSizes; the perDraw and textures tables have no sizes at all.
    void AddEntries(const NamedIndex* list, size_t count, bool setsSize)
    {
        for (size_t i = 0; i < count; ++i)
        {
            entries.push_back(NameEntry{list[i].name, list[i].index});
            if (setsSize)
                arraySizes[list[i].index] = static_cast<uint16_t>(list[i].arraySize);
        }
    }
    // Find's binary search relies on this same byte-wise, case-sensitive order. Should one name be
    // entered with two indices, which of them is found would be left to the sort.
    void Sort()
    {
        std::sort(entries.begin(), entries.end(),
                  [](const NameEntry& a, const NameEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    }
    bool Find(const char* name, int* index) const
    {
        if (name == nullptr)
            return false;
        const NameEntry* first = entries.begin();
        const NameEntry* last = entries.end();
        const NameEntry* it = std::lower_bound(first, last, name,
            [](const NameEntry& e, const char* n) { return std::strcmp(e.name, n) < 0; });
        // lower_bound gives the first name not less than the one sought, which may be a different
        // name or the end. On a miss *index keeps its old value.
        if (it == last || std::strcmp(it->name, name) != 0)
            return false;
        if (index != nullptr)
            *index = it->index;
        return true;
    }
};

struct BuiltinParamRegistry
{
    NameTable perDraw, vectors, matrices, textures;
};

BuiltinParamRegistry* gRegistry = nullptr;

template<size_t N>
constexpr size_t CountOf(const NamedIndex (&)[N]) { return N; }

const char* NameAt(const char* const* names, int count, int index)
{
    // As unsigned, a negative index becomes a huge one (-1 turns into 4294967295), so a single
    // comparison rejects both ends.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(count))
        return "<noninit>";
    return names[index];
}
} // namespace

// A second call does nothing while the registry exists. The pointer is set last, after the four
// tables are sorted.
void InitBuiltinShaderParamNames()
{
    if (gRegistry != nullptr)
        return;
    BuiltinParamRegistry* r = new BuiltinParamRegistry();
    r->perDraw.AddNames(kPerDrawMatrixNames, kBuiltinPerDrawMatrixCount, false);
    r->perDraw.AddEntries(kPerDrawMatrixAliases, CountOf(kPerDrawMatrixAliases), false);
    r->perDraw.Sort();
    r->vectors.AddNames(kVectorNames, kBuiltinVectorCount, true);
    r->vectors.AddEntries(kVectorAliases, CountOf(kVectorAliases), false);
    r->vectors.AddEntries(kVectorArrays, CountOf(kVectorArrays), true);
    r->vectors.Sort();
    r->matrices.AddNames(kMatrixNames, kBuiltinMatrixCount, true);
    r->matrices.AddEntries(kMatrixAliases, CountOf(kMatrixAliases), false);
    r->matrices.AddEntries(kMatrixArrays, CountOf(kMatrixArrays), true);
    r->matrices.Sort();
    r->textures.AddNames(kTextureNames, kBuiltinTextureCount, false);
    r->textures.Sort();
    gRegistry = r;
}

void CleanupBuiltinShaderParamNames()
{
    delete gRegistry;
    gRegistry = nullptr;
}

bool FindBuiltinVectorParam(const char* name, int* index) { return gRegistry && gRegistry->vectors.Find(name, index); }
bool FindBuiltinMatrixParam(const char* name, int* index) { return gRegistry && gRegistry->matrices.Find(name, index); }
bool FindBuiltinTextureParam(const char* name, int* index) { return gRegistry && gRegistry->textures.Find(name, index); }
bool FindBuiltinPerDrawMatrixParam(const char* name, int* index) { return gRegistry && gRegistry->perDraw.Find(name, index); }

// Fills the slot that the name resolves to, and leaves the bindings alone when the name is
// unknown. Aliases share a slot: "_Object2World" and "norva_ObjectToWorld" both write params[2],
// so the later call replaces the earlier one.
bool TryBindBuiltinPerDrawMatrix(BuiltinMatrixBindings& bindings, const char* name, int paramIndex,
                                 int rows, int cols, int cbKey, uint8_t flags)
{
    int index = -1;
    if (!FindBuiltinPerDrawMatrixParam(name, &index))
        return false;
    BuiltinMatrixParam& p = bindings.params[index];
    p.paramIndex = paramIndex;
    p.rows = static_cast<uint16_t>(rows);
    p.cols = static_cast<uint16_t>(cols);
    p.cbKey = cbKey;
    p.flags = flags;
    return true;
}

// A slot reached through an alias is reported under its main name: "_World2Shadow" resolves to 6,
// and GetBuiltinMatrixName(6) gives "norva_WorldToShadow0".
const char* GetBuiltinPerDrawMatrixName(int index) { return NameAt(kPerDrawMatrixNames, kBuiltinPerDrawMatrixCount, index); }
const char* GetBuiltinVectorName(int index) { return NameAt(kVectorNames, kBuiltinVectorCount, index); }
const char* GetBuiltinMatrixName(int index) { return NameAt(kMatrixNames, kBuiltinMatrixCount, index); }
const char* GetBuiltinTextureName(int index) { return NameAt(kTextureNames, kBuiltinTextureCount, index); }

// The size is kept on the first slot of an array only: 45 gives 4, while 46 gives 1 although it
// lies inside the same array. An index out of range also gives 1.
int GetBuiltinVectorArraySize(int index)
{
    if (gRegistry == nullptr || static_cast<unsigned>(index) >= gRegistry->vectors.arraySizes.size())
        return 1;
    return gRegistry->vectors.arraySizes[index];
}

int GetBuiltinMatrixArraySize(int index)
{
    if (gRegistry == nullptr || static_cast<unsigned>(index) >= gRegistry->matrices.arraySizes.size())
        return 1;
    return gRegistry->matrices.arraySizes[index];
}

// Returns the joined bodies of the "#ifdef keyword" blocks and puts the other text into remainder.
// With keyword K, "A\n#ifdef K\nB\n#endif\nC" gives "\nB\n" and leaves "A\nC": the one character
// after #endif goes with the block. An #else is not interpreted and stays in the body. The
// remainder must not be the source string itself, as it is cleared before the source is read.
std::string ExtractIfdefBlocks(const char* keyword, const std::string& source, std::string* remainder)
{
    const std::string open = std::string("#ifdef ") + keyword;
    static const char kEndif[] = "#endif";
    const size_t kEndifLength = 6;
    std::string result;
    if (remainder != nullptr)
        remainder->clear();

    size_t blockEnd = 0;     // one past the '#' of the last matching #endif
    bool anyBlock = false;
    size_t search = 0;
    for (;;)
    {
        const size_t marker = source.find(open, search);
        if (marker == std::string::npos)
            break;
        const size_t bodyStart = marker + open.size();
        if (bodyStart >= source.size())
            break;
        const unsigned char next = static_cast<unsigned char>(source[bodyStart]);
        // The keyword must end here, at a space or one of the codes 9 to 13 (tab to carriage
        // return); otherwise looking for FOO would also match "#ifdef FOOBAR".
        if (!(next == ' ' || (next >= 9 && next <= 13)))
        {
            search = marker + 1;
            continue;
        }
        int depth = 1;
        size_t scan = bodyStart;
        size_t endif = std::string::npos;
        while (depth > 0)
        {
            const size_t e = source.find(kEndif, scan);
            if (e == std::string::npos)
                break;
            // "#if" also matches the start of #ifdef and #ifndef, so either one opens a level that
            // needs its own #endif. Whichever marker comes first is counted, and the scan goes on
            // just past its '#'.
            const size_t i = source.find("#if", scan);
            if (i != std::string::npos && i < e)
            {
                ++depth;
                scan = i + 1;
            }
            else
            {
                --depth;
                if (depth == 0)
                    endif = e;
                scan = e + 1;
            }
        }
        // A block that is never closed ends the search and is not extracted; its text, marker
        // included, stays in the remainder.
        if (endif == std::string::npos)
            break;
        result.append(source, bodyStart, endif - bodyStart);
        if (remainder != nullptr)
        {
            // Continues one character past the previous #endif. When the next block follows that
            // #endif directly, this would lie one beyond marker, and the unsigned length marker -
            // from would wrap; the min makes it zero instead.
            const size_t from = anyBlock ? std::min(blockEnd - 1 + kEndifLength + 1, marker) : 0;
            remainder->append(source, from, marker - from);
        }
        anyBlock = true;
        blockEnd = endif + 1;
        // The search resumes behind the whole block, so a nested block with the same keyword stays
        // inside the outer body and is not extracted twice.
        search = blockEnd;
    }

    if (remainder != nullptr)
    {
        // An extracted body holds at least the whitespace after the keyword, so an empty result
        // means that no block was found.
        if (result.empty())
            *remainder = source;
        else if (anyBlock && blockEnd + 6 < source.size())
            remainder->append(source, blockEnd + 6, std::string::npos);
    }
    return result;
}

// True for a name ending in "[0]" or an array size above 1. At least one character must precede
// the suffix, so "a[0]" passes and "[0]" alone does not. length must be the name's real length,
// since the comparison starts three characters before it.
bool IsArrayUniformName(const char* name, int length, int arraySize, bool* endsWithIndexZero)
{
    const bool zero = length >= 4 && name != nullptr && std::strncmp(name + length - 3, "[0]", 3) == 0;
    if (endsWithIndexZero != nullptr)
        *endsWithIndexZero = zero;
    return zero || arraySize > 1;
}

std::string ToUpperASCII(const std::string& text)
{
    std::string out(text);
    // Only a to z are changed, whatever the locale; other bytes, such as those of UTF-8 sequences,
    // pass through as they are.
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

namespace
{
// Offsets count floats, and total runs on from call to call. From 0, a 4x4 matrix followed by a
// 1x4 array of 3 gets offsets 0 and 16 and leaves total at 28. An array size of 0 still takes room
// for one element.
void AppendValueOffsets(UniformValueCache& cache, const dynamic_array<GpuProgramParameters::ValueParameter>& list, uint32_t& total)
{
    for (const GpuProgramParameters::ValueParameter& p : list)
    {
        cache.offsets.push_back(total);
        total += static_cast<uint32_t>(p.m_RowCount) * p.m_ColCount * static_cast<uint32_t>(std::max(p.m_ArraySize, 1));
    }
}
} // namespace

// The offsets follow one fixed order, the loose value parameters first and then those of the
// constant buffers in turn; whoever looks up an offset by position must count in the same order.
void BuildUniformValueCache(UniformValueCache& cache, const GpuProgramParameters& params)
{
    cache.offsets.clear();
    uint32_t total = 0;
    AppendValueOffsets(cache, params.GetValueParams(), total);
    for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
        AppendValueOffsets(cache, cb.m_ValueParams, total);
    // These bits are a quiet NaN, which compares unequal to every float including itself, so an
    // equality test against a slot not yet written cannot succeed.
    float nan;
    const uint32_t bits = 0x7FC00000u;
    std::memcpy(&nan, &bits, sizeof(nan));
    cache.values.resize_filled(total, nan);
}
