/*
 * Skins meshes on the GPU by drawing vertices as points through a generated vertex shader and
 * capturing its outputs in a destination buffer with transform feedback. UpdatePoseBuffer packs
 * bone matrices into three rows each and hands them to a TFMethod, which keeps them as plain
 * uniforms, a uniform buffer or a texture, depending on the bone count. Skin picks or builds a
 * program matching the pose and vertex format and queues a job; RunJobs draws the queue. A pose
 * needs a successful update before Skin accepts it, and jobs refer to the pose rather than copying
 * it.
 */
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// Bones beyond this many make no sense for one mesh and would size
// uploads from a stored count.
constexpr int kMaxBones = 65536;

// Turns the vertex uniform space into vec4s, holds back 10 and gives each bone three. With 1024
// components that is 256 vec4s, then 246 / 3 = 82; callers compare with less-than, so 81 bones is
// the largest count accepted.
int UniformBoneLimit(const GraphicsCapsGLES& caps) { return (caps.maxVertexUniformComponents / 4 - 10) / 3; }

// Keeps the pose in client memory and sends it on each Bind. Uniform values belong to the program
// in use, so Commit has nothing to do and Bind must follow UseProgramGLES.
class UniformTFMethod : public TFMethod
{
public:
    explicit UniformTFMethod(GLLayerGLES& api) : TFMethod(kUniform), m_Api(api) {}
    float* Prepare(size_t floats) override
    {
        m_Floats.resize(floats);
        return m_Floats.data();
    }
    void Commit() override {}
    void Bind(GLint location) override
    {
        // The count is in vec4s, three per bone: 32 bones give 384 floats and 96 vec4s.
        m_Api.Api().glUniform4fv(location, static_cast<GLsizei>(m_Floats.size() / 4), m_Floats.data());
    }
    void Unbind() override {}
    bool Fits(int bones) const override { return bones < UniformBoneLimit(m_Api.CapsGL()); }

private:
    GLLayerGLES& m_Api;
    std::vector<float> m_Floats;
};

// Takes a buffer from the pool on each Prepare. Matrices go straight into mapped memory when
// mapping works and through m_Scratch otherwise; m_Mapped tells Commit which of the two to finish.
class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(GLLayerGLES& api) : TFMethod(kUniformBuffer), m_Api(api) {}
    ~UniformBufferTFMethod() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
    }
    float* Prepare(size_t floats) override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        m_Buffer = nullptr;
        m_Mapped = nullptr;
        DataBufferPoolGLES* pool = GetBufferPool();
        // UpdatePoseBuffer writes through the returned pointer without checking it, so a missing
        // pool, buffer or mapping yields scratch memory instead of null.
        if (pool == nullptr)
            return Fallback(floats);
        const int bytes = static_cast<int>(floats * 4);
        m_Buffer = pool->Acquire(bytes, kDataBufferConstant, false);
        if (m_Buffer == nullptr)
            return Fallback(floats);
        m_Buffer->EnsureStorage(bytes);
        // Invalidating leaves the old contents undefined, so the caller has to fill the whole
        // range.
        m_Mapped = static_cast<float*>(m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        return m_Mapped != nullptr ? m_Mapped : Fallback(floats);
    }
    void Commit() override
    {
        if (m_Buffer == nullptr)
            return;
        if (m_Mapped != nullptr)
            m_Buffer->Unmap();
        else
            m_Buffer->Upload(0, static_cast<int>(m_Scratch.size() * 4), m_Scratch.data());
        m_Buffer->MarkWritten();
        m_Mapped = nullptr;
    }
    // The location is ignored because FindOrBuildProgram ties the shader's block to binding point
    // 0.
    void Bind(GLint) override
    {
        if (m_Buffer != nullptr)
            m_Api.BindUniformBuffer(0, m_Buffer->GetBuffer());
    }
    void Unbind() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->MarkUsed();
    }
    // A bone takes three vec4s, or 48 bytes, so a 16384-byte block limit admits 341 bones.
    bool Fits(int bones) const override
    {
        return m_Api.CapsGL().hasUniformBuffer && m_Api.CapsGL().maxUniformBlockSize / 48 >= bones;
    }

