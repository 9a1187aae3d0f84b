/*
 * Describes a whole shader as nested records, each with a Transfer template that one transfer
 * object walks from SerializedShader down through sub-shaders and passes to the parameters. The
 * same function reads and writes: the flags of the transfer type select, at compile time, the
 * steps that belong to one direction. The field names and the order of the calls are the stored
 * layout, so changing either changes the format. Property and tag names are converted between id
 * and text inside their own records, whereas parameter and keyword names wait until their whole
 * pass has been transferred.
 */
#pragma once
// The parsed form of a stored shader: properties, sub-shaders, passes with
// their fixed-function state, and per stage the sub-programs (one per
// keyword variant and tier). Each type states its stored fields once, in a
// transfer function shared by every back-end.
//
// In memory, parameter and keyword names are text; in the stored form every
// pass keeps one table of names and the records refer to it by index. The
// writer rebuilds that table before a pass is written, the readers restore
// the names after a pass is read.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderKeywordSet.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"

namespace SerializedShaderDetail
{
// A value stored as one type but held as another (signed bytes held as
// 32-bit integers, read with sign extension).
template<class Stored, class TransferFunction, class Held>
void TransferAs(TransferFunction& transfer, Held& held, const char* name)
{
    // Starts from the held value even when reading, so a back-end that leaves the field untouched
    // keeps the default. Only values that fit the stored type survive a write: as int8_t, 127
    // comes back as 127, but 200 comes back as -56.
    Stored stored = static_cast<Stored>(held);
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::kIsReading)
        held = static_cast<Held>(stored);
}

// A property name, stored as its text in a one-field record.
struct StoredPropertyName
{
    // The nested record adds a level to the stored layout, so a value's name is a record holding a
    // string and not a plain string.
    std::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(name, "name"); }
};
} // namespace SerializedShaderDetail

// Names that a registry gives ids to cannot be made before it exists; -1 then.
int32_t PropertyNameIDForRead(const std::string& text);

// A number paired with the id of a property name, where -1 means no name. The id is valid only in
// the running process, so the text is stored in its place.
struct SerializedShaderFloatValue
{
    float val = 0.0f;
    int32_t name = -1;

    SerializedShaderFloatValue() = default;
    // Explicit, so a plain float does not turn into a value by accident; the braces in the blend
    // state's defaults still reach it.
    explicit SerializedShaderFloatValue(float value) : val(value) {}

    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(val, "val");
        // Filled from the id only when not reading. A read starts with an empty text, lets the
        // transfer fill it and then looks up the id.
        SerializedShaderDetail::StoredPropertyName stored;
        if constexpr (!TransferFunction::kIsReading)
            stored.name = FastPropertyName(name).GetName();
        transfer.Transfer(stored, "name");
        if constexpr (TransferFunction::kIsReading)
            name = PropertyNameIDForRead(stored.name);
    }
};

// Blend settings of one render target; SerializedShaderState holds eight. Each setting is a full
// value record, so each can carry its own property name.
struct SerializedShaderRTBlendState
{
    // Members without an initializer start at 0. The 15 in colMask sets its four lowest bits.
    SerializedShaderFloatValue srcBlend{1.0f}, destBlend, srcBlendAlpha{1.0f}, destBlendAlpha, blendOp, blendOpAlpha,
        colMask{15.0f};

    static const char* GetTypeString() { return "SerializedShaderRTBlendState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blendOp, "blendOp");
        transfer.Transfer(blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(colMask, "colMask");
    }
};

// One set of stencil settings. The state holds three of them, each stored under its own field
// name.
struct SerializedStencilOp
{
    SerializedShaderFloatValue pass, fail, zFail, comp;

    static const char* GetTypeString() { return "SerializedStencilOp"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pass, "pass");
        transfer.Transfer(fail, "fail");
        transfer.Transfer(zFail, "zFail");
        transfer.Transfer(comp, "comp");
    }
};

// Four components that can each carry a property name, plus a name for the vector as a whole,
// stored in the same way as that of a single value.
struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    int32_t name = -1;

    static const char* GetTypeString() { return "SerializedShaderVectorValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
        SerializedShaderDetail::StoredPropertyName stored;
        if constexpr (!TransferFunction::kIsReading)
            stored.name = FastPropertyName(name).GetName();
        transfer.Transfer(stored, "name");
        if constexpr (TransferFunction::kIsReading)
            name = PropertyNameIDForRead(stored.name);
    }
};

