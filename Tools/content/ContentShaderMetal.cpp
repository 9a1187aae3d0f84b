// The shader step's Metal programs: a pass may name a Metal shading
// language text next to its GLSL. Its vertex and fragment functions become
// one record each per keyword variant, with what the device needs to know of
// them read from the text the way a cross compiler reports it: the constant
// buffer a function takes ("constant T& Name [[ buffer(n) ]]") with the
// members of T at Metal's offsets, its textures and samplers, and for the
// vertex function the attributes of its stage_in structure, named by vertex
// channel semantic (POSITION0, NORMAL0, COLOR0, TEXCOORD0-3, TANGENT0).
#include "Tools/content/ContentShaderMetal.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstring>
#include <map>

namespace
{
struct MemberType
{
    const char* name;
    uint32_t size, align, baseType, rows, columns, matrix;
};

// Metal's sizes and alignments; base types 0 float, 1 int, 2 bool, 3 half.
const MemberType kTypes[] = {
    {"float4x4", 64, 16, 0, 4, 4, 1}, {"float3x3", 48, 16, 0, 3, 3, 1}, {"float4", 16, 16, 0, 1, 4, 0}, {"float3", 16, 16, 0, 1, 3, 0},
    {"float2", 8, 8, 0, 1, 2, 0},     {"float", 4, 4, 0, 1, 1, 0},      {"half4", 8, 8, 3, 1, 4, 0},   {"half3", 8, 8, 3, 1, 3, 0},
    {"half2", 4, 4, 3, 1, 2, 0},      {"half", 2, 2, 3, 1, 1, 0},       {"int4", 16, 16, 1, 1, 4, 0},  {"int", 4, 4, 1, 1, 1, 0},
    {"bool", 1, 1, 2, 1, 1, 0},
};

const MemberType* FindType(const std::string& name)
{
    for (const MemberType& t : kTypes)
        if (name == t.name)
            return &t;
    return nullptr;
}

int ChannelOfSemantic(const std::string& name)
{
    static const std::map<std::string, int> kChannels = {{"POSITION0", 0}, {"NORMAL0", 1}, {"COLOR0", 2}, {"TEXCOORD0", 3},
                                                         {"TEXCOORD1", 4}, {"TEXCOORD2", 5}, {"TEXCOORD3", 6}, {"TANGENT0", 7}};
    auto found = kChannels.find(name);
    return found != kChannels.end() ? found->second : -1;
}

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The body of "struct Name { ... };", empty when there is none. Scanned by
// hand: a pattern made for each name would be compiled again for every
// buffer and stage of every variant.
std::string StructBody(const std::string& source, const std::string& name)
{
    for (size_t at = source.find("struct"); at != std::string::npos; at = source.find("struct", at + 1))
    {
        size_t next = at + 6;
        if (next >= source.size() || !IsSpace(source[next]))
            continue;
        while (next < source.size() && IsSpace(source[next]))
            ++next;
        if (source.compare(next, name.size(), name) != 0)
            continue;
        next += name.size();
        while (next < source.size() && IsSpace(source[next]))
            ++next;
        if (next >= source.size() || source[next] != '{')
            continue;
        const size_t begin = next + 1;
        const size_t end = source.find('}', begin);
        return end == std::string::npos ? std::string() : source.substr(begin, end - begin);
    }
    return std::string();
}

// The highest indices of Metal's argument tables and vertex descriptor, and
// the largest constant buffer the step lays out: a text naming more would not
// build on a device, and its numbers would not fit the record.
constexpr uint64_t kMaxBufferIndex = 30;
constexpr uint64_t kMaxTextureIndex = 127;
constexpr uint64_t kMaxSamplerIndex = 15;
constexpr uint64_t kMaxAttributeIndex = 30;
constexpr uint64_t kMaxConstantBufferSize = 65536;

// Reads a declaration one piece at a time, only ever forwards: every search
// below tries a place once and moves on, so a text costs time in proportion
// to its length whatever it holds, and a long run of spaces or digits is
// only a loop (a backtracking pattern matcher recurses for each character
// of such a run and can take the square of the text's length).
class Cursor
{
public:
    Cursor(const std::string& text, size_t at) : m_Text(&text), m_At(at) {}

