/*
 * Turns frames held in memory as BGRA pixels into OpenGL ES or Metal textures, and does the time
 * arithmetic that frames are ordered by. A cache picks its API once, when it is created, and
 * texture creation and release then follow its metalDevice. Released textures wait in the cache
 * until a flush, while liveTextures and ownerGone decide when the cache record itself may go.
 * SampleVideoBuffer drives the cycle for each frame: old texture released, cache flushed, new
 * texture made. Under OpenGL ES, SetVideoTextureGL must come before CreateCVTextureCache, which
 * copies the function table.
 */
#include "Runtime/shell/VideoTextureCache.h"

#include <cmath>
#include <cstdlib>

#include "Platform/Metal/MetalKit.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/shell/EngineShellServices.h"

struct VideoTextureCache
{
    // A copy taken at creation, so a later SetVideoTextureGL leaves this cache on the functions it
    // started with; all null in a Metal cache.
    VideoTextureGL gl;
    // A Metal cache's device; null for an OpenGL ES cache.
    mtl::Device* metalDevice = nullptr;
    // Names of released textures, deleted at the next flush.
    std::vector<uint32_t> released;
    // Released Metal textures, kept until the next flush.
    std::vector<std::shared_ptr<mtl::Texture>> releasedMetal;
    // VideoTexture records made from this cache and not yet released. Each points back here, so
    // the cache may be deleted only when this is 0.
    size_t liveTextures = 0;
    // Released by its owner while textures of it were still alive.
    bool ownerGone = false;
};

namespace
{
VideoTextureGL s_VideoGL;
bool s_VideoGLInstalled = false;

bool IsMetalSelected()
{
    return GetSelectedRenderingAPI() == 4;
}

// The GL binding in force stays in force around our own binds.
class VideoTextureBindingScope
{
public:
    explicit VideoTextureBindingScope(const VideoTextureGL& gl) : m_GL(gl)
    {
        m_GL.getIntegerv(GL_TEXTURE_BINDING_2D, &m_Previous);
    }
    ~VideoTextureBindingScope() { m_GL.bindTexture(GL_TEXTURE_2D, GLuint(m_Previous)); }
    VideoTextureBindingScope(const VideoTextureBindingScope&) = delete;
    VideoTextureBindingScope& operator=(const VideoTextureBindingScope&) = delete;

private:
    const VideoTextureGL& m_GL;
    GLint m_Previous = 0;
};
} // namespace

VideoTime VideoTimeZero()
{
    return VideoTime();
}

// Clears both marks that readers test, the valid flag and a positive timescale, so
// VideoTimeSeconds answers 0.0 and never divides by the zero timescale.
VideoTime VideoTimeInvalid()
{
    VideoTime time;
    time.flags = 0;
    time.timescale = 0;
    return time;
}

// 1.5 seconds at a timescale of 600 become the value 900. NaN, infinity and a timescale of 0 or
// less give the invalid time.
VideoTime VideoTimeFromSeconds(double seconds, int32_t timescale)
{
    if (!std::isfinite(seconds) || timescale <= 0)
        return VideoTimeInvalid();
    const double scaled = seconds * double(timescale);
    // A time past what the value holds is the largest one.
    constexpr double kLimit = 9.0e18;
    VideoTime time;
    time.timescale = timescale;
    // The clamp comes before the rounding because llround has no defined result for a number
    // outside int64; 9.0e18 lies just under that type's maximum of about 9.22e18.
    time.value = scaled >= kLimit ? int64_t(kLimit) : scaled <= -kLimit ? -int64_t(kLimit) : int64_t(std::llround(scaled));
    return time;
}

double VideoTimeSeconds(const VideoTime& time)
{
    if ((time.flags & kVideoTimeValid) == 0 || time.timescale <= 0)
        return 0.0;
    return double(time.value) / double(time.timescale);
}

// Two invalid times compare equal. For valid ones, 1/2 against 300/600 gives 1 * 600 and 300 * 1,
// equal products, so different timescales need no rounding. Both timescales are positive by then,
// so cross-multiplying keeps the order.
int VideoTimeCompare(const VideoTime& a, const VideoTime& b)
{
    const bool aValid = (a.flags & kVideoTimeValid) != 0 && a.timescale > 0;
    const bool bValid = (b.flags & kVideoTimeValid) != 0 && b.timescale > 0;
    if (!aValid || !bValid)
        return aValid == bValid ? 0 : aValid ? 1 : -1;
    // Exact: cross-multiplied in 128 bits.
    const __int128 left = __int128(a.value) * b.timescale;
    const __int128 right = __int128(b.value) * a.timescale;
    return left < right ? -1 : left > right ? 1 : 0;
}

std::shared_ptr<VideoPixelBuffer> CreateVideoPixelBuffer(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > kMaximumVideoDimension || height > kMaximumVideoDimension)
        return nullptr;
    auto buffer = std::make_shared<VideoPixelBuffer>();
    buffer->width = width;
    buffer->height = height;
    buffer->bgra.assign(size_t(width) * size_t(height) * 4, 0);
    return buffer;
}