// Tag names and values are held as tag ids and stored as text, sorted by name.
struct SerializedTagMap
{
    Lumicode::ShaderTagMap tags;

    static const char* GetTypeString() { return "SerializedTagMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Sorting by text makes the output independent of the order in which ids were given out.
        // When reading, the map starts empty, so only stored tags reach Set below.
        std::map<std::string, std::string> stored;
        if constexpr (!TransferFunction::kIsReading)
            for (const auto& entry : tags)
                stored[Lumicode::GetShaderTagName(entry.first)] = Lumicode::GetShaderTagName(entry.second);
        transfer.Transfer(stored, "tags");
        // A read adds to the tags already held.
        if constexpr (TransferFunction::kIsReading)
            for (const auto& entry : stored)
                tags.Set(Lumicode::GetShaderTagID(entry.first.c_str()), Lumicode::GetShaderTagID(entry.second.c_str()));
    }
};

// The fixed-function state of one pass. It is the record here that still accepts an older layout,
// in which a single blend state lay directly among its fields.
struct SerializedShaderState
{
    std::string m_Name;
    SerializedShaderRTBlendState rtBlend[8];
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef, fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = 0;
    int32_t gpuProgramID = 0;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;

    static const char* GetTypeString() { return "SerializedShaderState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Names the layout written now. The IsVersion(1) branch below depends on this number, so a
        // further change of layout needs a new number and its own branch.
        transfer.SetVersion(2);
        transfer.Transfer(m_Name, "m_Name");
        // Entry i names rtBlend[i], so the order of this table decides which stored state goes to
        // which target.
        static const char* const kTargetNames[8] = {"rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3",
                                                    "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(rtBlend[i], kTargetNames[i]);
        transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
        // A bool takes one byte; aligning after it lets the value records that follow start on an
        // aligned position. Reading and writing must do this at the same places.
        transfer.Align();
        // Compiled only for back-ends that can convert, since others need not offer the old
        // fields.
        if constexpr (TransferFunction::kIsConverting)
        {
            // Version 1 held one blend state for the whole pass.
            if (transfer.IsVersion(1))
            {
                // In version 1 these fields belonged to the state itself, so they are transferred
                // here by their bare names and not through the blend record. Targets 1 to 7 keep
                // the values they already had.
                SerializedShaderRTBlendState& target = rtBlend[0];
                transfer.Transfer(target.srcBlend, "srcBlend");
                transfer.Transfer(target.destBlend, "destBlend");
                transfer.Transfer(target.srcBlendAlpha, "srcBlendAlpha");
                transfer.Transfer(target.destBlendAlpha, "destBlendAlpha");
                transfer.Transfer(target.blendOp, "blendOp");
                transfer.Transfer(target.blendOpAlpha, "blendOpAlpha");
                transfer.Transfer(target.colMask, "colMask");
                // The old layout had no such flag, and one state for the whole pass means that
                // targets do not blend separately.
                rtSeparateBlend = false;
            }
        }
        transfer.Transfer(zTest, "zTest");
        transfer.Transfer(zWrite, "zWrite");
        transfer.Transfer(culling, "culling");
        transfer.Transfer(offsetFactor, "offsetFactor");
        transfer.Transfer(offsetUnits, "offsetUnits");
        transfer.Transfer(alphaToMask, "alphaToMask");
        transfer.Transfer(stencilOp, "stencilOp");
        transfer.Transfer(stencilOpFront, "stencilOpFront");
        transfer.Transfer(stencilOpBack, "stencilOpBack");
        transfer.Transfer(stencilReadMask, "stencilReadMask");
        transfer.Transfer(stencilWriteMask, "stencilWriteMask");
        transfer.Transfer(stencilRef, "stencilRef");
        transfer.Transfer(fogStart, "fogStart");
        transfer.Transfer(fogEnd, "fogEnd");
        transfer.Transfer(fogDensity, "fogDensity");
        transfer.Transfer(fogColor, "fogColor");
        transfer.Transfer(fogMode, "fogMode");
        transfer.Transfer(gpuProgramID, "gpuProgramID");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_LOD, "m_LOD");
        transfer.Transfer(lighting, "lighting");
        transfer.Align();
    }
};

