// Framebuffer objects, renderbuffers, blits and multisample resolves.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"

namespace
{
// GL_SCALED_RESOLVE filter of the scaled multisample-blit extension.
constexpr GLenum kScaledResolveFilter = 0x90BB;
} // namespace

// The name is tagged with m_Context because framebuffer objects are not shared between GL
// contexts, so later binds and deletes need to know which context owns it.
FramebufferHandleGLES GLLayerGLES::CreateFramebuffer()
{
    GLuint name = 0;
    m_Api.glGenFramebuffers(1, &name);
    return {name, m_Context};
}

// A binding slot that holds the dying framebuffer is moved to the replacement before the delete,
// so neither is left on a dead name. The handle ends as kDeadFramebufferGLES, which makes a second
// delete return early, and name 0, the default framebuffer, is skipped.
void GLLayerGLES::DeleteFramebuffer(FramebufferHandleGLES& handle, const FramebufferHandleGLES& replacement)
{
    if (handle.name == 0 || handle == kDeadFramebufferGLES)
        return;
    // A replacement equal to the handle would rebind the very object about to be deleted, so the
    // default framebuffer takes its place.
    const FramebufferHandleGLES fallback = (replacement == handle) ? FramebufferHandleGLES{0, kGLAnyNativeContext} : replacement;
    for (int index = 0; index < 2; ++index)
        if (m_Framebuffers[index] == handle)
            BindFramebuffer(index, fallback.name, fallback.owner);
    const GLuint name = ForeignSafeName(handle.name, handle.owner);
    m_Api.glDeleteFramebuffers(1, &name);
    handle = kDeadFramebufferGLES;
}

bool GLLayerGLES::CheckFramebufferStatus(const FramebufferHandleGLES& handle)
{
    // Copied by value so that the old binding can be restored after slot 0 has been borrowed for
    // the query.
    const FramebufferHandleGLES previous = m_Framebuffers[0];
    BindFramebuffer(0, handle.name, handle.owner);
    const GLenum status = m_Api.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    BindFramebuffer(0, previous.name, previous.owner);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

GLuint GLLayerGLES::CreateRenderbuffer(int samples, uint32_t formatRow, GLsizei width, GLsizei height)
{
    const GLenum internalFormat = m_Tables->FormatRow(formatRow).internalFormat;
    GLuint name = 0;
    m_Api.glGenRenderbuffers(1, &name);
    m_Api.glBindRenderbuffer(GL_RENDERBUFFER, name);
    // One sample or fewer, a missing capability or an unloaded entry point leads to plain storage,
    // so a request for 4 samples can yield a single-sampled buffer with no error reported.
    if (samples > 1 && CapsGL().hasMultisample && m_Api.glRenderbufferStorageMultisample != nullptr)
        m_Api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        m_Api.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    m_Api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GLLayerGLES::DeleteRenderbuffer(GLuint& renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer == kGLDeadName)
        return;
    m_Api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    m_Api.glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = kGLDeadName;
}

void GLLayerGLES::BlitFramebuffer(const FramebufferHandleGLES& source, int readBuffer, const FramebufferHandleGLES& destination,
                                  const FramebufferHandleGLES& temporary, const GLRectGLES& sourceRect,
                                  const GLRectGLES& destinationRect, int bufferKind)
{
    const GraphicsCapsGLES& caps = CapsGL();
    const bool scaled = sourceRect.width != destinationRect.width || sourceRect.height != destinationRect.height;
    const FramebufferHandleGLES previousRead = m_Framebuffers[1];
    const FramebufferHandleGLES previousDraw = m_Framebuffers[0];

    // GL_SAMPLES describes the draw framebuffer, so the source is bound to slot 0 just to ask
    // whether it is multisampled.
    BindFramebuffer(0, source.name, source.owner);
    const bool multisampled = GetInteger(GL_SAMPLES) != 0;
    GLenum filter = GL_NEAREST;
    if (scaled)
        filter = multisampled ? kScaledResolveFilter : GL_LINEAR;
    const GLbitfield mask = GLClearBit(bufferKind);

    // A colour blit copies the stored values; sRGB conversion on write would
    // convert them a second time.
    const bool toggleSRGB = caps.hasSRGB && caps.hasSwitchableSRGBWrite && bufferKind == 0 && IsEnabled(kGLCapFramebufferSRGB);
    if (toggleSRGB)
        Disable(kGLCapFramebufferSRGB);

    // Without the scaled-resolve extension one blit cannot both resolve and stretch. A 4-sample
    // 1920x1080 source going to 960x540 is first resolved into temporary at 1920x1080, then shrunk
    // from there with GL_LINEAR, so temporary must cover the source rectangle.
    const bool twoPass = scaled && multisampled && !caps.hasScaledMultisampleBlit;

    // The read-buffer selection belongs to the framebuffer bound for reading, so it is queried
    // before the source is bound there and put back only after the previous one has returned.
    const GLint previousReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, source.name, source.owner);
    if (readBuffer != 1)
    {
        // The default framebuffer has no colour attachments, so code 2 replaces the caller's
        // choice. A readBuffer of 1 leaves the selection alone altogether.
        const int code = source.name == 0 ? 2 : readBuffer;
        const GLenum glReadBuffer = GLDrawBuffer(code);
        if (glReadBuffer != kGLNoEquivalent)
            m_Api.glReadBuffer(glReadBuffer);
    }

    const GLRectGLES& s = sourceRect;
    const GLRectGLES& d = destinationRect;
    if (twoPass)
    {
        BindFramebuffer(0, temporary.name, temporary.owner);
        m_Api.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, s.x, s.y, s.x + s.width, s.y + s.height, mask, GL_NEAREST);
        BindFramebuffer(1, temporary.name, temporary.owner);
        BindFramebuffer(0, destination.name, destination.owner);
        m_Api.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask, GL_LINEAR);
    }
    else
    {
        BindFramebuffer(0, destination.name, destination.owner);
        m_Api.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask, filter);
    }

    BindFramebuffer(1, previousRead.name, previousRead.owner);
    if (readBuffer != 1)
        m_Api.glReadBuffer(static_cast<GLenum>(previousReadBuffer));
    BindFramebuffer(0, previousDraw.name, previousDraw.owner);
    if (toggleSRGB)
        Enable(kGLCapFramebufferSRGB);
}

void GLLayerGLES::ResolveFramebuffer(const FramebufferHandleGLES& source, int readBuffer, const FramebufferHandleGLES& destination,
                                     GLsizei width, GLsizei height, int bufferKind)
{
    if (!CapsGL().hasBlitFramebuffer)
        return;
    // One rectangle for both sides makes scaled false, so the blit is a single GL_NEAREST pass and
    // the temporary handle is not bound.
    const GLRectGLES rect = {0, 0, width, height};
    BlitFramebuffer(source, readBuffer, destination, FramebufferHandleGLES{0, kGLAnyNativeContext}, rect, rect, bufferKind);
}