// All or nothing: one missing function counts as none installed, so the cache code can call the
// pointers without testing them.
void SetVideoTextureGL(const VideoTextureGL* functions)
{
    s_VideoGLInstalled = functions != nullptr && functions->genTextures != nullptr && functions->deleteTextures != nullptr &&
                         functions->bindTexture != nullptr && functions->texParameteri != nullptr && functions->texImage2D != nullptr &&
                         functions->getIntegerv != nullptr;
    s_VideoGL = s_VideoGLInstalled ? *functions : VideoTextureGL();
}

VideoTextureCache* CreateCVTextureCache()
{
    // A Metal cache is made for the shell's Metal device; OpenGL ES needs
    // the shell's context functions.
    mtl::Device* device = nullptr;
    if (IsMetalSelected() && GetMetalShellHooks().metalDevice != nullptr)
        device = GetMetalShellHooks().metalDevice();
    if (IsMetalSelected() ? device == nullptr : !s_VideoGLInstalled)
    {
        PrintConsole("Error at CVOpenGLESTextureCacheCreate: %d\n", int(kVideoCacheUnsupported));
        return nullptr;
    }
    VideoTextureCache* cache = new VideoTextureCache();
    cache->metalDevice = device;
    if (device == nullptr)
        cache->gl = s_VideoGL;
    return cache;
}

void FlushCVTextureCache(VideoTextureCache* cache)
{
    if (cache == nullptr)
        return;
    // Drops the cache's references to the Metal textures. A Metal cache has no names in released,
    // so it returns below before reaching its null GL functions.
    cache->releasedMetal.clear();
    if (cache->released.empty())
        return;
    cache->gl.deleteTextures(GLsizei(cache->released.size()), cache->released.data());
    cache->released.clear();
}

void ReleaseCVTextureCache(VideoTextureCache* cache)
{
    if (cache == nullptr)
        return;
    FlushCVTextureCache(cache);
    // A texture released after its cache keeps its name alive; the cache
    // record itself goes only once nothing refers to it.
    if (cache->liveTextures == 0)
        delete cache;
    else
        cache->ownerGone = true;
}

VideoTexture* CreateTextureFromCVTextureCache(VideoTextureCache* cache, const std::shared_ptr<VideoPixelBuffer>& image, int32_t width, int32_t height)
{
    // The null tests come first because the later ones read the image. The pixel vector must hold
    // exactly four bytes for each pixel, since the uploads below read that much.
    if (cache == nullptr || image == nullptr || width != image->width || height != image->height ||
        image->bgra.size() != size_t(width) * size_t(height) * 4 || width <= 0 || height <= 0)
    {
        PrintConsole("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", int(kVideoCacheInvalidArgument));
        return nullptr;
    }
    if (cache->metalDevice != nullptr)
    {
        // Metal takes BGRA as it is.
        mtl::TextureDescriptor descriptor;
        descriptor.pixelFormat = mtl::PixelFormatBGRA8Unorm;
        descriptor.width = uint32_t(width);
        descriptor.height = uint32_t(height);
        std::shared_ptr<mtl::Texture> metal = cache->metalDevice->newTextureWithDescriptor(descriptor);
        if (metal == nullptr || !metal->replaceRegion(mtl::MakeRegion(0, 0, uint32_t(width), uint32_t(height)), 0, image->bgra.data(), size_t(width) * 4))
        {
            PrintConsole("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", int(kVideoCacheInvalidArgument));
            return nullptr;
        }
        VideoTexture* texture = new VideoTexture();
        texture->cache = cache;
        texture->metal = std::move(metal);
        texture->width = width;
        texture->height = height;
        ++cache->liveTextures;
        return texture;
    }
    const VideoTextureGL& gl = cache->gl;
    GLuint name = 0;
    gl.genTextures(1, &name);
    if (name == 0)
    {
        PrintConsole("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", int(kVideoCacheInvalidArgument));
        return nullptr;
    }
    // OpenGL ES takes BGRA sources only into BGRA textures (an extension);
    // the texture is RGBA, so the pixels are swizzled on the way.
    std::vector<uint8_t> rgba(image->bgra.size());
    const uint8_t* source = image->bgra.data();
    // Swaps the first and third byte of each pixel: blue 10, green 20, red 30, alpha 255 becomes
    // 30, 20, 10, 255.
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        rgba[i + 0] = source[i + 2];
        rgba[i + 1] = source[i + 1];
        rgba[i + 2] = source[i + 0];
        rgba[i + 3] = source[i + 3];
    }
    {
        // The inner block ends the scope right after the upload, which restores the earlier
        // binding. glTexImage2D copies the pixels, so rgba may go when the function returns.
        VideoTextureBindingScope binding(gl);
        gl.bindTexture(GL_TEXTURE_2D, name);
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    VideoTexture* texture = new VideoTexture();
    texture->cache = cache;
    texture->name = name;
    texture->width = width;
    texture->height = height;
    ++cache->liveTextures;
    return texture;
}