private:
    float* Fallback(size_t floats)
    {
        m_Scratch.resize(floats);
        return m_Scratch.data();
    }
    GLLayerGLES& m_Api;
    DataBufferGLES* m_Buffer = nullptr;
    float* m_Mapped = nullptr;
    std::vector<float> m_Scratch;
};

// Stores the pose in a float texture three texels wide with one row per bone, each texel holding
// one matrix row.
class TextureTFMethod : public TFMethod
{
public:
    explicit TextureTFMethod(GLLayerGLES& api) : TFMethod(kTexture), m_Api(api)
    {
        for (GLuint& texture : m_Textures)
            texture = api.GenTexture();
    }
    ~TextureTFMethod() override
    {
        for (GLuint& texture : m_Textures)
            if (texture != 0)
                m_Api.DeleteTexture(texture);
    }
    float* Prepare(size_t floats) override
    {
        m_Bones = static_cast<int>(floats / 12);
        // The array only grows, so after a smaller pose it can be longer than needed; Commit
        // therefore sizes its upload by m_Bones.
        if (m_Floats.size() < floats)
            m_Floats.resize(floats);
        return m_Floats.data();
    }
    void Commit() override
    {
        const uint32_t row = GLFormatRowFromInternalFormat(GL_RGBA32F);
        if (m_Heights[m_Current] < m_Bones)
        {
            m_Api.DeleteTexture(m_Textures[m_Current]);
            m_Textures[m_Current] = m_Api.GenTexture();
            m_Api.TextureStorage(m_Textures[m_Current], kTexDim2D, row, 1, 3, m_Bones, 1);
            // The parameter call names a target and no texture, so the new texture has to be bound
            // first.
            m_Api.BindTextureOnUnit(0, m_Textures[m_Current], kTexDim2D);
            m_Api.SetTextureParameters(kTexDim2D, 0, 1, 0, false, 2, 0.0f, 1);
            m_Heights[m_Current] = m_Bones;
        }
        m_Api.UploadTextureRegion(m_Textures[m_Current], kTexDim2D, row, 0, 0, 0, 0, 3, m_Bones, 1, m_Bones * 48, m_Floats.data());
    }
    void Bind(GLint) override
    {
        m_Api.ActiveTexture(0);
        m_Api.BindTextureOnUnit(0, m_Textures[m_Current], kTexDim2D);
    }
    void Unbind() override
    {
        m_Api.BindTextureOnUnit(0, 0, kTexDim2D);
        m_Current = (m_Current + 1) % 3;
    }
    // Bones run along the height, so the texture size limit caps them directly.
    bool Fits(int bones) const override { return bones <= m_Api.Caps().maxTextureSize; }
    int GetCurrent() const { return m_Current; }

private:
    GLLayerGLES& m_Api;
    std::vector<float> m_Floats;
    GLuint m_Textures[3] = {};
    int m_Heights[3] = {};
    int m_Current = 0;
    int m_Bones = 0;
};

// Packs the program variant into separate bit ranges: channels below bit 16, influences (at most
// 4) in bits 16 to 18, method from 19 and bones from 25. Influences 4, channels 3, 32 bones and
// method value 0 give 0x40040003. A wider channel mask or more influences would run into the next
// field and let variants collide.
uint64_t ProgramKey(int influences, uint32_t channels, int bones, int method)
{
    return (uint64_t(uint32_t(influences)) << 16) + channels + (uint64_t(uint32_t(bones)) << 25) + (uint64_t(uint32_t(method)) << 19);
}
} // namespace

// The pose owns its method. TextureTFMethod deletes its textures through the GL layer it refers
// to, so poses have to go before that layer does.
TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer() { delete method; }

TransformFeedbackSkinningGLES::TransformFeedbackSkinningGLES(GfxDeviceGLES& device) : m_Device(device) {}

TransformFeedbackSkinningGLES::~TransformFeedbackSkinningGLES() { ClearPrograms(); }

