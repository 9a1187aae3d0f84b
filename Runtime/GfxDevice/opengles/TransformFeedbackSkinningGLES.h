#pragma once
// Skinning on the GPU without drawing: a generated vertex shader moves each
// source vertex by its weighted bone matrices and writes position, normal
// and tangent into a destination vertex buffer through transform feedback,
// with rasterisation off. Bone matrices reach the shader as a uniform
// array, a uniform buffer or a float texture, whichever fits the count.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

class DataBufferGLES;
class GfxDeviceGLES;

class TFMethod
{
public:
    enum Kind { kUniform = 0, kUniformBuffer = 1, kTexture = 2 };
    explicit TFMethod(Kind kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    virtual float* Prepare(size_t floatCount) = 0;
    virtual void Commit() = 0;
    virtual void Bind(GLint location) = 0;
    virtual void Unbind() = 0;
    virtual bool Fits(int boneCount) const = 0;
    Kind GetKind() const { return m_Kind; }

private:
    Kind m_Kind;
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    ~TransformFeedbackSkinPoseBuffer() override;
    int GetBoneCount() const override { return boneCount; }

    int boneCount = 0;
    TFMethod* method = nullptr;
};

class TransformFeedbackSkinningGLES
{
public:
    explicit TransformFeedbackSkinningGLES(GfxDeviceGLES& device);
    ~TransformFeedbackSkinningGLES();
    TransformFeedbackSkinningGLES(const TransformFeedbackSkinningGLES&) = delete;
    TransformFeedbackSkinningGLES& operator=(const TransformFeedbackSkinningGLES&) = delete;

    bool IsSupported() const;
    GPUSkinPoseBuffer* CreatePoseBuffer();
    void DeletePoseBuffer(GPUSkinPoseBuffer* poseBuffer);
    void UpdatePoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount);
    // influences 1, 2 or 4; channels bit 0 positions, bit 1 normals, bit 7 tangents.
    void Skin(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination,
              int vertexCount, int influencesPerVertex, uint32_t channels, bool runNow);
    void ClearPrograms();
    size_t GetProgramCount() const { return m_Programs.size(); }

    // The generated vertex shader for a bone count, influences and channels.
    static std::string VertexShaderSource(int boneCount, int influences, uint32_t channels, TFMethod::Kind method, bool es);
    static int RoundBoneCount(int boneCount) { return boneCount <= 0 ? 8 : ((boneCount + 7) / 8) * 8; }

private:
    struct Program
    {
        GLuint program;
        GLint location;
    };
    struct Job
    {
        Program program;
        VertexStreamSource source;
        VertexBuffer* influences;
        TransformFeedbackSkinPoseBuffer* pose;
        VertexBuffer* destination;
        int vertexCount;
        int influencesPerVertex;
        uint32_t channels;
    };
    const Program* FindOrBuildProgram(int influences, uint32_t channels, const TransformFeedbackSkinPoseBuffer& pose);
    void RunJobs();

    GfxDeviceGLES& m_Device;
    GLuint m_FragmentShader = 0;
    std::map<uint64_t, Program> m_Programs;
    std::multimap<GLuint, Job> m_Jobs;
};
