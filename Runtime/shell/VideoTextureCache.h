#pragma once
// Frames in memory made into textures of the rendering API: a frame source
// (the video player, camera capture) keeps one VideoSampling record, wraps
// each new frame's pixels as a texture through a texture cache and hands the
// texture's native handle (a GL texture name widened to a pointer-sized
// integer, or a Metal texture under Metal) to its user. The pixels are
// 32-bit BGRA, top row first; GL textures are GL_TEXTURE_2D with internal
// format GL_RGBA, linear filtering and edges clamped; Metal textures are
// BGRA8Unorm of the shell's Metal device. Main thread only: the GL calls run
// in the main display's context, which the caller has made current.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

// The pixel format of every frame: the four characters "BGRA".
constexpr uint32_t kVideoPixelFormatBGRA = 1111970369u;
// Frames larger than this in either direction are refused.
constexpr int32_t kMaximumVideoDimension = 8192;
// The status a failed creation reports when the shell installed no GL
// functions (or, under Metal, has no Metal device).
constexpr int32_t kVideoCacheUnsupported = -6680;
constexpr int32_t kVideoCacheInvalidArgument = -6661;

// A time as a value over a timescale (seconds = value / timescale); valid
// when bit 0 of its flags is set.
struct VideoTime
{
    int64_t value = 0;
    int32_t timescale = 1;
    uint32_t flags = 1;
};
constexpr uint32_t kVideoTimeValid = 1u;
VideoTime VideoTimeZero();
VideoTime VideoTimeInvalid();
// Rounds half away from zero to the timescale.
VideoTime VideoTimeFromSeconds(double seconds, int32_t timescale);
// 0 for an invalid time.
double VideoTimeSeconds(const VideoTime& time);
// -1, 0 or 1; an invalid time orders before every valid one.
int VideoTimeCompare(const VideoTime& a, const VideoTime& b);

// One frame's pixels: width * height BGRA pixels, rows packed.
struct VideoPixelBuffer
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgra;
};
// Null for a size of 0 or less, or beyond kMaximumVideoDimension.
std::shared_ptr<VideoPixelBuffer> CreateVideoPixelBuffer(int32_t width, int32_t height);

// A decoded sample: its image and presentation time.
struct VideoSampleBuffer
{
    std::shared_ptr<VideoPixelBuffer> image;
    VideoTime presentationTime;
};

// The GL functions the caches call, installed by the shell once its context
// exists (null uninstalls). Without them no cache can be made.
struct VideoTextureGL
{
    PFNGLGENTEXTURESPROC genTextures = nullptr;
    PFNGLDELETETEXTURESPROC deleteTextures = nullptr;
    PFNGLBINDTEXTUREPROC bindTexture = nullptr;
    PFNGLTEXPARAMETERIPROC texParameteri = nullptr;
    PFNGLTEXIMAGE2DPROC texImage2D = nullptr;
    PFNGLGETINTEGERVPROC getIntegerv = nullptr;
};
void SetVideoTextureGL(const VideoTextureGL* functions);

namespace mtl
{
class Texture;
}

struct VideoTextureCache;
// A texture made from a pixel buffer; valid until released. On Metal it is
// a Metal texture (BGRA as the pixels are), otherwise a GL name.
struct VideoTexture
{
    VideoTextureCache* cache = nullptr;
    uint32_t name = 0;
    std::shared_ptr<mtl::Texture> metal;
    int32_t width = 0;
    int32_t height = 0;
};

// A frame source's texture state.
struct VideoSampling
{
    VideoTextureCache* cvTextureCache = nullptr;
    VideoTexture* cvTextureCacheTexture = nullptr;
    std::shared_ptr<VideoPixelBuffer> cvImageBuffer;
};

// Null after "Error at CVOpenGLESTextureCacheCreate: %d".
VideoTextureCache* CreateCVTextureCache();
// Deletes the textures released since the last flush.
void FlushCVTextureCache(VideoTextureCache* cache);
// Flushes and frees the cache; textures still alive are deleted with it.
void ReleaseCVTextureCache(VideoTextureCache* cache);
// Null after "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d".
VideoTexture* CreateTextureFromCVTextureCache(VideoTextureCache* cache, const std::shared_ptr<VideoPixelBuffer>& image, int32_t width, int32_t height);
// Hands the texture back to its cache; its name is deleted at the next flush.
void ReleaseCVTexture(VideoTexture* texture);
// The GL name; a failed assertion ends the process under Metal.
uint32_t GetGLTextureFromCVTextureCache(const VideoTexture* texture);
// The Metal texture; a failed assertion ends the process under OpenGL ES.
mtl::Texture* GetMetalTextureFromCVTextureCache(const VideoTexture* texture);
// The native handle for the selected API; 0 for null.
uintptr_t GetTextureFromCVTextureCache(const VideoTexture* texture);
std::shared_ptr<VideoPixelBuffer> CreatePixelBufferForCVTextureCache(int32_t width, int32_t height);
// Creates the pixel buffer (through the out argument) and the texture made from it.
VideoTexture* CreateReadableRTFromCVTextureCache(VideoTextureCache* cache, int32_t width, int32_t height, std::shared_ptr<VideoPixelBuffer>* pixelBuffer);

void InitVideoSampling(VideoSampling* sampling);
void ReleaseVideoSampling(VideoSampling* sampling);
// The native texture of the sample's image (0 when none could be made); the
// image is kept and its size reported either way.
uintptr_t SampleVideoBuffer(VideoSampling* sampling, const VideoSampleBuffer* sample, int32_t* width, int32_t* height);
uintptr_t LastSampledVideoTexture(const VideoSampling* sampling);
