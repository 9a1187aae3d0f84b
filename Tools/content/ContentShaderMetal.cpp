// The shader step's Metal programs: a pass may name a Metal shading
// language text next to its GLSL. Its vertex and fragment functions become
// one record each per keyword variant, with what the device needs to know of
// them read from the text the way a cross compiler reports it: the constant
// buffer a function takes ("constant T& Name [[ buffer(n) ]]") with the
// members of T at Metal's offsets, its textures and samplers, and for the
// vertex function the attributes of its stage_in structure, named by vertex
// channel semantic (POSITION0, NORMAL0, COLOR0, TEXCOORD0-3, TANGENT0).
#include "Tools/content/ContentShaderMetal.h"

#include <cctype>
#include <map>
#include <regex>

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

struct FunctionDecl
{
    std::string name;
    std::string parameters;
};

bool FindFunction(const std::string& source, bool vertex, FunctionDecl& out)
{
    static const std::regex kVertex("(^|\\n)\\s*vertex\\s+[A-Za-z_][A-Za-z0-9_<>]*\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\(");
    static const std::regex kFragment("(^|\\n)\\s*fragment\\s+[A-Za-z_][A-Za-z0-9_<>]*\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\(");
    std::smatch match;
    if (!std::regex_search(source, match, vertex ? kVertex : kFragment))
        return false;
    out.name = match[2].str();
    const size_t open = size_t(match.position(0) + match.length(0));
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
    static const std::regex kBuffer("constant\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*&\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*\\[\\[\\s*buffer\\((\\d+)\\)\\s*\\]\\]");
    for (std::sregex_iterator it(function.parameters.begin(), function.parameters.end(), kBuffer), end; it != end; ++it)
    {
        const std::string type = (*it)[1].str(), name = (*it)[2].str();
        const uint32_t slot = uint32_t(std::stoul((*it)[3].str()));
        const std::string body = StructBody(source, type);
        if (body.empty())
        {
            error = "names the constant buffer type " + type + ", which it does not declare";
            return false;
        }
        SubProgramRecordGroup group;
        group.name = name;
        uint32_t offset = 0;
        static const std::regex kMember("([A-Za-z0-9_]+)\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(\\[(\\d+)\\])?\\s*;");
        for (std::sregex_iterator m(body.begin(), body.end(), kMember), mend; m != mend; ++m)
        {
            const MemberType* t = FindType((*m)[1].str());
            if (t == nullptr)
            {
                error = "has a constant of type " + (*m)[1].str() + ", which the shader step does not lay out";
                return false;
            }
            const uint32_t count = (*m)[4].matched ? uint32_t(std::stoul((*m)[4].str())) : 0u;
            offset = (offset + t->align - 1) / t->align * t->align;
            SubProgramRecordParameter p;
            p.name = (*m)[2].str();
            p.baseType = t->baseType;
            p.rowCount = t->rows;
            p.columnCount = t->columns;
            p.isMatrix = t->matrix;
            p.arraySize = count;
            p.index = offset;
            group.parameters.push_back(p);
            offset += t->size * std::max(1u, count);
        }
        group.size = (offset + 15) / 16 * 16;
        record.groups.push_back(group);
        record.bindings.push_back(SubProgramRecordBinding{name, 1, slot, 0});
    }
    static const std::regex kTexture("texture(2d|3d|cube)<[a-z0-9]+>\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\[\\[\\s*texture\\((\\d+)\\)\\s*\\]\\]");
    static const std::regex kSampler("sampler\\s+sampler([A-Za-z0-9_]*)\\s*\\[\\[\\s*sampler\\((\\d+)\\)\\s*\\]\\]");
    std::map<std::string, uint32_t> samplers;
    for (std::sregex_iterator it(function.parameters.begin(), function.parameters.end(), kSampler), end; it != end; ++it)
        samplers[(*it)[1].str()] = uint32_t(std::stoul((*it)[2].str()));
    for (std::sregex_iterator it(function.parameters.begin(), function.parameters.end(), kTexture), end; it != end; ++it)
    {
        const std::string kind = (*it)[1].str(), name = (*it)[2].str();
        const uint32_t dim = kind == "3d" ? 3u : (kind == "cube" ? 4u : 2u);
        auto s = samplers.find(name);
        const uint32_t samplerIndex = s != samplers.end() ? s->second : 0xFFFFFFu;
        record.bindings.push_back(SubProgramRecordBinding{name, 0, uint32_t(std::stoul((*it)[3].str())), (samplerIndex << 8) | dim});
    }
    if (vertex)
    {
        static const std::regex kStageIn("([A-Za-z_][A-Za-z0-9_]*)\\s+[A-Za-z_][A-Za-z0-9_]*\\s*\\[\\[\\s*stage_in\\s*\\]\\]");
        std::smatch match;
        if (std::regex_search(function.parameters, match, kStageIn))
        {
            const std::string body = StructBody(source, match[1].str());
            static const std::regex kAttribute("([A-Za-z_][A-Za-z0-9_]*)\\s*\\[\\[\\s*attribute\\((\\d+)\\)\\s*\\]\\]");
            for (std::sregex_iterator it(body.begin(), body.end(), kAttribute), end; it != end; ++it)
            {
                const int channel = ChannelOfSemantic((*it)[1].str());
                if (channel < 0)
                {
                    error = "reads the attribute " + (*it)[1].str() + ", which names no vertex channel";
                    return false;
                }
                record.channels.emplace_back(uint32_t(channel), 12u + uint32_t(std::stoul((*it)[2].str())));
                record.sourceMap |= 1u << channel;
            }
        }
    }
    return true;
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