// While the owner holds the cache, the native texture is only parked for the next flush; the
// VideoTexture record is freed at once in both cases.
void ReleaseCVTexture(VideoTexture* texture)
{
    if (texture == nullptr)
        return;
    VideoTextureCache* cache = texture->cache;
    const bool metal = cache->metalDevice != nullptr;
    if (cache->ownerGone)
    {
        // Its cache was released first: the texture goes now, and the cache
        // with its last texture.
        if (!metal)
            cache->gl.deleteTextures(1, &texture->name);
        delete texture;
        if (--cache->liveTextures == 0)
            delete cache;
        return;
    }
    if (metal)
        cache->releasedMetal.push_back(std::move(texture->metal));
    else
        cache->released.push_back(texture->name);
    --cache->liveTextures;
    delete texture;
}

uint32_t GetGLTextureFromCVTextureCache(const VideoTexture* texture)
{
    // Under Metal a texture record has no GL name, so asking for one is a programming error that
    // stops the process even for a null texture.
    if (IsMetalSelected())
    {
        AssertString("NorvaSelectedRenderingAPI() != apiMetal");
        std::abort();
    }
    return texture != nullptr ? texture->name : 0;
}

mtl::Texture* GetMetalTextureFromCVTextureCache(const VideoTexture* texture)
{
    if (!IsMetalSelected())
    {
        AssertString("NorvaSelectedRenderingAPI() == apiMetal");
        std::abort();
    }
    return texture != nullptr ? texture->metal.get() : nullptr;
}

uintptr_t GetTextureFromCVTextureCache(const VideoTexture* texture)
{
    if (texture == nullptr)
        return 0;
    if (IsMetalSelected())
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return uintptr_t(GetGLTextureFromCVTextureCache(texture));
}

std::shared_ptr<VideoPixelBuffer> CreatePixelBufferForCVTextureCache(int32_t width, int32_t height)
{
    return CreateVideoPixelBuffer(width, height);
}

// The buffer is handed out even when it is null for a refused size; the texture creation then logs
// an error and returns null.
VideoTexture* CreateReadableRTFromCVTextureCache(VideoTextureCache* cache, int32_t width, int32_t height, std::shared_ptr<VideoPixelBuffer>* pixelBuffer)
{
    std::shared_ptr<VideoPixelBuffer> buffer = CreatePixelBufferForCVTextureCache(width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    return CreateTextureFromCVTextureCache(cache, buffer, width, height);
}

// Overwrites the fields without releasing them, so the record must be new or already released. The
// cache may come back null; sampling then yields 0.
void InitVideoSampling(VideoSampling* sampling)
{
    sampling->cvTextureCacheTexture = nullptr;
    sampling->cvImageBuffer.reset();
    sampling->cvTextureCache = CreateCVTextureCache();
}

void ReleaseVideoSampling(VideoSampling* sampling)
{
    sampling->cvImageBuffer.reset();
    // The texture goes back before its cache: with no other texture out, liveTextures is then 0
    // and ReleaseCVTextureCache deletes the record at once. The pointers are cleared, so a second
    // call does nothing.
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseCVTexture(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
    }
    if (sampling->cvTextureCache != nullptr)
    {
        ReleaseCVTextureCache(sampling->cvTextureCache);
        sampling->cvTextureCache = nullptr;
    }
}

// The returned handle lives until the next call, which releases the old texture before making the
// new one. A null sample or image gives size 0 by 0, a logged error and handle 0.
uintptr_t SampleVideoBuffer(VideoSampling* sampling, const VideoSampleBuffer* sample, int32_t* width, int32_t* height)
{
    sampling->cvImageBuffer = sample != nullptr ? sample->image : nullptr;
    const std::shared_ptr<VideoPixelBuffer>& image = sampling->cvImageBuffer;
    *width = image != nullptr ? image->width : 0;
    *height = image != nullptr ? image->height : 0;
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseCVTexture(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
        FlushCVTextureCache(sampling->cvTextureCache);
    }
    sampling->cvTextureCacheTexture = CreateTextureFromCVTextureCache(sampling->cvTextureCache, image, *width, *height);
    const uintptr_t handle = GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
    // GL keeps filter and wrap settings in the texture object, and each frame gets a new one, so
    // they are set each time. GL's default minifying filter expects mipmaps, which these textures
    // do not have.
    if (sampling->cvTextureCacheTexture != nullptr && sampling->cvTextureCache->metalDevice == nullptr)
    {
        const VideoTextureGL& gl = sampling->cvTextureCache->gl;
        VideoTextureBindingScope binding(gl);
        gl.bindTexture(GL_TEXTURE_2D, GLuint(handle));
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return handle;
}

uintptr_t LastSampledVideoTexture(const VideoSampling* sampling)
{
    return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}
