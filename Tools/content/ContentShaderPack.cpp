// The content builder's shader step: a small JSON description of a shader
// (name, properties, sub-shaders, passes with their render state and keyword
// variants, one GLSL text per pass) becomes the shader's parsed form and its
// programs for OpenGL ES 3, one record per variant, LZ4-compressed. The
// engine's own write path stores no programs, so the packed data rides on the
// shader object into the serialized file.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <lz4hc.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Runtime/shaders/ProgramBlob.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Tools/content/ContentShaderMetal.h"
#include "Tools/content/ContentTools.h"

namespace
{
// 1u << 20 is 1048576 bytes. The cap holds for each content file read here and again for a program
// at the moment an included piece is added to it.
constexpr uintmax_t kLargestShaderFile = 1u << 20;
// OpenGL ES 3 programs: GLSL ES 3.00 text.
constexpr uint32_t kGlslES3ProgramType = 4;

// Thrown by ShaderPackFail from any depth of the readers and caught in PackShaderDescription, so
// the readers need no error returns of their own.
struct PackError
{
    std::string text;
};

// The noreturn mark lets callers such as StateValue end in this call without a return statement,
// and lets code after a failed check rely on what was checked.
[[noreturn]] void ShaderPackFail(const std::string& text) { throw PackError{text}; }

// Null means programs are packed without a check. It is shared by every pack in the process until
// SetShaderProgramValidator changes it.
ShaderProgramValidator s_Validator = nullptr;

// The text is returned byte for byte. The last argument says what role the file plays and is used
// in the error messages alone.
std::string ReadContentFile(const std::filesystem::path& contentDir, const std::string& relative, const std::string& what)
{
    // This must come before the join below: the / operator of std::filesystem drops the left side
    // when the right side is an absolute path.
    if (!IsContentRelativePath(relative))
        ShaderPackFail(what + " \"" + relative + "\" must be a relative path inside the content folder");
    const std::filesystem::path path = contentDir / relative;
    // With an error_code the file system calls report a missing file here instead of throwing
    // filesystem_error, which PackShaderDescription does not catch.
    std::error_code code;
    const uintmax_t size = std::filesystem::file_size(path, code);
    if (code || !std::filesystem::is_regular_file(path, code))
        ShaderPackFail(what + " \"" + relative + "\" cannot be read");
    // The size is checked before anything is read into memory. A file of exactly 1048576 bytes
    // still passes.
    if (size > kLargestShaderFile)
        ShaderPackFail(what + " \"" + relative + "\" is larger than " + std::to_string(kLargestShaderFile) + " bytes");
    // Binary mode leaves line ends as they are, so a "\r" can reach the program text;
    // InsertAfterHeader skips it as white space.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // For an empty file this inserts nothing and sets the stream's fail bit, and the result is
    // still the empty string.
    text << in.rdbuf();
    return text.str();
}

// A program's lines `#include "file"` (a content-relative path) are replaced
// by that file, so programs can share a piece such as the shadow lookup. An
// included file includes nothing itself, so no chain or cycle can grow.
std::string ExpandIncludes(const std::filesystem::path& contentDir, const std::string& program, const std::string& programFile,
                           const std::string& where)
{
    // The match is exact and starts at the first column: an indented directive, or one with two
    // spaces before the quote, stays in the program as ordinary text.
    static const std::string kDirective = "#include \"";
    std::string out;
    size_t lineStart = 0;
    while (lineStart < program.size())
    {
        size_t lineEnd = program.find('\n', lineStart);
        // The line keeps its newline, so copied lines join up unchanged. For "a\nb" the lines are
        // [0, 2) and [2, 3), the last one ending at the text's size.
        lineEnd = lineEnd == std::string::npos ? program.size() : lineEnd + 1;
        const std::string line = program.substr(lineStart, lineEnd - lineStart);
        // Moved on before the branches below, so the continue for ordinary lines cannot repeat a
        // line.
        lineStart = lineEnd;
        if (line.compare(0, kDirective.size(), kDirective) != 0)
        {
            out += line;
            continue;
        }
        // The search starts behind the opening quote. In #include "a.glsl" the directive takes 10
        // characters and the closing quote is at 16, so the name is the 6 characters from 10. The
        // rest of the line after that quote is dropped.
        const size_t close = line.find('"', kDirective.size());
        if (close == std::string::npos)
            ShaderPackFail(where + ": \"" + programFile + "\" has an #include without its closing quote");
        const std::string name = line.substr(kDirective.size(), close - kDirective.size());
        std::string piece = ReadContentFile(contentDir, name, where + ": included file");
        // Two tests are needed: the first finds a directive at the start of a later line, the
        // second one at the very start of the file, where no newline precedes it. Pieces are not
        // scanned again, so a nested directive would otherwise end up in the program as text.
        if (piece.find("\n" + kDirective) != std::string::npos || piece.compare(0, kDirective.size(), kDirective) == 0)
            ShaderPackFail(where + ": included file \"" + name + "\" includes another file; only programs include");
        // Without this newline the program's next line would be glued to the last line of the
        // piece.
        if (!piece.empty() && piece.back() != '\n')
            piece += '\n';
        // Each file is capped, but one could be included many times.
        if (out.size() + piece.size() > kLargestShaderFile)
            ShaderPackFail(where + ": \"" + programFile + "\" with its included files is larger than " + std::to_string(kLargestShaderFile) + " bytes");
        out += piece;
    }
    return out;
}

// The argument must be a JSON object, which callers check first. The pointer leads into the
// document and is valid as long as the document is. A member whose value is JSON null counts as
// present and gives a non-null pointer.
const rapidjson::Value* Member(const rapidjson::Value& object, const char* name)
{
    auto found = object.FindMember(name);
    return found != object.MemberEnd() ? &found->value : nullptr;
}

// The fallback stands in for an absent member alone; a member of another type, JSON null included,
// is an error. With the default fallback, callers cannot tell an absent member from an empty
// string, and the required ones test for empty.
std::string String(const rapidjson::Value& object, const char* name, const std::string& where, const std::string& fallback = "")
{
    const rapidjson::Value* value = Member(object, name);
    if (value == nullptr)
        return fallback;
    if (!value->IsString())
        ShaderPackFail(where + ": \"" + name + "\" must be a string");
    return value->GetString();
}

// A state value: a number, or "[_Property]" to take it from the material.
SerializedShaderFloatValue StateValue(const rapidjson::Value& value, const std::string& where)
{
    if (value.IsNumber())
        return SerializedShaderFloatValue(static_cast<float>(value.GetDouble()));
    if (value.IsString())
    {
        const std::string text = value.GetString();
        // At least one character must stand between the brackets: "[_Cull]" gives the name
        // "_Cull", while "[]" falls through to the error.
        if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        {
            SerializedShaderFloatValue property;
            // The name is kept as its index in the property name table; the value's other members
            // stay as constructed.
            property.name = MakeFastPropertyName(text.substr(1, text.size() - 2).c_str()).index;
            return property;
        }
    }
    ShaderPackFail(where + ": a state value is a number or \"[_Property]\"");
}

// Callers pass the result of Member directly, so null means the tags were left out and the map
// stays as it was.
void ReadTags(const rapidjson::Value* tags, SerializedTagMap& out, const std::string& where)
{
    if (tags == nullptr)
        return;
    if (!tags->IsObject())
        ShaderPackFail(where + ": \"tags\" must be an object of strings");
    for (const auto& tag : tags->GetObject())
    {
        if (!tag.value.IsString())
            ShaderPackFail(where + ": tag \"" + tag.name.GetString() + "\" must be a string");
        // Tag names and tag values go through the same ID table.
        out.tags.Set(Lumicode::GetShaderTagID(tag.name.GetString()), Lumicode::GetShaderTagID(tag.value.GetString()));
    }
}

// Authoring defaults: depth test less-or-equal with writes, back faces
// culled, opaque blending, stencil always passing.
void ReadState(const rapidjson::Value* state, SerializedShaderState& out, const std::string& where)
{
    // The defaults are written before the null check, so a pass without "state" gets them too, and
    // an entry below replaces just the value it names.
    out.zTest = SerializedShaderFloatValue(4.0f);
    out.zWrite = SerializedShaderFloatValue(1.0f);
    out.culling = SerializedShaderFloatValue(2.0f);
    // 255 sets all eight bits of an 8-bit stencil value, so nothing is masked out by default.
    out.stencilReadMask = SerializedShaderFloatValue(255.0f);
    out.stencilWriteMask = SerializedShaderFloatValue(255.0f);
    for (SerializedStencilOp* op : {&out.stencilOp, &out.stencilOpFront, &out.stencilOpBack})
        op->comp = SerializedShaderFloatValue(8.0f);
    if (state == nullptr)
        return;
    if (!state->IsObject())
        ShaderPackFail(where + ": \"state\" must be an object");
    // Blend entries go to the first render target's state; the other targets' states are not
    // touched here.
    SerializedShaderRTBlendState& blend = out.rtBlend[0];
    // Entries are applied in the order they stand in the JSON, so where two write the same field
    // the later one counts.
    for (const auto& entry : state->GetObject())
    {
        const std::string key = entry.name.GetString();
        const std::string at = where + ", state \"" + key + "\"";
        const rapidjson::Value& value = entry.value;
        // Reads a two-element array into two state values, in order. Either element can be a
        // number or a property reference, as each goes through StateValue.
        auto pair = [&](SerializedShaderFloatValue& a, SerializedShaderFloatValue& b) {
            if (!value.IsArray() || value.Size() != 2)
                ShaderPackFail(at + ": must be a pair [source, destination]");
            a = StateValue(value[0], at);
            b = StateValue(value[1], at);
        };
        if (key == "cull")
            out.culling = StateValue(value, at);
        else if (key == "zWrite")
            out.zWrite = StateValue(value, at);
        else if (key == "zTest")
            out.zTest = StateValue(value, at);
        else if (key == "blend")
        {
            // The color factors are copied to alpha as well, so one "blend" entry sets both. A
            // separate "blendAlpha" therefore has to follow "blend" in the description to keep its
            // values.
            pair(blend.srcBlend, blend.destBlend);
            blend.srcBlendAlpha = blend.srcBlend;
            blend.destBlendAlpha = blend.destBlend;
        }
        else if (key == "blendAlpha")
            pair(blend.srcBlendAlpha, blend.destBlendAlpha);
        else if (key == "blendOp")
            blend.blendOp = blend.blendOpAlpha = StateValue(value, at);
        else if (key == "colorMask")
            blend.colMask = StateValue(value, at);
        else if (key == "offset")
            pair(out.offsetFactor, out.offsetUnits);
        else if (key == "alphaToMask")
            out.alphaToMask = StateValue(value, at);
        else if (key == "stencilRef")
            out.stencilRef = StateValue(value, at);
        else if (key == "stencilReadMask")
            out.stencilReadMask = StateValue(value, at);
        else if (key == "stencilWriteMask")
            out.stencilWriteMask = StateValue(value, at);
        else if (key == "stencil")
        {
            if (!value.IsObject())
                ShaderPackFail(at + ": must be an object {\"comp\", \"pass\", \"fail\", \"zFail\"}");
            for (const auto& op : value.GetObject())
            {
                const std::string name = op.name.GetString();
                SerializedShaderFloatValue converted = StateValue(op.value, at);
                // A pointer to member picks the field once, so the loop below can write it into
                // each set. It is null for an unknown name and must be tested before use.
                SerializedShaderFloatValue SerializedStencilOp::*field = name == "comp"   ? &SerializedStencilOp::comp
                                                                         : name == "pass" ? &SerializedStencilOp::pass
                                                                         : name == "fail" ? &SerializedStencilOp::fail
                                                                         : name == "zFail" ? &SerializedStencilOp::zFail
                                                                                           : nullptr;
                if (field == nullptr)
                    ShaderPackFail(at + ": unknown stencil operation \"" + name + "\"");
                // One description serves the general, front and back sets, so both faces get the
                // same operations.
                for (SerializedStencilOp* set : {&out.stencilOp, &out.stencilOpFront, &out.stencilOpBack})
                    set->*field = converted;
            }
        }
        else
            ShaderPackFail(at + ": unknown state (cull, zWrite, zTest, blend, blendAlpha, blendOp, colorMask, offset, alphaToMask, stencil, "
                      "stencilRef, stencilReadMask, stencilWriteMask)");
    }
}

void ReadProperty(const rapidjson::Value& entry, SerializedProperty& out, const std::string& where)
{
    if (!entry.IsObject())
        ShaderPackFail(where + ": a property is an object");
    // The name is read first because the messages for everything after it quote the property by
    // name.
    out.m_Name = String(entry, "name", where);
    if (out.m_Name.empty())
        ShaderPackFail(where + ": a property needs a \"name\"");
    const std::string at = where + ", property \"" + out.m_Name + "\"";
    out.m_Description = String(entry, "description", at, out.m_Name);
    const std::string type = String(entry, "type", at);
    // The order matters: the position of the name becomes the stored type, so "float" gives 2 and
    // "range" gives 3. The texture branch below compares that number with
    // kSerializedPropertyTexture.
    static const char* const kTypes[] = {"color", "vector", "float", "range", "texture"};
    out.m_Type = -1;
    for (int i = 0; i < 5; ++i)
        if (type == kTypes[i])
            out.m_Type = i;
    // Still -1 when no name matched, which covers a missing "type" too, since String then gives an
    // empty text.
    if (out.m_Type < 0)
        ShaderPackFail(at + ": \"type\" is one of color, vector, float, range, texture");
    // The flag is set by a JSON true; false and values of other types are passed over without an
    // error.
    if (const rapidjson::Value* gamma = Member(entry, "gamma"); gamma != nullptr && gamma->IsBool() && gamma->GetBool())
        out.m_Flags |= 0x20;
    // A texture's default is a texture name rather than numbers, so this branch returns before
    // "default" is looked at.
    if (out.m_Type == kSerializedPropertyTexture)
    {
        out.m_DefTexture.m_DefaultName = String(entry, "texture", at, "white");
        if (const rapidjson::Value* dimension = Member(entry, "dimension"))
        {
            if (!dimension->IsInt())
                ShaderPackFail(at + ": \"dimension\" must be a texture dimension number");
            out.m_DefTexture.m_TexDim = dimension->GetInt();
        }
        else
            out.m_DefTexture.m_TexDim = 2;
        return;
    }
    const rapidjson::Value* value = Member(entry, "default");
    if (value == nullptr)
        return;
    // A single number fills the first component and leaves the other three as constructed.
    if (value->IsNumber())
        out.m_DefValue[0] = static_cast<float>(value->GetDouble());
    else if (value->IsArray() && value->Size() <= 4)
    {
        // The size test above keeps the index within the four components. A shorter array such as
        // [1, 0.5] sets the first two and leaves the rest.
        for (rapidjson::SizeType i = 0; i < value->Size(); ++i)
        {
            if (!(*value)[i].IsNumber())
                ShaderPackFail(at + ": \"default\" holds numbers");
            out.m_DefValue[i] = static_cast<float>((*value)[i].GetDouble());
        }
    }
    else
        ShaderPackFail(at + ": \"default\" is a number or up to four numbers");
}

// Packs one description. The record lists grow across all sub-shaders and passes and are not
// cleared, so each description needs its own instance.
class ShaderPacker
{
public:
    ShaderPacker(const std::filesystem::path& contentDir, const std::string& source) : m_ContentDir(contentDir), m_Source(source) {}

