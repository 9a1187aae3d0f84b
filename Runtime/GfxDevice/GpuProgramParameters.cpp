/*
 * Collects what a GPU program reads from the engine and turns it into a flat byte buffer for one
 * draw. Loaders call the Add methods, then MakeReady, which sorts the value lists and sizes the
 * buffer; from then on a record names its parameter by list position, so the order must not change
 * while such buffers are in use. PrepareValues resolves each name against a local sheet, a global
 * sheet and the device's built-in tables, and can note which bytes came from shared sources so
 * that they can be patched later. PrepareValuesFromSheet writes just what one sheet holds, and
 * ApplyTextureRecords reads the texture section back and binds it.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

void UsedPropertyNames::Add(int32_t nameID)
{
    // -1 is let through on its own because as an unsigned number it is 0xFFFFFFFF and would fail
    // the range test. Other negative ids and built-in ids are dropped silently.
    if (nameID != -1 && static_cast<uint32_t>(nameID) >= kBuiltinVectorBit)
        return;
    // Inserting at the lower bound keeps the vector sorted and free of duplicates, which the
    // binary search in Contains depends on.
    auto it = std::lower_bound(m_IDs.begin(), m_IDs.end(), nameID);
    if (it == m_IDs.end() || *it != nameID)
        m_IDs.insert(it, nameID);
}

bool UsedPropertyNames::Contains(int32_t nameID) const
{
    return std::binary_search(m_IDs.begin(), m_IDs.end(), nameID);
}

GpuProgramParameters::GpuProgramParameters()
    : m_FloatCount(0), m_VectorCount(0), m_MatrixCount(0), m_ReserveSize(0),
      m_ValueParams(kMemDynamicArray), m_BufferParams(kMemDynamicArray), m_ImageBindings(kMemDynamicArray)
{
}

// Maps a constant buffer position to its value list, with a negative index meaning the global
// list. The pointer reaches into m_ConstantBuffers, so it must not be kept across
// AddConstantBuffer, which may move the elements.
GpuProgramParameters::ValueParameterArray* GpuProgramParameters::ValueListFor(int cbIndex)
{
    if (cbIndex < 0)
        return &m_ValueParams;
    if (static_cast<size_t>(cbIndex) >= m_ConstantBuffers.size())
        return nullptr;
    return &m_ConstantBuffers[cbIndex].m_ValueParams;
}

namespace
{
// Callers that don't track names pass null.
void Use(UsedPropertyNames* names, int32_t id)
{
    if (names != nullptr)
        names->Add(id);
}
} // namespace

namespace
{
// Counts and sizes are written into 16-bit fields of the value buffer.
constexpr int kMaxParamSize = 0xFFFF;

// Rejects what a 16-bit field can't hold: 65,536 shifted left by 16 would lose its only set bit
// and read as a count of 0. The caller drops the parameter when this returns false.
bool CheckParamSize(const char* what, const char* name, int value)
{
    if (value >= 0 && value <= kMaxParamSize)
        return true;
    ErrorString(Format("GpuProgramParameters: %s '%s' of %d is outside 0 to %d; it is left out", what, name ? name : "", value, kMaxParamSize));
    return false;
}
} // namespace

// The constant buffer named by cbIndex must have been added already. An array size of 0 is
// accepted and later written as one element. The row count is fixed at 1 and the flags at 0, which
// makes ElementSize choose 4 bytes for one column and 16 otherwise.
void GpuProgramParameters::AddVectorParam(const char* name, int index, int arraySize, int type, int dimension, int cbIndex, UsedPropertyNames* names)
{
    if (!CheckParamSize("vector array", name, arraySize))
        return;
    ValueParameterArray* list = ValueListFor(cbIndex);
    if (list == nullptr)
    {
        ErrorString(Format("GpuProgramParameters: vector '%s' names constant buffer %d, which does not exist", name ? name : "", cbIndex));
        return;
    }
    const int32_t id = GetShaderPropertyID(name);
    list->push_back(ValueParameter{id, index, arraySize, type, 1, static_cast<uint8_t>(dimension), 0});
    Use(names, id);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int index, int arraySize, int type, int rows, int cols, int cbIndex, uint8_t flags, UsedPropertyNames* names)
{
    if (!CheckParamSize("matrix array", name, arraySize))
        return;
    ValueParameterArray* list = ValueListFor(cbIndex);
    if (list == nullptr)
    {
        ErrorString(Format("GpuProgramParameters: matrix '%s' names constant buffer %d, which does not exist", name ? name : "", cbIndex));
        return;
    }
    // The key tells the built-in matrix binding which constant buffer the matrix lies in: the name
    // id combined with the rounded size shifted up by 16, so name 5 with size 64 gives 0x00400005.
    // It stays 0 for the global list.
    int cbKey = 0;
    if (cbIndex >= 0)
    {
        // Indexing needs no further check, as ValueListFor has returned null for a position past
        // the end.
        const ConstantBuffer& cb = m_ConstantBuffers[cbIndex];
        cbKey = static_cast<int>(static_cast<uint32_t>(cb.m_Name) | (static_cast<uint32_t>(cb.m_Size) << 16));
    }
    // A matrix taken as a built-in per-draw matrix lives in m_BuiltinMatrices alone. It gets no
    // entry in the value list and no used name, so PrepareValues writes nothing for it.
    if (TryBindBuiltinPerDrawMatrix(m_BuiltinMatrices, name, index, rows, cols, cbKey, flags))
        return;
    const int32_t id = GetShaderPropertyID(name);
    list->push_back(ValueParameter{id, index, arraySize, type, static_cast<uint8_t>(rows), static_cast<uint8_t>(cols), flags});
    Use(names, id);
}

void GpuProgramParameters::AddTextureParam(const char* name, int index, int samplerIndex, int dim, UsedPropertyNames* names)
{
    const int32_t id = GetShaderPropertyID(name);
    m_TextureParams.push_back(TextureParameter{id, index, samplerIndex, dim});
    Use(names, id);
}

// UAVs have no section in the value buffer; the list is for callers of GetUAVParams.
void GpuProgramParameters::AddUAVParam(const char* name, int index, int originalIndex, UsedPropertyNames* names)
{
    const int32_t id = GetShaderPropertyID(name);
    m_UAVParams.push_back(UAVParameter{id, index, originalIndex});
    Use(names, id);
}

void GpuProgramParameters::AddBufferParam(const char* name, int index, UsedPropertyNames* names, int valueA, int valueB)
{
    AddBufferParamID(GetShaderPropertyID(name), index, names, valueA, valueB);
}

// An entry with name -1 still takes a position, which keeps the positions of later buffers in step
// with the list. PrepareValues writes the value 0 for it.
void GpuProgramParameters::AddBufferParamID(int32_t nameID, int index, UsedPropertyNames* names, int valueA, int valueB)
{
    m_BufferParams.push_back(BufferParameter{nameID, index, valueA, valueB});
    // UsedPropertyNames::Add would accept -1, so the nameless case has to be kept out here.
    if (nameID != -1)
        Use(names, nameID);
}

// The returned position is the cbIndex that AddVectorParam and AddMatrixParam expect. Sections are
// written in the order of these calls.
int GpuProgramParameters::AddConstantBuffer(const char* name, int size, int bindIndex, int kind)
{
    if (!CheckParamSize("constant buffer size", name, size))
        return -1;
    ConstantBuffer cb;
    cb.m_Name = GetShaderPropertyID(name);
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16: 20 becomes 32, while
    // 32 stays 32.
    cb.m_Size = (std::max(size, 0) + 15) & ~15;
    cb.m_BindIndex = bindIndex;
    cb.m_Kind = kind;
    m_ConstantBuffers.push_back(std::move(cb));
    return static_cast<int>(m_ConstantBuffers.size()) - 1;
}

// Kind 1 makes PrepareValues leave the buffer's section empty. The first name has to match in
// full, the second is a 15-character prefix, so any name that begins with it qualifies.
int GpuProgramParameters::ConstantBufferKindForName(const char* name)
{
    if (name == nullptr)
        return 0;
    if (std::strcmp(name, "NorvaDrawCallInfo") == 0 || std::strncmp(name, "NorvaInstancing", 15) == 0)
        return 1;
    return 0;
}

namespace
{
// Orders a list by rows, then columns, then plain values before matrices, so that floats, vectors
// and matrices form three runs whose lengths are the counts. Lists with column counts 4, 1, 1 and
// a 4x4 matrix give 2 floats, 1 vector and 1 matrix. The stable sort keeps the order of adding
// among equals.
void SortAndCount(dynamic_array<GpuProgramParameters::ValueParameter>& list, uint32_t& floats, uint32_t& vectors, uint32_t& matrices)
{
    std::stable_sort(list.begin(), list.end(),
        [](const GpuProgramParameters::ValueParameter& a, const GpuProgramParameters::ValueParameter& b) {
            if (a.m_RowCount != b.m_RowCount)
                return a.m_RowCount < b.m_RowCount;
            if (a.m_ColCount != b.m_ColCount)
                return a.m_ColCount < b.m_ColCount;
            return !a.IsMatrix() && b.IsMatrix();
        });
    size_t i = 0;
    const size_t n = list.size();
    while (i < n && list[i].m_ColCount == 1 && !list[i].IsMatrix())
        ++i;
    floats = static_cast<uint32_t>(i);
    while (i < n && !list[i].IsMatrix())
        ++i;
    vectors = static_cast<uint32_t>(i) - floats;
    matrices = static_cast<uint32_t>(n - i);
}

// Bytes a section of this list takes at most: the element size follows the
// same rule the writer uses, so odd parameters can never overrun the reserve.
uint64_t SectionSize(const dynamic_array<GpuProgramParameters::ValueParameter>& list)
{
    // The first 4 bytes are the section's end marker, and each parameter adds a 4-byte header. A
    // single vector array of 3 takes 4 + 4 + 48 = 56 bytes. The sum is 64-bit because 65,535
    // matrices alone come to about 4 MB and lists can be long.
    uint64_t size = 4;
    for (const GpuProgramParameters::ValueParameter& p : list)
        size += 4 + uint64_t(p.ElementSize()) * uint64_t(std::max(p.m_ArraySize, 1));
    return size;
}
} // namespace

// Call this after the last Add call and before any value buffer is built, since sorting changes
// the positions that records refer to.
void GpuProgramParameters::MakeReady()
{
    SortAndCount(m_ValueParams, m_FloatCount, m_VectorCount, m_MatrixCount);
    uint64_t reserve = SectionSize(m_ValueParams);
    for (ConstantBuffer& cb : m_ConstantBuffers)
    {
        SortAndCount(cb.m_ValueParams, cb.m_FloatCount, cb.m_VectorCount, cb.m_MatrixCount);
        reserve += SectionSize(cb.m_ValueParams);
    }
    // Textures count 12 bytes each and buffers 20, more than the two words a buffer pair takes.
    // The last 8 bytes cover the texture count and the final end marker.
    reserve += 12 * uint64_t(m_TextureParams.size()) + 20 * uint64_t(m_BufferParams.size()) + 8;
    // The size is only a hint for reserve, as ValueWriter grows the array with each write, so
    // clamping it to 32 bits doesn't limit what can be written.
    m_ReserveSize = static_cast<uint32_t>(std::min<uint64_t>(reserve, 0xFFFFFFFFu));
}

namespace
{
// Appends to the caller's array and speaks in offsets from its start, because growth can move the
// storage and would leave pointers dangling. Bytes already in the array stay in front and count in
// Position.
class ValueWriter
{
public:
    explicit ValueWriter(dynamic_array<uint8_t>& out) : m_Out(out) {}
    size_t Position() const { return m_Out.size(); }
    void Word(uint32_t w) { Bytes(&w, 4); }
    void Bytes(const void* data, size_t size)
    {
        const size_t at = m_Out.size();
        // New bytes start as zeros, which is how a null data pointer in Zeros produces its output.
        // If the array can't grow, nothing is appended.
        if (!m_Out.resize_filled(at + size, 0))
            return;
        if (data != nullptr)
            std::memcpy(m_Out.data() + at, data, size);
    }
    void Zeros(size_t size) { Bytes(nullptr, size); }
    // Overwrites in place, so the four bytes at this offset must have been written before.
    void PatchWord(size_t at, uint32_t w) { std::memcpy(m_Out.data() + at, &w, 4); }
private:
    dynamic_array<uint8_t>& m_Out;
};

// Has to agree with ElementSize: one column is a float of 4 bytes, other plain values are vectors
// of 16, and the matrix flag wins over the column count.
ShaderPropertyKind KindOf(const GpuProgramParameters::ValueParameter& p)
{
    if (p.IsMatrix())
        return kShaderPropMatrix;
    return p.m_ColCount == 1 ? kShaderPropFloat : kShaderPropVector;
}

int PatchListOf(ShaderPropertyKind kind)
{
    switch (kind)
    {
        case kShaderPropFloat: return GpuProgramPatchRecorder::kFloat;
        case kShaderPropVector: return GpuProgramPatchRecorder::kVector;
        case kShaderPropMatrix: return GpuProgramPatchRecorder::kMatrix;
        case kShaderPropTexture: return GpuProgramPatchRecorder::kTexture;
        default: return GpuProgramPatchRecorder::kBuffer;
    }
}

// Tells where a value came from, which decides both whether hit may be read and whether a patch
// entry is recorded. For kSourceNoName and kSourceDefault, hit carries nothing to use.
enum ValueSource { kSourceLocal = 0, kSourceGlobal = 1, kSourceBuiltin = 2, kSourceNoName = 3, kSourceDefault = 4 };

// Built-in values of the main device, or nothing before it exists.
bool FindBuiltinValue(int32_t nameID, ShaderPropertyKind kind, ShaderPropertyHit& hit)
{
    if (!IsGfxDeviceCreated())
        return false;
    const GfxDevice& device = GetGfxDevice();
    // A built-in id holds its table in the bits under kBuiltinTextureBits and its table index in
    // the rest.
    const uint32_t bits = static_cast<uint32_t>(nameID) & kBuiltinTextureBits;
    const int index = static_cast<int>(static_cast<uint32_t>(nameID) & ~kBuiltinTextureBits);
    if (bits == kBuiltinVectorBit && index < kBuiltinVectorCount)
    {
        // A float may be read from a vector slot, but a matrix or texture request for a vector id
        // fails, and Lookup then reports the default source.
        if (kind == kShaderPropFloat || kind == kShaderPropVector)
        {
            hit.value = &device.GetBuiltinVectors()[index];
            // The count is cut at the end of the table, so a copy loop that trusts hit.count can't
            // run past it.
            hit.count = std::min(GetBuiltinVectorArraySize(index), kBuiltinVectorCount - index);
            hit.index = index;
            return true;
        }
    }
    else if (bits == kBuiltinMatrixBit && index < kBuiltinMatrixCount)
    {
        if (kind == kShaderPropMatrix)
        {
            hit.value = &device.GetBuiltinMatrices()[index];
            hit.count = std::min(GetBuiltinMatrixArraySize(index), kBuiltinMatrixCount - index);
            hit.index = index;
            return true;
        }
    }
    else if (bits == kBuiltinTextureBits && index < kBuiltinTextureCount)
    {
        if (kind == kShaderPropTexture)
        {
            hit.value = &device.GetBuiltinTextures()[index];
            hit.count = 1;
            hit.index = index;
            return true;
        }
    }
    return false;
}

// A sheet's texture property counts once it holds a texture of the wanted
// dimension; until then it stands for the built-in texture its shader names
// as its default ("white" for a sprite's main texture), when there is one.
bool FindTextureIn(const ShaderPropertyHooks& hooks, const ShaderPropertySheet* sheet, int32_t nameID, int32_t texDim, ShaderPropertyHit& hit,
                   bool& builtin)
{
    // The search goes in with kTexDimAny and the dimension is checked afterwards, since a property
    // whose texture is missing or of the wrong dimension must still be found to yield its default
    // name. The caller's hit and builtin are written only on success.
    ShaderPropertyHit found;
    if (sheet == nullptr || !hooks.find(sheet, kShaderPropTexture, nameID, kTexDimAny, found) || found.value == nullptr)
        return false;
    const ShaderTextureValue& value = *static_cast<const ShaderTextureValue*>(found.value);
    if (value.textureID.IsValid() && (texDim == kTexDimAny || value.dimension == texDim))
    {
        hit = found;
        builtin = false;
        return true;
    }
    ShaderPropertyHit fallback;
    if ((static_cast<uint32_t>(value.defaultName) & kBuiltinTextureBits) != kBuiltinTextureBits ||
        !FindBuiltinValue(value.defaultName, kShaderPropTexture, fallback))
        return false;
    const ShaderTextureValue& named = *static_cast<const ShaderTextureValue*>(fallback.value);
    if (!named.textureID.IsValid() || (texDim != kTexDimAny && named.dimension != texDim))
        return false;
    hit = fallback;
    builtin = true;
    return true;
}

ValueSource Lookup(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t nameID,
                   ShaderPropertyKind kind, int32_t texDim, ShaderPropertyHit& hit)
{
    // This test must come first: -1 cast to unsigned would otherwise count as a built-in id.
    // Built-in ids go straight to the device tables and never consult a sheet.
    if (nameID == -1)
        return kSourceNoName;
    if (static_cast<uint32_t>(nameID) >= kBuiltinVectorBit)
        return FindBuiltinValue(nameID, kind, hit) ? kSourceBuiltin : kSourceDefault;
    const ShaderPropertyHooks& hooks = GetShaderPropertyHooks();
    if (hooks.find != nullptr && kind == kShaderPropTexture)
    {
        bool builtin = false;
        // The local sheet wins even when it only supplies its built-in default, so a real texture
        // in the global sheet is then not looked at. Such a default is reported as built-in,
        // because hit.index then refers to the device's texture table.
        if (FindTextureIn(hooks, local, nameID, texDim, hit, builtin))
            return builtin ? kSourceBuiltin : kSourceLocal;
        if (FindTextureIn(hooks, global, nameID, texDim, hit, builtin))
            return builtin ? kSourceBuiltin : kSourceGlobal;
        return kSourceDefault;
    }
    if (hooks.find != nullptr)
    {
        if (local != nullptr && hooks.find(local, kind, nameID, texDim, hit))
            return kSourceLocal;
        if (global != nullptr && hooks.find(global, kind, nameID, texDim, hit))
            return kSourceGlobal;
    }
    return kSourceDefault;
}

// Writes a record for every parameter at its full declared length, found or not, so the section's
// size depends on the list alone and patch destinations stay valid for it.
void WriteValueSection(const dynamic_array<GpuProgramParameters::ValueParameter>& list,
                       const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                       ValueWriter& w, uintptr_t baseOffset, GpuProgramPatchRecorder* patches)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const GpuProgramParameters::ValueParameter& p = list[i];
        const uint32_t declared = static_cast<uint32_t>(std::max(p.m_ArraySize, 1));
        const uint32_t elementSize = p.ElementSize();
        const ShaderPropertyKind kind = KindOf(p);
        ShaderPropertyHit hit;
        const ValueSource source = Lookup(local, global, p.m_Name, kind, kTexDimAny, hit);
        // The header holds the element count above the list position: 3 elements at position 2
        // give 0x00030002.
        w.Word((declared << 16) | (static_cast<uint32_t>(i) & 0xFFFF));
        const size_t valuesAt = w.Position();
        uint32_t copied = 0;
        if ((source == kSourceLocal || source == kSourceGlobal || source == kSourceBuiltin) && hit.value != nullptr)
        {
            // A sheet may hold fewer elements than the shader declares, or more; the smaller
            // number is copied. With 4 vectors declared and 2 held, 2 are copied and the Zeros
            // call below adds 32 bytes.
            copied = std::min(declared, static_cast<uint32_t>(std::max(hit.count, 0)));
            // Sheets store a float as 4 bytes, a vector as 16, a matrix as 64;
            // a float read from a vector takes its first component.
            const uint32_t sourceStride = kind == kShaderPropMatrix ? 64 : (kind == kShaderPropVector || source == kSourceBuiltin ? 16 : 4);
            const uint8_t* src = static_cast<const uint8_t*>(hit.value);
            // Source and destination steps can differ: a float array of 2 read from built-in
            // vectors takes bytes 0 to 3 and 16 to 19 and packs them into 8.
            for (uint32_t e = 0; e < copied; ++e)
                w.Bytes(src + size_t(e) * sourceStride, std::min(elementSize, sourceStride));
        }
        w.Zeros(size_t(declared - copied) * elementSize);
        // Local values are final once recorded, and nameless ones can't be looked up again, so
        // neither gets an entry. Default values do, with sourceIndex -1, leaving the name as the
        // way to find a value that appears later.
        if (patches != nullptr && source != kSourceLocal && source != kSourceNoName)
        {
            const int list = PatchListOf(kind);
            GpuProgramPatchEntry e;
            e.sourceIndex = source == kSourceDefault ? -1 : hit.index;
            e.nameID = p.m_Name;
            // Points past the header at the first element; baseOffset shifts the offset in this
            // array to wherever the caller will place the bytes.
            e.destination = valuesAt + baseOffset;
            e.textureIndex = 0;
            e.count = static_cast<uint16_t>(declared);
            e.samplerIndex = 0;
            patches->lists[list].push_back(e);
            // Totals count elements, not entries: an array of 8 adds 8 here but one entry to the
            // list.
            patches->totals[list] += static_cast<int32_t>(declared);
        }
    }
    w.Word(kValueSectionEnd);
}

TextureID DefaultTextureFor(int dim)
{
    const ShaderPropertyHooks& hooks = GetShaderPropertyHooks();
    return hooks.defaultTexture != nullptr ? hooks.defaultTexture(dim) : TextureID();
}
} // namespace

void GpuProgramParameters::PrepareValues(const ShaderPropertySheet* localSheet, const ShaderPropertySheet* globalSheet,
                                         dynamic_array<uint8_t>& out, uintptr_t baseOffset,
                                         GpuProgramPatchRecorder* patches, bool* usedDefaultTexture) const
{
    out.reserve(out.size() + m_ReserveSize);
    ValueWriter w(out);
    bool missingTexture = false;

    WriteValueSection(m_ValueParams, localSheet, globalSheet, w, baseOffset, patches);
    for (const ConstantBuffer& cb : m_ConstantBuffers)
    {
        // An instancing buffer is filled elsewhere per draw, yet its end marker must be written,
        // or a reader would take the next buffer's section for this one.
        if (cb.m_Kind == 1)
            w.Word(kValueSectionEnd);
        else
            WriteValueSection(cb.m_ValueParams, localSheet, globalSheet, w, baseOffset, patches);
    }

    const size_t countAt = w.Position();
    // The count's place is held by 0 and filled in once the records are written; with no textures
    // the 0 is already right.
    w.Word(0);
    uint32_t textureCount = 0;
    for (const TextureParameter& t : m_TextureParams)
    {
        ShaderPropertyHit hit;
        const ValueSource source = Lookup(localSheet, globalSheet, t.m_Name, kShaderPropTexture, t.m_Dim, hit);
        TextureID id;
        bool usedDefault = false;
        if (hit.value != nullptr && source != kSourceDefault && source != kSourceNoName)
        {
            const ShaderTextureValue* value = static_cast<const ShaderTextureValue*>(hit.value);
            // A built-in slot can exist without a valid texture. It then borrows the default
            // texture of its own dimension, which doesn't count as missing and is still patched
            // below.
            id = value->textureID.IsValid() ? value->textureID : DefaultTextureFor(value->dimension);
        }
        else
        {
            // Nothing usable was found, so the default for the dimension the shader declares is
            // bound and the caller learns of it through usedDefaultTexture. No patch entry is made
            // for this case.
            id = DefaultTextureFor(t.m_Dim);
            usedDefault = true;
            missingTexture = true;
        }
        const size_t recordAt = w.Position();
        GfxTextureParam record{t.m_Index, t.m_SamplerIndex, id};
        w.Bytes(&record, sizeof(record));
        ++textureCount;
        if (patches != nullptr && !usedDefault && (source == kSourceGlobal || source == kSourceBuiltin))
        {
            GpuProgramPatchEntry e;
            e.sourceIndex = hit.index;
            // The id is rebuilt from the table index because the built-in texture may have been
            // reached through a sheet's default name, in which case t.m_Name is the sheet property
            // and not the texture bound.
            e.nameID = source == kSourceBuiltin ? static_cast<int32_t>(static_cast<uint32_t>(hit.index) | kBuiltinTextureBits) : t.m_Name;
            e.destination = recordAt + baseOffset;
            e.textureIndex = t.m_Index;
            e.count = 1;
            e.samplerIndex = static_cast<uint16_t>(t.m_SamplerIndex);
            patches->lists[GpuProgramPatchRecorder::kTexture].push_back(e);
            patches->totals[GpuProgramPatchRecorder::kTexture] += 1;
        }
    }
    if (textureCount != 0)
        w.PatchWord(countAt, textureCount);

    // Every buffer gets a pair, with value 0 when unresolved. The first word is the position in
    // m_BufferParams, not the bind index.
    for (size_t i = 0; i < m_BufferParams.size(); ++i)
    {
        const BufferParameter& b = m_BufferParams[i];
        uint32_t value = 0;
        ValueSource source = kSourceDefault;
        ShaderPropertyHit hit;
        const ShaderPropertyHooks& hooks = GetShaderPropertyHooks();
        if (hooks.find != nullptr && b.m_Name != -1)
        {
            // A stored value of 0 counts as absent, so a local 0 falls through to the global
            // sheet. When both fail, source stays default and whatever hit was left with is not
            // read.
            if (localSheet != nullptr && hooks.find(localSheet, kShaderPropBuffer, b.m_Name, kTexDimAny, hit) && hit.value != nullptr &&
                *static_cast<const uint32_t*>(hit.value) != 0)
                source = kSourceLocal;
            else if (globalSheet != nullptr && hooks.find(globalSheet, kShaderPropBuffer, b.m_Name, kTexDimAny, hit) && hit.value != nullptr &&
                     *static_cast<const uint32_t*>(hit.value) != 0)
                source = kSourceGlobal;
        }
        if (source != kSourceDefault)
            value = *static_cast<const uint32_t*>(hit.value);
        w.Word(static_cast<uint32_t>(i));
        const size_t valueAt = w.Position();
        w.Word(value);
        if (patches != nullptr && source != kSourceLocal && b.m_Name != -1)
        {
            GpuProgramPatchEntry e;
            e.sourceIndex = source == kSourceGlobal ? hit.index : -1;
            e.nameID = b.m_Name;
            e.destination = valueAt + baseOffset;
            e.textureIndex = 0;
            e.count = 1;
            e.samplerIndex = 0;
            patches->lists[GpuProgramPatchRecorder::kBuffer].push_back(e);
            patches->totals[GpuProgramPatchRecorder::kBuffer] += 1;
        }
    }
    w.Word(kValueBufferEnd);
    // Written on every call, false included, so the caller needn't clear the flag first.
    if (usedDefaultTexture != nullptr)
        *usedDefaultTexture = missingTexture;
}

namespace
{
// Unlike WriteValueSection, this skips parameters the sheet lacks and pads nothing. Records still
// carry the list position, so a reader can match them up across the gaps.
void WriteSheetSection(const dynamic_array<GpuProgramParameters::ValueParameter>& list, const ShaderPropertySheet* sheet, ValueWriter& w)
{
    const ShaderPropertyHooks& hooks = GetShaderPropertyHooks();
    for (size_t i = 0; i < list.size() && hooks.find != nullptr; ++i)
    {
        const GpuProgramParameters::ValueParameter& p = list[i];
        const ShaderPropertyKind kind = KindOf(p);
        ShaderPropertyHit hit;
        if (p.m_Name == -1 || !hooks.find(sheet, kind, p.m_Name, kTexDimAny, hit) || hit.value == nullptr)
            continue;
        const uint32_t declared = static_cast<uint32_t>(std::max(p.m_ArraySize, 1));
        const uint32_t count = std::min(declared, static_cast<uint32_t>(std::max(hit.count, 0)));
        const uint32_t elementSize = p.ElementSize();
        const uint32_t sourceStride = kind == kShaderPropMatrix ? 64 : (kind == kShaderPropVector ? 16 : 4);
        // The header carries the count actually copied: 4 declared and 2 held gives 2, with just
        // those elements following.
        w.Word((count << 16) | (static_cast<uint32_t>(i) & 0xFFFF));
        const uint8_t* src = static_cast<const uint8_t*>(hit.value);
        for (uint32_t e = 0; e < count; ++e)
            w.Bytes(src + size_t(e) * sourceStride, std::min(elementSize, sourceStride));
    }
    w.Word(kValueSectionEnd);
}
} // namespace

void GpuProgramParameters::PrepareValuesFromSheet(const ShaderPropertySheet* sheet, dynamic_array<uint8_t>& out) const
{
    out.reserve(out.size() + m_ReserveSize);
    ValueWriter w(out);
    WriteSheetSection(m_ValueParams, sheet, w);
    // Constant buffers of kind 1 are included here, in contrast to PrepareValues, which leaves
    // their sections empty.
    for (const ConstantBuffer& cb : m_ConstantBuffers)
        WriteSheetSection(cb.m_ValueParams, sheet, w);

    const ShaderPropertyHooks& hooks = GetShaderPropertyHooks();
    const size_t countAt = w.Position();
    w.Word(0);
    uint32_t textureCount = 0;
    for (const TextureParameter& t : m_TextureParams)
    {
        ShaderPropertyHit hit;
        if (hooks.find == nullptr || t.m_Name == -1 || !hooks.find(sheet, kShaderPropTexture, t.m_Name, t.m_Dim, hit) || hit.value == nullptr)
            continue;
        const ShaderTextureValue* value = static_cast<const ShaderTextureValue*>(hit.value);
        // A texture that is invalid or of another dimension is left out with no default put in its
        // place, so the final count can be lower than the number of texture parameters.
        if (!value->textureID.IsValid() || !(value->dimension == t.m_Dim || t.m_Dim == kTexDimAny))
            continue;
        GfxTextureParam record{t.m_Index, t.m_SamplerIndex, value->textureID};
        w.Bytes(&record, sizeof(record));
        ++textureCount;
    }
    if (textureCount != 0)
        w.PatchWord(countAt, textureCount);
    for (size_t i = 0; i < m_BufferParams.size() && hooks.find != nullptr; ++i)
    {
        ShaderPropertyHit hit;
        if (m_BufferParams[i].m_Name == -1 || !hooks.find(sheet, kShaderPropBuffer, m_BufferParams[i].m_Name, kTexDimAny, hit) || hit.value == nullptr)
            continue;
        // Here a value of 0 is written if the sheet holds one; only a missing property is skipped.
        w.Word(static_cast<uint32_t>(i));
        w.Word(*static_cast<const uint32_t*>(hit.value));
    }
    w.Word(kValueBufferEnd);
}

// pos must stand on the count word, just after the last value section. The records must have the
// size of GfxTextureParam, as both prepare methods write them.
const uint8_t* ApplyTextureRecords(const uint8_t* pos, GfxDevice& device, ShaderType stage)
{
    uint32_t count;
    std::memcpy(&count, pos, 4);
    pos += 4;
    if (count != 0)
    {
        // Records sit at 4-byte alignment in the buffer; copy them out aligned.
        dynamic_array<GfxTextureParam> records(kMemTempAlloc);
        // Without room for the copy the stage keeps the textures it had.
        if (records.resize_filled(count, GfxTextureParam{0, 0, TextureID()}))
        {
            std::memcpy(records.data(), pos, size_t(count) * sizeof(GfxTextureParam));
            device.SetTextures(stage, static_cast<int>(count), records.data());
        }
    }
    // The position moves past the records even when they couldn't be copied, so the caller can go
    // on to read the buffer pairs.
    return pos + size_t(count) * sizeof(GfxTextureParam);
}