    size_t At() const { return m_At; }

    bool Spaces(bool atLeastOne)
    {
        const size_t from = m_At;
        while (m_At < m_Text->size() && IsSpace((*m_Text)[m_At]))
            ++m_At;
        return !atLeastOne || m_At > from;
    }

    bool Literal(const char* word)
    {
        const size_t length = std::char_traits<char>::length(word);
        if (m_Text->compare(m_At, length, word) != 0)
            return false;
        m_At += length;
        return true;
    }

    // A letter or underscore (or, with `digitFirst`, a digit), then letters,
    // digits, underscores and any of `more`.
    bool Name(std::string* out, const char* more = "", bool digitFirst = false)
    {
        const size_t from = m_At;
        const std::string& text = *m_Text;
        if (m_At < text.size() && IsWordChar(text[m_At]) && (digitFirst || std::isdigit(static_cast<unsigned char>(text[m_At])) == 0))
        {
            ++m_At;
            while (m_At < text.size() && (IsWordChar(text[m_At]) || (text[m_At] != '\0' && std::strchr(more, text[m_At]) != nullptr)))
                ++m_At;
        }
        if (out != nullptr)
            out->assign(text, from, m_At - from);
        return m_At > from;
    }

    // Decimal digits; a number above `cap` reads as cap + 1.
    bool Number(uint64_t cap, uint64_t& value)
    {
        const size_t from = m_At;
        value = 0;
        for (; m_At < m_Text->size() && std::isdigit(static_cast<unsigned char>((*m_Text)[m_At])) != 0; ++m_At)
            value = std::min(cap + 1, value * 10 + uint64_t((*m_Text)[m_At] - '0'));
        return m_At > from;
    }

    // "[[ kind(n) ]]", spaces allowed inside the brackets.
    bool Attribute(const char* kind, uint64_t cap, uint64_t& index)
    {
        if (!Literal("[["))
            return false;
        Spaces(false);
        if (!Literal(kind) || !Literal("(") || !Number(cap, index) || !Literal(")"))
            return false;
        Spaces(false);
        return Literal("]]");
    }