    // The description is read straight into the shader's parsed form while the program records
    // pile up in the members; the records are compressed once every pass is read. A failure midway
    // leaves the parsed form partly filled.
    void Pack(Shader& shader)
    {
        const std::string text = ReadContentFile(m_ContentDir, m_Source, "shader description");
        rapidjson::Document document;
        // The iterative parser keeps its nesting on the heap, so a deeply nested document cannot
        // exhaust the call stack.
        document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
        if (document.HasParseError())
            ShaderPackFail(m_Source + ": not valid JSON (" + rapidjson::GetParseError_En(document.GetParseError()) + ")");
        if (!document.IsObject())
            ShaderPackFail(m_Source + ": must be an object");
        SerializedShader& parsed = *shader.GetParsedForm();
        parsed.m_Name = String(document, "name", m_Source);
        if (parsed.m_Name.empty())
            ShaderPackFail(m_Source + ": needs the shader's \"name\"");
        // Kept for ReadPass, which hands it to the validator for its messages.
        m_ShaderName = parsed.m_Name;
        parsed.m_FallbackName = String(document, "fallback", m_Source);
        if (const rapidjson::Value* quiet = Member(document, "disableNoSubshadersMessage"); quiet != nullptr && quiet->IsBool())
            parsed.m_DisableNoSubshadersMessage = quiet->GetBool();
        if (const rapidjson::Value* properties = Member(document, "properties"))
        {
            if (!properties->IsArray())
                ShaderPackFail(m_Source + ": \"properties\" must be an array");
            for (const auto& entry : properties->GetArray())
            {
                // The element is added first and filled in place; the reference stays valid
                // because ReadProperty does not touch the list.
                parsed.m_PropInfo.m_Props.emplace_back();
                ReadProperty(entry, parsed.m_PropInfo.m_Props.back(), m_Source);
            }
        }
        const rapidjson::Value* subShaders = Member(document, "subShaders");
        if (subShaders == nullptr || !subShaders->IsArray() || subShaders->Empty())
            ShaderPackFail(m_Source + ": needs a \"subShaders\" array");
        int index = 0;
        for (const auto& entry : subShaders->GetArray())
        {
            parsed.m_SubShaders.emplace_back();
            // Sub-shaders and passes are counted from 0 in messages, so the first is "sub-shader
            // 0".
            ReadSubShader(entry, parsed.m_SubShaders.back(), m_Source + ", sub-shader " + std::to_string(index++));
        }
        shader.SetName(parsed.m_Name.c_str());
        // The OpenGL ES platform is written for every shader, even one with no normal pass. Metal
        // is added when at least one pass gave Metal programs. Each platform has its own blob, so
        // its record numbers start at 0.
        std::vector<PackedShaderPlatform> platforms = {Compress(kShaderCompilerPlatformGLES3x, WriteProgramBlob(m_Records))};
        if (!m_MetalRecords.empty())
            platforms.push_back(Compress(kShaderCompilerPlatformMetal, WriteProgramBlob(m_MetalRecords)));
        shader.SetPackedPlatforms(platforms);
    }

private:
    void ReadSubShader(const rapidjson::Value& entry, SerializedSubShader& out, const std::string& where)
    {
        if (!entry.IsObject())
            ShaderPackFail(where + ": must be an object");
        ReadTags(Member(entry, "tags"), out.m_Tags, where);
        // A "lod" that is missing or not an integer leaves the constructed value.
        if (const rapidjson::Value* lod = Member(entry, "lod"); lod != nullptr && lod->IsInt())
            out.m_LOD = lod->GetInt();
        // The array must be there but may be empty, unlike "subShaders".
        const rapidjson::Value* passes = Member(entry, "passes");
        if (passes == nullptr || !passes->IsArray())
            ShaderPackFail(where + ": needs a \"passes\" array");
        int index = 0;
        for (const auto& pass : passes->GetArray())
        {
            out.m_Passes.emplace_back();
            ReadPass(pass, out.m_Passes.back(), where + ", pass " + std::to_string(index++));
        }
    }