// One source-to-target pair, two signed bytes when stored, so a target of -1 survives. It does not
// align itself; the list that holds it does so once at its end.
struct ShaderBindChannel
{
    int32_t source = 0;
    int32_t target = 0;

    static const char* GetTypeString() { return "ShaderBindChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        SerializedShaderDetail::TransferAs<int8_t>(transfer, source, "source");
        SerializedShaderDetail::TransferAs<int8_t>(transfer, target, "target");
    }
};

struct ParserBindChannels
{
    // Holds at most one entry per target when filled through AddChannelBinding.
    std::vector<ShaderBindChannel> m_Channels;
    // Bit n stands for source n modulo 32. It is stored because m_Channels cannot reproduce it: a
    // source bound to target -1 appears only here.
    uint32_t m_SourceMap = 0;

    static const char* GetTypeString() { return "ParserBindChannels"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Channels, "m_Channels");
        // Three channels take 6 bytes, which would leave the 32-bit map off a four-byte boundary.
        transfer.Align();
        transfer.Transfer(m_SourceMap, "m_SourceMap");
    }
};

// A vector parameter, either loose in a sub-program or inside a constant buffer. Its text name is
// not transferred; only m_NameIndex is, so the record can be understood only with the table of its
// pass.
struct SerializedVectorParameter
{
    std::string name;
    // Stays -1 until the pass is numbered for writing or a stored index is read. It is not kept up
    // to date when name changes in memory.
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int32_t m_Dim = 0;

    static const char* GetTypeString() { return "VectorParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_ArraySize, "m_ArraySize");
        SerializedShaderDetail::TransferAs<int8_t>(transfer, m_Type, "m_Type");
        SerializedShaderDetail::TransferAs<int8_t>(transfer, m_Dim, "m_Dim");
        // The two single-byte fields before this are padded so that the next element of the list
        // starts aligned.
        transfer.Align();
    }
};

// Like the vector parameter, but with a row count in place of the dimension. AddMatrixParam fills
// it by position, so the order of the members matters.
struct SerializedMatrixParameter
{
    std::string name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int32_t m_RowCount = 0;

    static const char* GetTypeString() { return "MatrixParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_ArraySize, "m_ArraySize");
        SerializedShaderDetail::TransferAs<int8_t>(transfer, m_Type, "m_Type");
        SerializedShaderDetail::TransferAs<int8_t>(transfer, m_RowCount, "m_RowCount");
        transfer.Align();
    }
};

// Texture and sampler have separate indices, both stored at full width; only m_Dim is narrowed to
// a byte, hence the alignment at the end.
struct SerializedTextureParameter
{
    std::string name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_SamplerIndex = 0;
    int32_t m_Dim = 0;

    static const char* GetTypeString() { return "TextureParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
        SerializedShaderDetail::TransferAs<int8_t>(transfer, m_Dim, "m_Dim");
        transfer.Align();
    }
};

// A name and an index, used both for buffer parameters and for constant buffer bindings. It has
// only 32-bit fields in storage and so needs no alignment.
struct SerializedBufferBinding
{
    std::string name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;

    static const char* GetTypeString() { return "BufferBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
    }
};

// Keeps two indices, m_Index and m_OriginalIndex, both given by the caller of AddUAVParam and
// stored unchanged.
struct SerializedUAVParameter
{
    std::string name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_OriginalIndex = 0;

    static const char* GetTypeString() { return "UAVParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
    }
};

// A constant buffer with its own parameter lists. Its binding index is not here but in the
// sub-program's m_ConstantBufferBindings, as a separate record with its own name.
struct SerializedConstantBuffer
{
    std::string name;
    int32_t m_NameIndex = -1;
    std::vector<SerializedMatrixParameter> m_MatrixParams;
    std::vector<SerializedVectorParameter> m_VectorParams;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ConstantBuffer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        // Matrices are stored before vectors although names are numbered vectors first. The two
        // orders are independent, because a record finds its name by index and not by position.
        transfer.Transfer(m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(m_VectorParams, "m_VectorParams");
        transfer.Transfer(m_Size, "m_Size");
    }
};

