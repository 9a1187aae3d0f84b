// The client's operations without a command of their own. Queries of fixed
// device facts go straight to the real device; everything else takes the
// API context for the call, so it runs on the real device after every
// command recorded before it (inside a display list it runs at once, and the
// list is not kept).
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceClientInternal.h"
#include "Runtime/GfxDevice/ThreadedVertexDeclaration.h"

// Const queries like this one neither take the context nor mark the display list, so they do not
// wait for recorded commands. They could not build the scope as it stands: ScopedThreadOwnership
// wants a non-const device, and *this is const here.
int GfxDeviceClient::GetContextLevel() const
{
    return m_RealDevice->GetContextLevel();
}

// The program comes back as the real device's own pointer, without a client wrapper. The caller
// gets it on return, so the creation cannot be left for later in the stream.
GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output)
{
    // Nothing of this call is written to the command stream, so playing a recorded list again
    // would leave it out. The mark keeps such a list from being reused; a new method that forwards
    // this way needs the same line.
    MarkNotReusable();
    // The scope must be a named local: a temporary would end with its own statement and give the
    // context back before the real call. As a local it is released after the return value has been
    // computed.
    ScopedThreadOwnership owner(*this);
    return m_RealDevice->CreateGpuProgram(programType, source, output);
}

// The pointer goes on unchanged because CreateGpuProgram gave out the real device's own program.
// With the context taken first, commands recorded with the program have run before it is
// destroyed.
void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->DestroyGpuProgram(program);
}

// The data pointer is handed on as it is, with no copy into the stream, so the caller's memory
// must stay valid until this returns.
void GfxDeviceClient::UpdateConstantBuffer(int id, size_t size, const void* data)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->UpdateConstantBuffer(id, size, data);
}

// Answered from the client's own table without the real device, so it neither waits nor marks a
// display list that is being recorded.
VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    // A stand-in at once; the real declaration is made where it is first drawn with.
    return m_VertexDeclarations->GetVertexDeclaration(channels);
}

// The release has to come after the commands already recorded, since these may still use the data;
// taking the context gives that order. The two releases below rely on it in the same way.
void GfxDeviceClient::ReleaseVertexData(ThreadSharedObject* data)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->ReleaseVertexData(data);
}

void GfxDeviceClient::ReleaseTextureData(ThreadSharedObject* data)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->ReleaseTextureData(data);
}

void GfxDeviceClient::ReleaseAsyncArg(ThreadSharedObject* data)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->ReleaseAsyncArg(data);
}

// Surface handles are translated with RealSurface before they reach the real device, whereas
// texture IDs are passed on unchanged in these methods. A new method that takes surfaces needs the
// translation for each handle.
void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->ResolveDepthIntoTexture(RealSurface(colorSurface), RealSurface(depthSurface));
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height, int colorFormat, int depthFormat) const
{
    return m_RealDevice->IsRenderTargetSizeSupported(width, height, colorFormat, depthFormat);
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, void* nativeTexture)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->RegisterNativeTexture(texture, nativeTexture);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->UnregisterNativeTexture(texture);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int elementCount, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->UploadTexture2DArray(texture, data, elementSize, width, height, elementCount, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int faceSize, int cubeCount, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->UploadTextureCubeArray(texture, data, elementSize, faceSize, cubeCount, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceClient::GenerateSurfaceMips(RenderSurfaceHandle surface)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->GenerateSurfaceMips(RealSurface(surface));
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->CopyTexture(source, destination);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceValue, TextureID destination, int destinationElement, int destinationMip, int destinationValue)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->CopyTextureElement(source, sourceElement, sourceMip, sourceValue, destination, destinationElement, destinationMip, destinationValue);
}

// The arguments run source, rectangle in the source, destination, then position in the
// destination. Nearly all are plain ints, so the compiler will not notice two that have changed
// places.
void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceValue, int x, int y, int width, int height, TextureID destination, int destinationElement, int destinationMip, int destinationValue, int destinationX, int destinationY)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->CopyTextureRegion(source, sourceElement, sourceMip, sourceValue, x, y, width, height, destination, destinationElement, destinationMip, destinationValue, destinationX, destinationY);
}

SparseTextureInfo GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, bool alternateFormat)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    return m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, alternateFormat);
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, int dataSize, int rowPitch)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mipLevel, data, dataSize, rowPitch);
}

bool GfxDeviceClient::HandleInvalidState()
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    return m_RealDevice->HandleInvalidState();
}

// Unlike its neighbours, this forwards without the mark or the context, so it sets no order
// against commands recorded earlier.
void GfxDeviceClient::ReservedHookA()
{
    m_RealDevice->ReservedHookA();
}

void GfxDeviceClient::ResetBackBufferSurfaces(int value)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->ResetBackBufferSurfaces(value);
}


int GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_RealDevice->GetDefaultRTFormat();
}

int GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice->GetDefaultHDRRTFormat();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    return m_RealDevice->GetNativeGfxDevice();
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    return m_RealDevice->GetNativeTexturePointer(texture);
}

void* GfxDeviceClient::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    // Null is answered before the mark and the scope, so it costs no wait and leaves a display
    // list reusable. It also keeps null away from RealBuffer.
    if (buffer == nullptr)
        return nullptr;
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    return m_RealDevice->GetNativeVertexBufferPointer(RealBuffer(buffer));
}

void* GfxDeviceClient::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    return m_RealDevice->GetNativeIndexBufferPointer(RealBuffer(buffer));
}

void* GfxDeviceClient::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    // ID 0 gets the same early answer as a null buffer above. Other IDs go on unchanged, with no
    // step like RealBuffer.
    if (buffer.m_ID == 0)
        return nullptr;
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    return m_RealDevice->GetNativeComputeBufferPointer(buffer);
}

void GfxDeviceClient::SendEventToPlugins(int eventID)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->SendEventToPlugins(eventID);
}

// The real device receives the callback after the commands recorded before this call and ahead of
// those recorded later.
void GfxDeviceClient::IssuePluginEvent(GfxPluginEventCallback callback, int eventID)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->IssuePluginEvent(callback, eventID);
}

void GfxDeviceClient::DiscardBackBuffer(bool colorOnly)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->DiscardBackBuffer(colorOnly);
}

void GfxDeviceClient::SetSinglePassStereo(int mode)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->SetSinglePassStereo(mode);
}

void GfxDeviceClient::NotifyVRDevice(int eventA, int eventB)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->NotifyVRDevice(eventA, eventB);
}

bool GfxDeviceClient::IsThreadedRenderingSupported() const
{
    return m_RealDevice->IsThreadedRenderingSupported();
}

int GfxDeviceClient::ReservedQueryB(int value)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    return m_RealDevice->ReservedQueryB(value);
}

void GfxDeviceClient::QueueAsyncTextureUpload(const AsyncTextureUploadArgs& args)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->QueueAsyncTextureUpload(args);
}

// The scope covers the whole wait: the context is given back only when the real device returns.
void GfxDeviceClient::WaitForAsyncTextureUpload(int valueA, AsyncUploadHandle handle, int valueB)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->WaitForAsyncTextureUpload(valueA, handle, valueB);
}
