#pragma once
// Vertex declarations the recording client hands out at once: each stands
// for one layout, and the real device's declaration for it is made on first
// use, by the render thread or by the client's direct paths. One cache of
// them serves every client in the process.
#include <atomic>

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class GfxDevice;

class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelsInfo& layout) : m_Layout(layout) {}
    const VertexChannelsInfo& GetLayout() const { return m_Layout; }
    // The real device's declaration for the layout, made on the first call.
    VertexDeclaration* GetReal(GfxDevice& realDevice);

private:
    VertexChannelsInfo m_Layout;
    std::atomic<VertexDeclaration*> m_Real{nullptr};
};

class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override;

protected:
    // Never calls the device: the real declaration comes on first use.
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) override;
    // The real declaration belongs to the real device's own cache.
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// The process-wide cache: made by the first client, gone with the last.
ThreadedVertexDeclarationCache& AcquireThreadedVertexDeclarationCache();
void ReleaseThreadedVertexDeclarationCache();

// The real declaration for one handed out by a client; any other (null
// too) is returned as it is.
VertexDeclaration* RealDeclaration(VertexDeclaration* declaration, GfxDevice& realDevice);