// One feedback buffer is enough because the outputs are interleaved into binding 0.
bool TransformFeedbackSkinningGLES::IsSupported() const
{
    const GLLayerGLES& api = m_Device.Api();
    return api.GetLevel() >= kGfxLevelES3 && api.CapsGL().maxTransformFeedbackBuffers > 0;
}

// Storage is not chosen here, since it depends on the bone count that UpdatePoseBuffer receives.
GPUSkinPoseBuffer* TransformFeedbackSkinningGLES::CreatePoseBuffer() { return new TransformFeedbackSkinPoseBuffer(); }

// Jobs are keyed by program, not by pose, so the whole container is walked; erase returns the next
// iterator, which keeps the walk valid.
void TransformFeedbackSkinningGLES::DeletePoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    // Queued jobs must not outlive their pose.
    for (auto it = m_Jobs.begin(); it != m_Jobs.end();)
        it = it->second.pose == poseBuffer ? m_Jobs.erase(it) : std::next(it);
    delete poseBuffer;
}

// A refused call logs an error and leaves the previous matrices, bone count and method in place.
void TransformFeedbackSkinningGLES::UpdatePoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount)
{
    TransformFeedbackSkinPoseBuffer& pose = *static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer);
    if (bones == nullptr || boneCount <= 0 || boneCount > kMaxBones)
    {
        ErrorString(Format("OpenGL: a skin pose of %d bones is refused", boneCount));
        return;
    }
    GLLayerGLES& api = m_Device.Api();
    // The rounded count sizes the storage and is compiled into the shader, so poses whose counts
    // round alike can share a program.
    const int rounded = RoundBoneCount(boneCount);
    // A method is dropped only when the new count no longer fits it. A pose that shrinks keeps its
    // uniform buffer even if plain uniforms would now do.
    if (rounded != pose.boneCount && pose.method != nullptr && !pose.method->Fits(rounded))
    {
        delete pose.method;
        pose.method = nullptr;
    }
    pose.boneCount = rounded;
    if (pose.method == nullptr)
    {
        // Plain uniforms come first, then a uniform buffer, then a texture. With limits of 82 and
        // 341 bones, a rounded count of 64 takes uniforms, 200 the buffer and 400 the texture.
        if (rounded < UniformBoneLimit(api.CapsGL()))
            pose.method = new UniformTFMethod(api);
        else if (api.CapsGL().hasUniformBuffer && api.CapsGL().maxUniformBlockSize / 48 >= rounded)
            pose.method = new UniformBufferTFMethod(api);
        else
            pose.method = new TextureTFMethod(api);
    }
    float* out = pose.method->Prepare(size_t(rounded) * 12);
    // Clears what earlier poses or a fresh mapping left behind, so slots between the real and the
    // rounded count hold zero matrices.
    std::memset(out, 0, size_t(rounded) * 12 * sizeof(float));
    const int count = std::min(rounded, boneCount);
    for (int b = 0; b < count; ++b)
    {
        const float* m = bones[b].m_Data;
        float* row = out + b * 12;
        // The source stores columns one after another; this writes rows and drops the fourth. The
        // x translation at m[12] lands in row[3], for r = 0 and c = 3.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                row[r * 4 + c] = m[r + c * 4];
    }
    // Has to follow the last write, because it unmaps or uploads the memory behind out.
    pose.method->Commit();
}

