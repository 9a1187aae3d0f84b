/*
 * Fills sub-programs as their records are parsed, and converts a pass between names held as text
 * and the stored form, where records carry an index into the pass's table. The Add methods append
 * entries whose name index is still -1; BuildPassNameIndices numbers them before a write, and
 * ResolvePassNameIndices turns the numbers back into text after a read. Both walk the pass through
 * the same two visitors, so they cover the same records. Only stages whose bit is set in
 * m_ProgramMask are visited, so the mask has to be right before either runs.
 */
#include "Runtime/shaders/SerializedShader.h"

#include <cstring>

#include "Runtime/core/utility/Format.h"
#include "Runtime/shaders/ShaderKeywords.h"

int32_t PropertyNameIDForRead(const std::string& text)
{
    // Tested before the registry is asked, so this text yields -1, the value an unnamed record
    // starts with, and gets no id of its own.
    if (text == "<noninit>")
        return -1;
    return MakeFastPropertyName(text.c_str()).index;
}

SerializedSubProgram::SerializedSubProgram()
{
    // Reserves room only: the lists stay empty, and the first few parameters are added without a
    // reallocation.
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

void SerializedSubProgram::AddConstantBuffer(const std::string& name, int32_t size)
{
    // From here on AddVectorParam and AddMatrixParam write into this buffer, so a caller adds
    // loose parameters first and then each buffer followed by its own parameters.
    SerializedConstantBuffer buffer;
    buffer.name = name;
    buffer.m_Size = size;
    m_ConstantBuffers.push_back(std::move(buffer));
}

void SerializedSubProgram::AddConstantBufferBinding(const std::string& name, int32_t index)
{
    m_ConstantBufferBindings.push_back(SerializedBufferBinding{name, -1, index});
}

void SerializedSubProgram::AddVectorParam(const std::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t dimension)
{
    // After buffers A and B have been added, a vector goes to B; these methods can no longer reach
    // A or the loose list.
    std::vector<SerializedVectorParameter>& list = m_ConstantBuffers.empty() ? m_VectorParams : m_ConstantBuffers.back().m_VectorParams;
    // The braces fill members in declaration order. Swapping two int32_t fields in the struct
    // would still compile and would silently exchange their values here.
    list.push_back(SerializedVectorParameter{name, -1, index, arraySize, type, dimension});
}

void SerializedSubProgram::AddMatrixParam(const std::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount)
{
    std::vector<SerializedMatrixParameter>& list = m_ConstantBuffers.empty() ? m_MatrixParams : m_ConstantBuffers.back().m_MatrixParams;
    list.push_back(SerializedMatrixParameter{name, -1, index, arraySize, type, rowCount});
}

void SerializedSubProgram::AddTextureParam(const std::string& name, int32_t index, int32_t samplerIndex, int32_t dimension)
{
    // Textures stay on the sub-program itself, even after a constant buffer has been added.
    m_TextureParams.push_back(SerializedTextureParameter{name, -1, index, samplerIndex, dimension});
}

void SerializedSubProgram::AddBufferParam(const std::string& name, int32_t index)
{
    m_BufferParams.push_back(SerializedBufferBinding{name, -1, index});
}

void SerializedSubProgram::AddUAVParam(const std::string& name, int32_t index, int32_t originalIndex)
{
    m_UAVParams.push_back(SerializedUAVParameter{name, -1, index, originalIndex});
}

namespace
{
bool IsValidChannelBinding(int32_t source, int32_t target)
{
    // The order of the tests does not matter: a pair is valid as soon as one rule accepts it.
    // Target -1 and targets 12 to 27 take any source.
    if (target == -1)
        return true;
    if (target >= 12 && target <= 27)
        return true;
    if (source == 0 && target == 0)
        return true;
    if ((source == 1 && target == 2) || (source == 2 && target == 1))
        return true;
    // Sources 3 to 7 may go to any target from 3 to 11, so 5 to 11 passes, while 8 to 3 is refused
    // although 8 to 12 was accepted above.
    return source >= 3 && source <= 7 && target >= 3 && target <= 11;
}
} // namespace

bool SerializedSubProgram::AddChannelBinding(int32_t source, int32_t target, bool validate, std::vector<std::string>* errors)
{
    // Checked before anything is changed, so a refused pair leaves both the channel list and the
    // source map as they were.
    if (validate && !IsValidChannelBinding(source, target))
    {
        if (errors != nullptr)
            errors->push_back(Format("Invalid channel binding (%d to %d)", source, target));
        return false;
    }
    std::vector<ShaderBindChannel>& channels = m_Channels.m_Channels;
    if (target != -1)
    {
        // Each target has at most one entry here: adding 3 to 4 and then 5 to 4 leaves the single
        // pair 5 to 4.
        bool replaced = false;
        for (ShaderBindChannel& channel : channels)
        {
            if (channel.target == target)
            {
                channel.source = source;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            channels.push_back(ShaderBindChannel{source, target});
    }
    // Also reached for target -1, so 6 to -1 adds no channel but sets bit 0x40. The unsigned
    // remainder keeps the shift below 32, even for a negative source: -1 gives bit 31.
    m_Channels.m_SourceMap |= 1u << (static_cast<uint32_t>(source) % 32u);
    return true;
}

// ---- Name tables of a pass -------------------------------------------------------------

namespace
{
int32_t IndexOfName(std::map<std::string, int32_t>& table, const std::string& name)
{
    auto found = table.find(name);
    if (found != table.end())
        return found->second;
    // Taken before the insertion, so the first name gets 0 and a fourth distinct name gets 3.
    // Indices stay dense only if the table started empty.
    const int32_t index = static_cast<int32_t>(table.size());
    table.emplace(name, index);
    return index;
}

// Every named record of a sub-program, in the order names are numbered.
template<class Visitor>
void ForEachNamedRecord(SerializedSubProgram& sub, Visitor&& visit)
{
    for (SerializedVectorParameter& p : sub.m_VectorParams)
        visit(p.name, p.m_NameIndex);
    for (SerializedMatrixParameter& p : sub.m_MatrixParams)
        visit(p.name, p.m_NameIndex);
    for (SerializedTextureParameter& p : sub.m_TextureParams)
        visit(p.name, p.m_NameIndex);
    for (SerializedUAVParameter& p : sub.m_UAVParams)
        visit(p.name, p.m_NameIndex);
    // All buffer names come before any buffer's members: buffers A with x and B with y are visited
    // as A, B, x, y.
    for (SerializedConstantBuffer& buffer : sub.m_ConstantBuffers)
        visit(buffer.name, buffer.m_NameIndex);
    for (SerializedConstantBuffer& buffer : sub.m_ConstantBuffers)
    {
        for (SerializedVectorParameter& p : buffer.m_VectorParams)
            visit(p.name, p.m_NameIndex);
        for (SerializedMatrixParameter& p : buffer.m_MatrixParams)
            visit(p.name, p.m_NameIndex);
    }
    for (SerializedBufferBinding& b : sub.m_ConstantBufferBindings)
        visit(b.name, b.m_NameIndex);
    for (SerializedBufferBinding& b : sub.m_BufferParams)
        visit(b.name, b.m_NameIndex);
}

template<class Visitor>
void ForEachPresentSubProgram(SerializedPass& pass, Visitor&& visit)
{
    for (int stage = 0; stage < 6; ++stage)
    {
        // A mask of 0x6 visits stages 1 and 2. Sub-programs under a clear bit are passed over and
        // keep their indices and names unchanged.
        if ((pass.m_ProgramMask & (1u << stage)) == 0)
            continue;
        for (SerializedSubProgram& sub : pass.m_Programs[stage].m_SubPrograms)
            visit(sub);
    }
}
} // namespace

void BuildPassNameIndices(SerializedPass& pass)
{
    std::map<std::string, int32_t>& table = pass.m_NameIndices;
    // Old entries would keep names no longer in use and shift the numbers given to new ones.
    table.clear();
    ForEachPresentSubProgram(pass, [&](SerializedSubProgram& sub) {
        // One table serves all stages, so a name shared by the vertex and fragment programs gets
        // the same index in both.
        ForEachNamedRecord(sub, [&](const std::string& name, int32_t& index) { index = IndexOfName(table, name); });
        sub.m_KeywordIndices.clear();
        for (int k = 0; k < kShaderKeywordCount; ++k)
        {
            if (!sub.m_Keywords.IsEnabled(k))
                continue;
            // Keywords share the table with parameters, and a keyword spelled like a parameter
            // shares its index.
            const int32_t index = IndexOfName(table, ShaderKeywordRegistry::GetName(k));
            sub.m_KeywordIndices.push_back(static_cast<uint16_t>(index));
        }
    });
}

void ResolvePassNameIndices(SerializedPass& pass)
{
    // Inverts the table, from index to name. The pointers refer to the map's own keys, so the map
    // must not change until the lookups below are done.
    std::vector<const std::string*> names;
    for (const auto& entry : pass.m_NameIndices)
    {
        if (entry.second < 0)
            continue;
        // A table whose indices are far larger than its size is damaged:
        // those entries are simply not found.
        if (static_cast<size_t>(entry.second) >= pass.m_NameIndices.size())
            continue;
        // Entries arrive in name order, not index order, so the list grows as needed and gaps hold
        // null. The size check above keeps a huge index from forcing a huge allocation.
        if (names.size() <= static_cast<size_t>(entry.second))
            names.resize(static_cast<size_t>(entry.second) + 1, nullptr);
        names[static_cast<size_t>(entry.second)] = &entry.first;
    }
    auto lookup = [&](int32_t index) -> const std::string* {
        if (index < 0 || static_cast<size_t>(index) >= names.size())
            return nullptr;
        return names[static_cast<size_t>(index)];
    };
    ForEachPresentSubProgram(pass, [&](SerializedSubProgram& sub) {
        ForEachNamedRecord(sub, [&](std::string& name, int32_t& index) {
            // An index without an entry, such as -1, leaves the record's name as it was.
            if (const std::string* found = lookup(index))
                name = *found;
        });
        // Cleared first so that the set holds only the keywords that the indices name.
        sub.m_Keywords.Reset();
        for (uint16_t index : sub.m_KeywordIndices)
        {
            const std::string* found = lookup(index);
            if (found == nullptr)
                continue;
            // A negative result means the registry gave no id; the keyword is skipped and the
            // others still count.
            const int32_t keyword = ShaderKeywordRegistry::GetOrCreate(found->c_str());
            if (keyword >= 0)
                sub.m_Keywords.Enable(keyword);
        }
    });
}