    static bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

private:
    const std::string* m_Text;
    size_t m_At;
};

// Calls `tryAt(at, end)` at each place where `word` starts in `text`, in
// order, until it returns false. A call that read a declaration there sets
// `end` to where it ends and the search goes on after it; otherwise the
// search goes on from the next place.
template <typename TryAt>
void ForEachDeclaration(const std::string& text, const char* word, TryAt tryAt)
{
    size_t at = text.find(word);
    while (at != std::string::npos)
    {
        size_t end = std::string::npos;
        if (!tryAt(at, end))
            return;
        at = text.find(word, end != std::string::npos && end > at ? end : at + 1);
    }
}

// As ForEachDeclaration, at the start of each run of letters, digits and
// underscores; a name cannot start with a digit unless `digitFirst`, so the
// run's digits are passed over first. A declaration that cannot be read from
// a run's start cannot be read from further inside it either: what follows
// the run is the same.
template <typename TryAt>
void ForEachName(const std::string& text, bool digitFirst, TryAt tryAt)
{
    size_t at = 0;
    while (at < text.size())
    {
        if (!Cursor::IsWordChar(text[at]))
        {
            ++at;
            continue;
        }
        size_t run = at;
        while (run < text.size() && Cursor::IsWordChar(text[run]))
            ++run;
        size_t first = at;
        while (!digitFirst && first < run && std::isdigit(static_cast<unsigned char>(text[first])) != 0)
            ++first;
        size_t end = std::string::npos;
        if (first < run && !tryAt(first, end))
            return;
        at = end != std::string::npos && end > first ? end : run;
    }
}

struct FunctionDecl
{
    std::string name;
    std::string parameters;
};

// "vertex Type name(" (or "fragment"), first on its line.
bool FindFunction(const std::string& source, bool vertex, FunctionDecl& out)
{
    const char* const keyword = vertex ? "vertex" : "fragment";
    size_t open = std::string::npos;
    ForEachDeclaration(source, keyword, [&](size_t at, size_t&) {
        size_t before = at;
        bool lineStart = false;
        while (before > 0 && IsSpace(source[before - 1]) && !lineStart)
            lineStart = source[--before] == '\n';
        if (!lineStart && before != 0)
            return true;
        Cursor cursor(source, at);
        std::string name;
        if (cursor.Literal(keyword) && cursor.Spaces(true) && cursor.Name(nullptr, "<>") && cursor.Spaces(true) && cursor.Name(&name) &&
            cursor.Spaces(false) && cursor.Literal("("))
        {
            out.name = name;
            open = cursor.At();
            return false;
        }
        return true;
    });
    if (open == std::string::npos)
        return false;
    int depth = 1;
    size_t at = open;
    for (; at < source.size() && depth > 0; ++at)
        depth += source[at] == '(' ? 1 : (source[at] == ')' ? -1 : 0);
    if (depth != 0)
        return false;
    out.parameters = source.substr(open, at - 1 - open);
    return true;
}

// Reflects one function into a record; false with a reason on text it cannot read.
bool Reflect(const std::string& source, const FunctionDecl& function, bool vertex, SubProgramRecordDesc& record, std::string& error)
{
    record.groups.clear();
    record.groups.push_back(SubProgramRecordGroup{}); // the loose values: none on Metal
    record.bindings.clear();
    record.channels.clear();
    error.clear();
    const std::string& parameters = function.parameters;
    // Metal refuses two arguments at one index; taking each index once also
    // bounds the work a function's text can ask for (a buffer's structure is
    // searched for in the whole text).
    std::bitset<kMaxTextureIndex + 1> textures;
    std::bitset<kMaxBufferIndex + 1> buffers;
    std::bitset<kMaxSamplerIndex + 1> samplerSlots;
    std::bitset<kMaxAttributeIndex + 1> attributes;
    const auto twice = [&error](const char* kind, uint64_t index) {
        error = "binds " + std::string(kind) + "(" + std::to_string(index) + ") twice";
        return false;
    };
    size_t entries = 1; // the loose values' group

    // "constant Type& name [[ buffer(n) ]]"
    ForEachDeclaration(parameters, "constant", [&](size_t at, size_t& end) {
        Cursor cursor(parameters, at);
        std::string type, name;
        uint64_t slot = 0;
        const bool read = cursor.Literal("constant") && cursor.Spaces(true) && cursor.Name(&type) && cursor.Spaces(false) && cursor.Literal("&") &&
                          cursor.Spaces(false) && cursor.Name(&name) && cursor.Spaces(false) && cursor.Attribute("buffer", kMaxBufferIndex, slot);
        if (!read)
            return true;
        end = cursor.At();
        if (slot > kMaxBufferIndex)
        {
            error = "binds the constant buffer " + name + " above buffer(" + std::to_string(kMaxBufferIndex) + ")";
            return false;
        }
        if (buffers.test(slot))
            return twice("buffer", slot);
        buffers.set(slot);
        const std::string body = StructBody(source, type);
        if (body.empty())
        {
            error = "names the constant buffer type " + type + ", which it does not declare";
            return false;
        }
        SubProgramRecordGroup group;
        group.name = name;
        uint64_t offset = 0;
        // "type name;" or "type name[n];"
        ForEachName(body, true, [&](size_t memberAt, size_t& memberEnd) {
            Cursor member(body, memberAt);
            std::string typeName, memberName;
            uint64_t count = 0;
            bool read = member.Name(&typeName, "", true) && member.Spaces(true) && member.Name(&memberName);
            if (read)
            {
                member.Spaces(false);
                Cursor array = member;
                if (array.Literal("[") && array.Number(kMaxConstantBufferSize, count) && array.Literal("]"))
                    member = array;
                else
                    count = 0;
                member.Spaces(false);
                read = member.Literal(";");
            }
            if (!read)
                return true;
            memberEnd = member.At();
            const MemberType* t = FindType(typeName);
            if (t == nullptr)
            {
                error = "has a constant of type " + typeName + ", which the shader step does not lay out";
                return false;
            }
            offset = (offset + t->align - 1) / t->align * t->align;
            SubProgramRecordParameter p;
            p.name = memberName;
            p.baseType = t->baseType;
            p.rowCount = t->rows;
            p.columnCount = t->columns;
            p.isMatrix = t->matrix;
            p.arraySize = uint32_t(count);
            p.index = uint32_t(offset);
            offset += t->size * std::max<uint64_t>(1, count);
            if (offset > kMaxConstantBufferSize)
            {
                error = "has a constant buffer " + name + " larger than " + std::to_string(kMaxConstantBufferSize) + " bytes";
                return false;
            }
            // The player reads at most this many buffers and constants of a record.
            if (++entries > kMaxRecordParameters)
            {
                error = "has more than " + std::to_string(kMaxRecordParameters) + " constants and buffers together";
                return false;
            }
            group.parameters.push_back(p);
            return true;
        });
        if (!error.empty())
            return false;
        group.size = uint32_t((offset + 15) / 16 * 16);
        if (++entries > kMaxRecordParameters)
        {
            error = "has more than " + std::to_string(kMaxRecordParameters) + " constants and buffers together";
            return false;
        }
        record.groups.push_back(group);
        record.bindings.push_back(SubProgramRecordBinding{name, 1, uint32_t(slot), 0});
        return true;
    });
    if (!error.empty())
        return false;

    // "sampler samplerName [[ sampler(n) ]]", the sampler of the texture "Name".
    std::map<std::string, uint32_t> samplers;
    ForEachDeclaration(parameters, "sampler", [&](size_t at, size_t& end) {
        Cursor cursor(parameters, at);
        std::string name;
        uint64_t index = 0;
        const bool read = cursor.Literal("sampler") && cursor.Spaces(true) && cursor.Literal("sampler") && (cursor.Name(&name, "", true), true) &&
                          cursor.Spaces(false) && cursor.Attribute("sampler", kMaxSamplerIndex, index);
        if (!read)
            return true;
        end = cursor.At();
        if (index > kMaxSamplerIndex)
        {
            error = "binds the sampler sampler" + name + " above sampler(" + std::to_string(kMaxSamplerIndex) + ")";
            return false;
        }
        if (samplerSlots.test(index))
            return twice("sampler", index);
        samplerSlots.set(index);
        samplers[name] = uint32_t(index);
        return true;
    });
    if (!error.empty())
        return false;

    // "texture2d<half> Name [[ texture(n) ]]" (or 3d, cube)
    ForEachDeclaration(parameters, "texture", [&](size_t at, size_t& end) {
        Cursor cursor(parameters, at);
        std::string element, name;
        uint64_t index = 0;
        uint32_t dim = 2;
        bool read = cursor.Literal("texture");
        if (read)
        {
            if (cursor.Literal("2d"))
                dim = 2;
            else if (cursor.Literal("3d"))
                dim = 3;
            else if (cursor.Literal("cube"))
                dim = 4;
            else
                read = false;
        }
        read = read && cursor.Literal("<") && cursor.Name(&element, "", true) &&
               std::all_of(element.begin(), element.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0 || std::isdigit(static_cast<unsigned char>(c)) != 0; }) &&
               cursor.Literal(">") && cursor.Spaces(true) && cursor.Name(&name) && cursor.Spaces(false) && cursor.Attribute("texture", kMaxTextureIndex, index);
        if (!read)
            return true;
        end = cursor.At();
        if (index > kMaxTextureIndex)
        {
            error = "binds the texture " + name + " above texture(" + std::to_string(kMaxTextureIndex) + ")";
            return false;
        }
        if (textures.test(index))
            return twice("texture", index);
        textures.set(index);
        auto s = samplers.find(name);
        const uint32_t samplerIndex = s != samplers.end() ? s->second : 0xFFFFFFu;
        record.bindings.push_back(SubProgramRecordBinding{name, 0, uint32_t(index), (samplerIndex << 8) | dim});
        return true;
    });
    if (!error.empty() || !vertex)
        return error.empty();