// One variant of one stage. The lists here describe its inputs, and Transfer covers all members
// except m_Code and m_Keywords.
struct SerializedSubProgram
{
    uint32_t m_BlobIndex = 0xFFFFFFFFu;
    ParserBindChannels m_Channels;
    // The stored form of m_Keywords, as indices into the pass's table. It is rebuilt on each write
    // of the pass, so a change made only here is lost.
    std::vector<uint16_t> m_KeywordIndices;
    int32_t m_ShaderHardwareTier = 3;
    int32_t m_GpuProgramType = 0;
    std::vector<SerializedVectorParameter> m_VectorParams;
    std::vector<SerializedMatrixParameter> m_MatrixParams;
    std::vector<SerializedTextureParameter> m_TextureParams;
    std::vector<SerializedBufferBinding> m_BufferParams;
    std::vector<SerializedConstantBuffer> m_ConstantBuffers;
    std::vector<SerializedBufferBinding> m_ConstantBufferBindings;
    std::vector<SerializedUAVParameter> m_UAVParams;
    // Only a sub-program read from a program-blob record holds code.
    std::vector<uint8_t> m_Code;
    // Not transferred directly. After a read it is right only once ResolvePassNameIndices has run,
    // and only for stages present in the mask.
    ShaderKeywordSet m_Keywords;

    SerializedSubProgram();

    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BlobIndex, "m_BlobIndex");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
        SerializedShaderDetail::TransferAs<int8_t>(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
        SerializedShaderDetail::TransferAs<int8_t>(transfer, m_GpuProgramType, "m_GpuProgramType");
        // Tier and program type are one byte each, and this single alignment covers both before
        // the lists begin.
        transfer.Align();
        transfer.Transfer(m_VectorParams, "m_VectorParams");
        transfer.Transfer(m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(m_TextureParams, "m_TextureParams");
        transfer.Transfer(m_BufferParams, "m_BufferParams");
        transfer.Transfer(m_ConstantBuffers, "m_ConstantBuffers");
        transfer.Transfer(m_ConstantBufferBindings, "m_ConstantBufferBindings");
        transfer.Transfer(m_UAVParams, "m_UAVParams");
    }

    // What the record reader fills a sub-program with; parameters go to the
    // constant buffer added last, or to the loose lists before any exists.
    void AddConstantBuffer(const std::string& name, int32_t size);
    // Adds only the binding; it does not change which buffer receives the parameters that follow.
    void AddConstantBufferBinding(const std::string& name, int32_t index);
    void AddVectorParam(const std::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t dimension);
    void AddMatrixParam(const std::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount);
    void AddTextureParam(const std::string& name, int32_t index, int32_t samplerIndex, int32_t dimension);
    void AddBufferParam(const std::string& name, int32_t index);
    void AddUAVParam(const std::string& name, int32_t index, int32_t originalIndex);
    // With validate, an invalid pair is reported into errors (when given) and
    // changes nothing. Answers whether the pair was taken.
    bool AddChannelBinding(int32_t source, int32_t target, bool validate, std::vector<std::string>* errors);
};

// All variants of one stage. A pass holds one of these per stage and stores each under a field
// name of its own.
struct SerializedProgram
{
    std::vector<SerializedSubProgram> m_SubPrograms;

    static const char* GetTypeString() { return "SerializedProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_SubPrograms, "m_SubPrograms"); }
};

// Declared ahead of the struct because its Transfer calls both functions with an argument that
// does not depend on the template parameter, so they must be known at that point.
struct SerializedPass;
// Replaces the table and overwrites the indices of present stages, so writing a pass modifies it.
void BuildPassNameIndices(SerializedPass& pass);
// Needs the table, the mask and the programs all filled in; it restores names and replaces the
// keyword sets.
void ResolvePassNameIndices(SerializedPass& pass);

enum SerializedPassType : int32_t
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2
};

