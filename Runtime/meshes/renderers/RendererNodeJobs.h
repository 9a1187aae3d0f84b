#pragma once
// Node preparation shared by the renderer types whose jobs write nodes.
#include <cstdint>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"

// The job node-preparation loop of one renderer type: runs while the visible
// renderers are of that type; skip(renderer) leaves a renderer out of the
// pass, needsMainThread(renderer) hands it to the main-thread function, and
// attach(node, renderer) adds the type's own data (false: the node is not
// counted). batchingFlags go on every counted node.
template<class Renderer, class Skip, class NeedsMainThread, class Attach>
void PrepareRendererNodesJob(NodePrepareContext& context, uint32_t rendererType, Skip skip, NeedsMainThread needsMainThread, Attach attach,
                             uint32_t (*batchingFlags)(const Renderer&))
{
    while (context.position < context.end)
    {
        BaseRenderer* base = context.visible[context.position].renderer;
        if (base->GetRendererType() != rendererType)
            return;
        Renderer& renderer = *static_cast<Renderer*>(base);
        if (skip(renderer))
        {
            ++context.position;
            continue;
        }
        if (needsMainThread(renderer))
        {
            DeferToMainThread(context);
            continue;
        }
        RenderNode* written = nullptr;
        const JobNodeResult result = AddRenderNodeFromJob(renderer, context, written);
        if (result == JobNodeResult::kQueueFull)
            return;
        if (result == JobNodeResult::kDeferred)
            continue;
        if (attach(*written, renderer))
        {
            written->batchingFlags = batchingFlags(renderer);
            ++context.nodesWritten;
        }
        ++context.position;
    }
}