    // "Type name [[ stage_in ]]", then that structure's "SEMANTIC [[ attribute(n) ]]".
    std::string stageIn;
    ForEachName(parameters, false, [&](size_t at, size_t&) {
        Cursor cursor(parameters, at);
        std::string type;
        const bool read = cursor.Name(&type) && cursor.Spaces(true) && cursor.Name(nullptr) && cursor.Spaces(false) && cursor.Literal("[[") &&
                          cursor.Spaces(false) && cursor.Literal("stage_in") && cursor.Spaces(false) && cursor.Literal("]]");
        if (read)
            stageIn = type;
        return !read;
    });
    if (stageIn.empty())
        return true;
    const std::string body = StructBody(source, stageIn);
    ForEachName(body, false, [&](size_t at, size_t& end) {
        Cursor cursor(body, at);
        std::string semantic;
        uint64_t index = 0;
        const bool read = cursor.Name(&semantic) && cursor.Spaces(false) && cursor.Attribute("attribute", kMaxAttributeIndex, index);
        if (!read)
            return true;
        end = cursor.At();
        const int channel = ChannelOfSemantic(semantic);
        if (channel < 0)
        {
            error = "reads the attribute " + semantic + ", which names no vertex channel";
            return false;
        }
        if (index > kMaxAttributeIndex)
        {
            error = "reads the attribute " + semantic + " above attribute(" + std::to_string(kMaxAttributeIndex) + ")";
            return false;
        }
        if (attributes.test(index))
        {
            error = "reads attribute(" + std::to_string(index) + ") twice";
            return false;
        }
        attributes.set(index);
        record.channels.emplace_back(uint32_t(channel), 12u + uint32_t(index));
        record.sourceMap |= 1u << channel;
        return true;
    });
    return error.empty();
}
} // namespace