struct SerializedPass
{
    // Maps each name to its index and is shared by all stages of the pass. It is valid only right
    // after a write or a read, and names changed later do not appear in it.
    std::map<std::string, int32_t> m_NameIndices;
    // Held as a plain integer, so a stored number outside the enum is kept as it is.
    int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    // Bit n stands for m_Programs[n], so 0x6 means vertex and fragment. Stages with a clear bit
    // are still transferred, but their names are neither numbered nor restored.
    uint32_t m_ProgramMask = 0;
    // Stages 1 (vertex) to 5 (domain); slot 0 stays empty.
    SerializedProgram m_Programs[6];
    bool m_HasInstancingVariant = false;
    std::string m_UseName;
    std::string m_Name;
    std::string m_TextureName;
    SerializedTagMap m_Tags;

    static const char* GetTypeString() { return "SerializedPass"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Must come before the first transfer below, because the table is written ahead of the
        // records whose indices it explains. Back-ends that neither read nor write leave the pass
        // alone.
        if constexpr (TransferFunction::kIsWriting)
            BuildPassNameIndices(*this);
        transfer.Transfer(m_NameIndices, "m_NameIndices");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_State, "m_State");
        transfer.Transfer(m_ProgramMask, "m_ProgramMask");
        // Stored names replace the slot numbers from here on; slot 0 has no field and so is never
        // stored.
        transfer.Transfer(m_Programs[1], "progVertex");
        transfer.Transfer(m_Programs[2], "progFragment");
        transfer.Transfer(m_Programs[3], "progGeometry");
        transfer.Transfer(m_Programs[4], "progHull");
        transfer.Transfer(m_Programs[5], "progDomain");
        transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
        transfer.Align();
        transfer.Transfer(m_UseName, "m_UseName");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_TextureName, "m_TextureName");
        transfer.Transfer(m_Tags, "m_Tags");
        // Has to come after the mask and the programs have been read, since it walks them to put
        // the names back.
        if constexpr (TransferFunction::kIsReading)
            ResolvePassNameIndices(*this);
    }
};

// A list of passes with tags and a level of detail of its own. Each pass brings its own name
// table, so passes can be added or removed without renumbering the others.
struct SerializedSubShader
{
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;

    static const char* GetTypeString() { return "SerializedSubShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Passes, "m_Passes");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_LOD, "m_LOD");
    }
};

struct SerializedTextureProperty
{
    std::string m_DefaultName;
    int32_t m_TexDim = 1;

    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_DefaultName, "m_DefaultName");
        transfer.Transfer(m_TexDim, "m_TexDim");
    }
};

// These numbers are what a property's m_Type holds in storage, so existing ones must keep their
// value.
enum SerializedPropertyType : int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4
};

// One declared property. The numeric default and the texture default are both stored whatever
// m_Type says, so the layout is the same for every type.
struct SerializedProperty
{
    std::string m_Name;
    std::string m_Description;
    std::vector<std::string> m_Attributes;
    int32_t m_Type = 0;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTextureProperty m_DefTexture;

    static const char* GetTypeString() { return "SerializedProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Description, "m_Description");
        transfer.Transfer(m_Attributes, "m_Attributes");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Flags, "m_Flags");
        // The four floats are separate fields whose names contain the brackets; they are not
        // stored as an array, which would carry a different layout.
        transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
        transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
        transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
        transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
        transfer.Transfer(m_DefTexture, "m_DefTexture");
    }
};

// Wraps the list in a record of its own, which adds a level to the stored layout.
struct SerializedProperties
{
    std::vector<SerializedProperty> m_Props;

    static const char* GetTypeString() { return "SerializedProperties"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Props, "m_Props"); }
};

// A pair of names, both stored as plain text and not through any name table.
struct SerializedShaderDependency
{
    std::string from;
    std::string to;

    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(from, "from");
        transfer.Transfer(to, "to");
    }
};

// The root record. Transferring it reaches every pass, so the name tables are rebuilt or resolved
// along the way without a separate call.
struct SerializedShader
{
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    std::string m_Name;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetTypeString() { return "SerializedShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PropInfo, "m_PropInfo");
        transfer.Transfer(m_SubShaders, "m_SubShaders");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
        transfer.Transfer(m_FallbackName, "m_FallbackName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
        // The flag is a single byte, so the record is padded to end on an aligned position.
        transfer.Align();
    }
};
