#pragma once
// What a camera's render loops read of the scene, copied once per render:
// the nodes of the visible renderers and a second queue for the rendering
// command buffers run at camera events. Counted: the culling results hold
// the first reference, every render-loop context that draws from it one
// more, and the last release frees it, possibly on another thread.
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/core/utility/ThreadSharedObject.h"

struct SharedRendererScene : public ThreadSharedObject
{
public:
    explicit SharedRendererScene(MemoryLabel label);

    RenderNodeQueue renderNodeQueue;
    RenderNodeQueue commandBufferNodeQueue;

protected:
    ~SharedRendererScene() override;
};

// The snapshot of one camera render, made from its culling results on the
// first request and kept in slot; later requests answer the same one.
// Null only when memory runs out.
SharedRendererScene* GetOrCreateSharedRendererScene(SharedRendererScene*& slot, const RenderNodeSources& sources);
// The culling results' reference, dropped when they are destroyed.
void ReleaseSharedRendererScene(SharedRendererScene*& slot);
