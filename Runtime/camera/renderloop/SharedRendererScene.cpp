#include "Runtime/camera/renderloop/SharedRendererScene.h"

#include "Runtime/core/memory/MemoryManager.h"

SharedRendererScene::SharedRendererScene(MemoryLabel label) : renderNodeQueue(label), commandBufferNodeQueue(label) {}

// Members go in reverse order: the command-buffer queue, then the node queue.
SharedRendererScene::~SharedRendererScene() {}

SharedRendererScene* GetOrCreateSharedRendererScene(SharedRendererScene*& slot, const RenderNodeSources& sources)
{
    if (slot != nullptr)
        return slot;
    slot = NORVA_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    if (slot == nullptr)
        return nullptr;
    // No light, reflection probe or proxy volume can exist here, so the
    // snapshot's lists of them would stay empty: only the nodes are copied.
    PrepareRenderNodeQueue(sources, kRenderContextProjectors | kRenderContextComputeLighting, slot->renderNodeQueue);
    return slot;
}

void ReleaseSharedRendererScene(SharedRendererScene*& slot)
{
    if (slot != nullptr)
        slot->Release(kMemTempJobAlloc);
    slot = nullptr;
}