    // The kind is decided by which member is present, tested in the order grab, use, normal, so
    // "grab" wins if both stand in one pass. Grab and use passes return early and contribute no
    // programs.
    void ReadPass(const rapidjson::Value& entry, SerializedPass& out, const std::string& where)
    {
        if (!entry.IsObject())
            ShaderPackFail(where + ": must be an object");
        out.m_Name = String(entry, "name", where);
        if (Member(entry, "grab") != nullptr)
        {
            out.m_Type = kSerializedPassGrab;
            out.m_TextureName = String(entry, "grab", where);
            // A grab pass keeps its tags on the pass itself, whereas a normal pass stores them in
            // its state.
            ReadTags(Member(entry, "tags"), out.m_Tags, where);
            return;
        }
        if (Member(entry, "use") != nullptr)
        {
            out.m_Type = kSerializedPassUse;
            out.m_UseName = String(entry, "use", where);
            return;
        }
        out.m_Type = kSerializedPassNormal;
        out.m_State.m_Name = out.m_Name;
        ReadTags(Member(entry, "tags"), out.m_State.m_Tags, where);
        ReadState(Member(entry, "state"), out.m_State, where);
        const std::string glslFile = String(entry, "glsl", where);
        if (glslFile.empty())
            ShaderPackFail(where + ": needs its \"glsl\" program file");
        // Includes are expanded once per pass, and each variant is then built from the same
        // expanded text.
        const std::string glsl = ExpandIncludes(m_ContentDir, ReadContentFile(m_ContentDir, glslFile, where + ": program"), glslFile, where);
        // Tested after the expansion, so either part may come from an included file. The search is
        // for this exact spelling.
        if (glsl.find("#ifdef VERTEX") == std::string::npos || glsl.find("#ifdef FRAGMENT") == std::string::npos)
            ShaderPackFail(where + ": \"" + glslFile + "\" needs an #ifdef VERTEX and an #ifdef FRAGMENT part");

        std::vector<std::vector<std::string>> variants;
        if (const rapidjson::Value* list = Member(entry, "variants"))
        {
            if (!list->IsArray())
                ShaderPackFail(where + ": \"variants\" is an array of keyword lists");
            for (const auto& variant : list->GetArray())
            {
                if (!variant.IsArray())
                    ShaderPackFail(where + ": \"variants\" is an array of keyword lists");
                std::vector<std::string> keywords;
                for (const auto& keyword : variant.GetArray())
                {
                    // Each name is pasted into a #define line below, where a space or newline in
                    // it would change the program's text.
                    if (!keyword.IsString() || !IsShaderKeywordName(keyword.GetString()))
                        ShaderPackFail(where + ": a keyword is a name of letters, digits and underscores");
                    keywords.push_back(keyword.GetString());
                }
                // The player refuses records with more.
                if (keywords.size() > kMaxRecordKeywords)
                    ShaderPackFail(where + ": a variant has at most " + std::to_string(kMaxRecordKeywords) + " keywords");
                variants.push_back(std::move(keywords));
            }
        }
        // A pass without variants, or with an empty list, gets one variant without keywords, so a
        // normal pass has at least one program.
        if (variants.empty())
            variants.emplace_back();

        // Vertex and fragment variants name one record: the device builds
        // both stages from the one text.
        out.m_ProgramMask = (1u << 1) | (1u << 2);
        for (const std::vector<std::string>& keywords : variants)
        {
            SubProgramRecordDesc record;
            record.gpuProgramType = kGlslES3ProgramType;
            record.keywords = keywords;
            // The keywords FOG and SHADOWS give "#define FOG 1\n#define SHADOWS 1\n"; a variant
            // without keywords gives an empty text.
            std::string defines;
            for (const std::string& keyword : keywords)
                defines += "#define " + keyword + " 1\n";
            // GLSL wants #version ahead of everything but comments and white space, so the defines
            // cannot simply go in front.
            record.program = InsertAfterHeader(glsl, defines);
            std::string problem;
            // The validator sees exactly the text that is stored, defines included, so each
            // variant is checked separately. Its message continues this one, as in "lit.glsl" with
            // FOG SHADOWS does not compile on OpenGL ES 3.
            if (s_Validator != nullptr && !s_Validator(m_ShaderName, record.program, problem))
                ShaderPackFail(where + ": \"" + glslFile + "\"" + (keywords.empty() ? std::string() : " with " + JoinKeywords(keywords)) + " " + problem);
            std::vector<uint8_t> bytes;
            WriteSubProgramRecord(record, bytes);

            SerializedSubProgram sub;
            // The list's size before the push at the end of the loop is the position this record
            // will get, so the push has to stay after this line.
            sub.m_BlobIndex = static_cast<uint32_t>(m_Records.size());
            sub.m_GpuProgramType = static_cast<int32_t>(kGlslES3ProgramType);
            for (const std::string& keyword : keywords)
                sub.m_Keywords.Enable(ShaderKeywordRegistry::GetOrCreate(keyword.c_str()));
            // The indexes 1 and 2 are the vertex and fragment stages and match the two bits set in
            // m_ProgramMask.
            out.m_Programs[1].m_SubPrograms.push_back(sub);
            out.m_Programs[2].m_SubPrograms.push_back(sub);
            m_Records.push_back(std::move(bytes));
        }
        // Optional. The same variants are used as for GLSL, including the single one without
        // keywords. The text is handed over as read, without going through ExpandIncludes.
        const std::string metalFile = String(entry, "metal", where);
        if (!metalFile.empty())
            AddMetalPrograms(out, ReadContentFile(m_ContentDir, metalFile, where + ": Metal program"), metalFile, variants, where);
    }