// Generates the source for one variant. The output names must match those FindOrBuildProgram
// passes to glTransformFeedbackVaryings, and the name bones or MtxBlock is looked up there too.
std::string TransformFeedbackSkinningGLES::VertexShaderSource(int boneCount, int influences, uint32_t channels, TFMethod::Kind method, bool es)
{
    const bool normals = (channels & 2) != 0;
    const bool tangents = (channels & 0x80) != 0;
    std::string s = "#version ";
    s += es ? "300 es\n" : "150\n";
    s += "\n";
    // Version 150 has no layout(location) for vertex inputs without this extension, while 300 es
    // has it built in.
    if (!es)
        s += "#extension GL_ARB_explicit_attrib_location : enable\n";
    s += Format("const int max_bone_count = %d;\nconst", boneCount);
    s += es ? " highp " : " ";
    s += "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst";
    s += es ? " highp " : " ";
    s += "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
    // Locations count up over the inputs present, in the order of the channel numbers RunJobs
    // uses: 0, 1, 4, 5, 7. With normals, tangents and four influences, indices get 2, weights 3
    // and the tangent 4; without normals each moves down by one.
    int location = 1;
    if (normals)
        s += Format("layout(location=%d) in vec3 in_normal;\n", location++);
    if (influences == 2)
    {
        s += Format("layout(location=%d) in ivec2 in_boneIndices;\n", location++);
        s += Format("layout(location=%d) in vec2  in_boneWeights;\n", location++);
    }
    else if (influences == 4)
    {
        s += Format("layout(location=%d) in ivec4 in_boneIndices;\n", location++);
        s += Format("layout(location=%d) in vec4  in_boneWeights;\n", location++);
    }
    else
        s += Format("layout(location=%d) in int in_boneIndices;\n", location++);
    if (tangents)
        s += Format("layout(location=%d) in vec4 in_tangent;\n", location++);
    s += "out vec3 out_pos;\n";
    if (normals)
        s += "out vec3 out_normal;\n";
    if (tangents)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    if (method == TFMethod::kUniformBuffer)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (method == TFMethod::kTexture)
        s += "uniform sampler2D bones;\n";
    else
        s += "uniform vec4 bones[max_bone_count*3];\n";
    // The x values hit the centres of three texels. In y, half_texel moves from the row's edge to
    // its centre: in a texture of 4 rows, bone 1 samples 0.25 + 0.125 = 0.375.
    if (method == TFMethod::kTexture)
        s += "#define GET_MATRIX(idx) mat4(textureLod(bones, vec2(0.166, float(idx) * max_bone_count_inv + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, float(idx) * max_bone_count_inv + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, float(idx) * max_bone_count_inv + half_texel), 0.0), vec4(0.0, 0.0, 0.0, 1.0))\n";
    else
    {
        // Bone 5 starts at element 15. Each stored row becomes a column of the mat4, which is why
        // the shader multiplies vector by matrix and not the reverse.
        const char* array = method == TFMethod::kUniformBuffer ? "Matrices.bones" : "bones";
        s += Format("#define GET_MATRIX(idx) mat4(%s[int(idx)*3 + 0], %s[int(idx)*3 + 1], %s[int(idx)*3 + 2], vec4(0.0, 0.0, 0.0, 1.0))\n",
                    array, array, array);
    }
    s += "void main(void)\n{\n    vec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    // The first influence is always read; later ones only when their weight is above zero, so an
    // unused slot's index is never looked up. With one influence there is no weight and the matrix
    // applies in full.
    if (influences == 2)
        s += "    mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights.x;\n"
             "    if (in_boneWeights.y > 0.0) localToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights.y;\n";
    else if (influences == 4)
        s += "    mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights.x;\n"
             "    if (in_boneWeights.y > 0.0) localToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights.y;\n"
             "    if (in_boneWeights.z > 0.0) localToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights.z;\n"
             "    if (in_boneWeights.w > 0.0) localToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights.w;\n";
    else
        s += "    mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    s += "    out_pos = (inpos * localToWorldMatrix).xyz;\n    gl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 keeps the bone's translation out of directions. The result is not normalized, and
    // the tangent's own w passes through unchanged.
    if (normals)
        s += "    out_normal = (vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n";
    if (tangents)
        s += "    out_tangent = vec4((vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}

// Returns the cached program for this variant or builds it. A failed build returns null and caches
// nothing, so the next request tries again.
const TransformFeedbackSkinningGLES::Program* TransformFeedbackSkinningGLES::FindOrBuildProgram(int influences, uint32_t channels,
                                                                                                const TransformFeedbackSkinPoseBuffer& pose)
{
    const int method = pose.method->GetKind();
    const uint64_t key = ProgramKey(influences, channels, pose.boneCount, method);
    auto found = m_Programs.find(key);
    if (found != m_Programs.end())
        return &found->second;
    GLLayerGLES& api = m_Device.Api();
    const bool es = IsGfxLevelES(api.GetLevel());
    // One fragment shader serves all variants and lives until ClearPrograms. OpenGL ES needs a
    // fragment stage to link, though rasterizer discard means it never shades anything here.
    if (m_FragmentShader == 0)
    {
        std::string fragment = std::string("#version ") + (es ? "300 es" : "150") + "\n\n";
        // ES fragment shaders have no default float precision, so outcol would not compile without
        // this line.
        if (es)
            fragment += "precision lowp float;\n";
        fragment += "out vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
        m_FragmentShader = api.CreateShader(kGLShaderStageFragment, fragment.c_str());
        if (!api.CheckShader(m_FragmentShader))
        {
            m_FragmentShader = 0;
            PrintConsole("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return nullptr;
        }
    }
    const std::string source = VertexShaderSource(pose.boneCount, influences, channels, pose.method->GetKind(), es);
    GLuint vertex = api.CreateShader(kGLShaderStageVertex, source.c_str());
    if (!api.CheckShader(vertex))
    {
        PrintConsole("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    GLuint program = api.CreateProgram(vertex, 0, 0, 0, m_FragmentShader);
    const char* outputs[3];
    int count = 0;
    // This order fixes the interleaved output: position, normal, tangent. RunJobs computes its
    // output stride from the same channel bits.
    if ((channels & 1) != 0)
        outputs[count++] = "out_pos";
    if ((channels & 2) != 0)
        outputs[count++] = "out_normal";
    if ((channels & 0x80) != 0)
        outputs[count++] = "out_tangent";
    // Varyings take effect only at the next link, so this has to come before LinkProgram.
    api.Api().glTransformFeedbackVaryings(program, count, outputs, GL_INTERLEAVED_ATTRIBS);
    api.LinkProgram(program);
    api.DeleteShader(vertex);
    if (!api.CheckProgram(program))
    {
        PrintConsole("ERROR: Unable to link Transform Feedback shader!\n");
        return nullptr;
    }
    Program entry = {program, -1};
    if (method == TFMethod::kUniformBuffer)
    {
        // For this method location holds a block index, not a uniform location. Binding 0 is the
        // one UniformBufferTFMethod::Bind uses.
        entry.location = static_cast<GLint>(api.Api().glGetUniformBlockIndex(program, "MtxBlock"));
        api.Api().glUniformBlockBinding(program, static_cast<GLuint>(entry.location), 0);
    }
    else
    {
        entry.location = api.Api().glGetUniformLocation(program, "bones");
        if (method == TFMethod::kTexture)
        {
            // glUniform1i acts on the program in use, so it must be current before the sampler is
            // pointed at unit 0.
            UseProgramGLES(api, program, false, 0);
            api.Api().glUniform1i(entry.location, 0);
        }
    }
    return &m_Programs.emplace(key, entry).first->second;
}

// Queues one mesh for skinning. Only 1, 2 or 4 influences are accepted, and the position channel
// is required.
void TransformFeedbackSkinningGLES::Skin(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* poseBuffer,
                                         VertexBuffer* destination, int vertexCount, int influencesPerVertex, uint32_t channels, bool runNow)
{
    TransformFeedbackSkinPoseBuffer* pose = static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer);
    if (pose == nullptr || pose->method == nullptr || source.buffer == nullptr || influences == nullptr || destination == nullptr ||
        vertexCount <= 0 || (influencesPerVertex != 1 && influencesPerVertex != 2 && influencesPerVertex != 4) || (channels & 1) == 0)
    {
        // A rejected mesh must not hold back jobs queued earlier, so the flush still happens.
        if (runNow)
            RunJobs();
        return;
    }
    // Keeps position (1), normal (2) and tangent (0x80). Other bits would produce different keys
    // for identical shaders.
    channels &= 0x83;
    if (const Program* program = FindOrBuildProgram(influencesPerVertex, channels, *pose))
        m_Jobs.emplace(program->program, Job{*program, source, influences, pose, destination, vertexCount, influencesPerVertex, channels});
    if (runNow)
        RunJobs();
}

void TransformFeedbackSkinningGLES::RunJobs()
{
    // Returning here leaves GL state untouched when nothing is queued.
    if (m_Jobs.empty())
        return;
    GLLayerGLES& api = m_Device.Api();
    // Only the captured vertices matter, so nothing is rasterized. The matching Disable below is
    // vital: later draws would otherwise produce no pixels.
    api.Enable(kGLCapRasterizerDiscard);
    for (auto& entry : m_Jobs)
    {
        Job& job = entry.second;
        const bool normals = (job.channels & 2) != 0;
        const bool tangents = (job.channels & 0x80) != 0;
        // Position and normal take 12 bytes each and the tangent 16, so a full vertex is 40 bytes
        // and 1000 vertices need 40000.
        const size_t outputStride = 12 + (normals ? 12 : 0) + (tangents ? 16 : 0);
        const size_t bytes = outputStride * size_t(job.vertexCount);
        DataBufferGLES* written = m_Device.GetWritableBuffer(job.destination, bytes);
        if (written == nullptr)
            continue;
        api.BindTransformFeedbackBuffer(0, written->GetBuffer());
        // The program must be in use before the method binds, since plain uniforms are written to
        // the current program.
        UseProgramGLES(api, job.program.program, false, 0);
        job.pose->method->Bind(job.program.location);
        VertexChannelsInfo layout = {};
        // Stream 0 is read as position, normal and tangent packed from offset 0, so the tangent
        // sits at 24 with normals and at 12 without.
        layout.channels[0] = {0, 0, 0, 3};
        if (normals)
            layout.channels[1] = {0, 12, 0, 3};
        if (tangents)
            layout.channels[7] = {0, static_cast<uint8_t>(normals ? 24 : 12), 0, 4};
        // Stream 1 holds the weights first, then the indices. Two influences take 8 + 8 = 16 bytes
        // and four take 16 + 16 = 32; a single influence is just a 4-byte index.
        uint32_t stride = 4;
        uint32_t mask = (job.channels & 0x83) | (1u << 4);
        if (job.influencesPerVertex == 1)
            layout.channels[4] = {1, 0, 4, 1};
        else if (job.influencesPerVertex == 2)
        {
            layout.channels[5] = {1, 0, 0, 2};
            layout.channels[4] = {1, 8, 4, 2};
            mask |= 1u << 5;
            stride = 16;
        }
        else
        {
            layout.channels[5] = {1, 0, 0, 4};
            layout.channels[4] = {1, 16, 4, 4};
            mask |= 1u << 5;
            stride = 32;
        }
        const VertexStreamSource streams[2] = {job.source, {job.influences, stride}};
        m_Device.SetVertexInputs(mask, layout, streams, 0, 2, static_cast<uint32_t>(job.vertexCount));
        // Points make each source vertex one primitive, so it is captured exactly once and in
        // order.
        api.DrawCapture(kPrimitivePoints, job.vertexCount);
        job.pose->method->Unbind();
        written->MarkWritten();
    }
    m_Jobs.clear();
    api.Disable(kGLCapRasterizerDiscard);
    // Binding point 0 is cleared only where uniform buffers exist, as the call would be invalid
    // elsewhere.
    if (api.CapsGL().hasUniformBuffer)
        api.BindUniformBuffer(0, 0);
    api.BindTransformFeedbackBuffer(0, 0);
}

// Jobs go first because they carry copies of the program names deleted below. Poses are untouched,
// and programs are rebuilt on demand by later Skin calls.
void TransformFeedbackSkinningGLES::ClearPrograms()
{
    GLLayerGLES& api = m_Device.Api();
    m_Jobs.clear();
    for (auto& entry : m_Programs)
        api.DeleteProgram(entry.second.program);
    m_Programs.clear();
    if (m_FragmentShader != 0)
        api.DeleteShader(m_FragmentShader);
    // Zero makes FindOrBuildProgram compile the shared shader again.
    m_FragmentShader = 0;
}