bool BuildMetalProgramRecords(const std::string& source, const std::vector<std::string>& keywords, SubProgramRecordDesc& vertex,
                              SubProgramRecordDesc& fragment, std::string& error)
{
    if (source.find("#include <metal_stdlib>") == std::string::npos)
    {
        error = "does not include <metal_stdlib>";
        return false;
    }
    FunctionDecl v, f;
    if (!FindFunction(source, true, v) || !FindFunction(source, false, f))
    {
        error = "needs a vertex and a fragment function";
        return false;
    }
    std::string defines;
    for (const std::string& keyword : keywords)
        defines += "#define " + keyword + " 1\n";
    const std::string text = defines + source;
    for (int stage = 0; stage < 2; ++stage)
    {
        SubProgramRecordDesc& record = stage == 0 ? vertex : fragment;
        const FunctionDecl& function = stage == 0 ? v : f;
        record.gpuProgramType = stage == 0 ? kMetalVertexProgramType : kMetalFragmentProgramType;
        record.keywords = keywords;
        if (!Reflect(source, function, stage == 0, record, error))
        {
            error = (stage == 0 ? "'s vertex function " : "'s fragment function ") + error;
            return false;
        }
        // {source offset, NUL-terminated entry name, source}.
        const uint32_t offset = uint32_t(4 + function.name.size() + 1);
        record.program.assign(reinterpret_cast<const char*>(&offset), 4);
        record.program += function.name;
        record.program.push_back('\0');
        record.program += text;
    }
    return true;
}