    // Each variant's vertex and fragment functions, a record each in the
    // Metal platform's programs.
    void AddMetalPrograms(SerializedPass& out, const std::string& source, const std::string& file, const std::vector<std::vector<std::string>>& variants,
                          const std::string& where)
    {
        for (const std::vector<std::string>& keywords : variants)
        {
            SubProgramRecordDesc records[2];
            std::string problem;
            // Fills both records from one source text: index 0 is the vertex function, index 1 the
            // fragment function.
            if (!BuildMetalProgramRecords(source, keywords, records[0], records[1], problem))
                ShaderPackFail(where + ": \"" + file + "\"" + problem);
            for (int stage = 0; stage < 2; ++stage)
            {
                std::vector<uint8_t> bytes;
                WriteSubProgramRecord(records[stage], bytes);
                SerializedSubProgram sub;
                // Counts in the Metal list, not in m_Records. In a shader's first pass with one
                // variant, the vertex list holds a GLSL entry and a Metal entry that both have
                // index 0, each meant for its own platform's blob. The fragment entry for Metal
                // has index 1.
                sub.m_BlobIndex = static_cast<uint32_t>(m_MetalRecords.size());
                // Taken from the record, since the two Metal stages are separate programs, unlike
                // the shared GLSL record.
                sub.m_GpuProgramType = static_cast<int32_t>(records[stage].gpuProgramType);
                for (const std::string& keyword : keywords)
                    sub.m_Keywords.Enable(ShaderKeywordRegistry::GetOrCreate(keyword.c_str()));
                // Stage 0 goes to list 1 and stage 1 to list 2, behind the GLSL entries that
                // ReadPass has already added.
                out.m_Programs[stage + 1].m_SubPrograms.push_back(sub);
                m_MetalRecords.push_back(std::move(bytes));
            }
        }
    }

