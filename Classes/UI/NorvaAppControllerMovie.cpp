// The application controller's part in full-screen movies: the video
// texture caches get the main context's GL functions, and while the engine
// is paused under a presented movie, each display-link tick draws the
// movie's current frame over the game view and shows it.
#include <algorithm>
#include <cmath>

#include "Classes/NorvaAppController.h"
#include "Classes/Norva/DisplayManager.h"
#include "Classes/Norva/GlesHelper.h"
#include "Classes/Norva/ShellGL.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/shell/MediaPlayback.h"
#include "Runtime/shell/VideoTextureCache.h"

namespace
{
constexpr int kMovieDrawFramebuffer = 0;
constexpr int kMovieReadFramebuffer = 1;

// The movie's rectangle in a target of this size: the whole image inside
// it (fit) or the whole target covered (fill), centred.
void MovieRectangle(int32_t movieWidth, int32_t movieHeight, int32_t targetWidth, int32_t targetHeight, bool fill, int32_t rect[4])
{
    const double scaleX = double(targetWidth) / double(movieWidth);
    const double scaleY = double(targetHeight) / double(movieHeight);
    const double scale = fill ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
    const int32_t width = int32_t(std::lround(movieWidth * scale));
    const int32_t height = int32_t(std::lround(movieHeight * scale));
    rect[0] = (targetWidth - width) / 2;
    rect[1] = (targetHeight - height) / 2;
    rect[2] = rect[0] + width;
    rect[3] = rect[1] + height;
}
} // namespace

void NorvaAppController::InstallMovieTextureFunctions()
{
    const ShellGLFunctions& gl = ShellGL();
    VideoTextureGL functions;
    functions.genTextures = gl.glGenTextures;
    functions.deleteTextures = gl.glDeleteTextures;
    functions.bindTexture = gl.glBindTexture;
    functions.texParameteri = gl.glTexParameteri;
    functions.texImage2D = gl.glTexImage2D;
    functions.getIntegerv = gl.glGetIntegerv;
    SetVideoTextureGL(&functions);
}

void NorvaAppController::RemoveMovieTextureFunctions()
{
    // The movie's textures go while their context is still there.
    if (IsShellGLLoaded())
        MakeMainContextCurrent();
    ShutdownMoviePlayback();
    if (m_MovieReadFramebuffer != 0 && IsShellGLLoaded())
        ShellGL().glDeleteFramebuffers(1, &m_MovieReadFramebuffer);
    m_MovieReadFramebuffer = 0;
    SetVideoTextureGL(nullptr);
}

void NorvaAppController::RepaintMovie()
{
    MovieFrame frame;
    DisplayConnection* display = m_MainDisplay;
    NorvaDisplaySurfaceBase* surface = display != nullptr ? display->surface() : nullptr;
    if (surface == nullptr || (surface->api != 2 && surface->api != 3) || !IsShellGLLoaded())
        return;
    NorvaDisplaySurfaceGLES* gles = display->surfaceGLES();
    SurfaceContextScope scope(gles);
    if (!GetPresentedMovieFrame(frame))
        return;
    ClearRenderingSurfaceGLES(gles, frame.background);
    if (frame.texture != 0 && frame.width > 0 && frame.height > 0 && gles->targetW > 0 && gles->targetH > 0)
    {
        const ShellGLFunctions& gl = ShellGL();
        if (m_MovieReadFramebuffer == 0)
            gl.glGenFramebuffers(1, &m_MovieReadFramebuffer);
        NorvaBindFramebuffer(kMovieReadFramebuffer, m_MovieReadFramebuffer);
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame.texture, 0);
        if (gl.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        {
            int32_t rect[4];
            MovieRectangle(frame.width, frame.height, int32_t(gles->targetW), int32_t(gles->targetH), frame.aspectFill, rect);
            NorvaBindFramebuffer(kMovieDrawFramebuffer, GetRenderingFramebufferGLES(gles));
            // The frame's first row is its top: GL's rows go upwards.
            gl.glBlitFramebuffer(0, 0, frame.width, frame.height, rect[0], rect[3], rect[2], rect[1], GL_COLOR_BUFFER_BIT, GL_LINEAR);
        }
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        NorvaBindFramebuffer(kMovieReadFramebuffer, 0);
    }
    // The movie's image is this tick's frame.
    m_PresentedFrame = m_Frame;
    if (DisplayManager* manager = DisplayManager::Instance())
        manager->present();
}