    static std::string JoinKeywords(const std::vector<std::string>& keywords)
    {
        std::string joined;
        for (const std::string& keyword : keywords)
            joined += (joined.empty() ? "" : " ") + keyword;
        return joined;
    }

    // After the "#version" and "#extension" lines that must come first.
    static std::string InsertAfterHeader(const std::string& text, const std::string& insert)
    {
        // Marks the end of the last header line found so far; it stays 0 when the text has none,
        // and the insert then goes in front.
        size_t at = 0;
        while (at < text.size())
        {
            // White space is skipped on a separate position, so blank lines are passed over in the
            // search but not counted as header. For "#version 300 es\n\nfloat x;" the insert lands
            // at 16, before the blank line.
            size_t start = at;
            while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
                ++start;
            // A comment line ends the header as well. At the end of the text the comparison is
            // with an empty rest, which does not match and stops the loop.
            if (text.compare(start, 8, "#version") != 0 && text.compare(start, 10, "#extension") != 0)
                break;
            const size_t end = text.find('\n', start);
            at = end == std::string::npos ? text.size() : end + 1;
        }
        std::string result = text.substr(0, at);
        // A header line that ends the text without a newline needs one here, or the first define
        // would become part of it.
        if (!result.empty() && result.back() != '\n')
            result += '\n';
        return result + insert + text.substr(at);
    }

    static PackedShaderPlatform Compress(uint32_t platform, const std::vector<uint8_t>& blob)
    {
        PackedShaderPlatform packed;
        packed.platform = platform;
        // A raw LZ4 block does not record its original size, so the reader needs this to allocate
        // its buffer.
        packed.decompressedLength = static_cast<uint32_t>(blob.size());
        // The bound is the largest size LZ4 can produce for this input, so data that does not
        // shrink still fits.
        packed.compressed.resize(static_cast<size_t>(LZ4_compressBound(static_cast<int>(blob.size()))));
        const int written = LZ4_compress_HC(reinterpret_cast<const char*>(blob.data()), reinterpret_cast<char*>(packed.compressed.data()),
                                            static_cast<int>(blob.size()), static_cast<int>(packed.compressed.size()), LZ4HC_CLEVEL_DEFAULT);
        // LZ4 reports failure with 0 rather than an error code.
        if (written <= 0)
            ShaderPackFail("the programs could not be compressed");
        // Cuts the buffer from the worst-case bound to the bytes really written, since the whole
        // vector is what gets stored.
        packed.compressed.resize(static_cast<size_t>(written));
        return packed;
    }

    std::filesystem::path m_ContentDir;
    // The description's path relative to the content folder, which also opens the messages about
    // it.
    std::string m_Source;
    std::string m_ShaderName;
    // One serialized record per OpenGL ES variant over all passes. A record's position is the
    // m_BlobIndex of its sub-programs, so the order must not change once a record is added.
    std::vector<std::vector<uint8_t>> m_Records;
    // Two records per variant, vertex before fragment. Empty when no pass names a "metal" file,
    // and the shader then gets no Metal platform.
    std::vector<std::vector<uint8_t>> m_MetalRecords;
};
} // namespace

// Takes effect for programs packed afterwards; null turns the check off. The function must stay
// callable until it is replaced.
void SetShaderProgramValidator(ShaderProgramValidator validator) { s_Validator = validator; }

// Returns false with the reason in the error text, which is left alone on success. After a failure
// the shader may hold part of the description and has not been given packed programs by this call.
bool PackShaderDescription(const std::string& contentDir, const std::string& source, Shader& shader, std::string& error)
{
    try
    {
        ShaderPacker(contentDir, source).Pack(shader);
    }
    catch (const PackError& failure)
    {
        // Failures raised through ShaderPackFail end here; other exceptions, such as running out
        // of memory, pass on to the caller.
        error = failure.text;
        return false;
    }
    return true;
}
