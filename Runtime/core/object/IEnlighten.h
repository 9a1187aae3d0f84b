#pragma once
// Interface of the realtime GI module, reached through GetIEnlighten() (null when the
// module is absent). The module declares its operations here.
#include <string>

#include "Runtime/core/object/InstanceID.h"

struct ColorRGBAf;
class NorvaScene;
class Renderer;

class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    // A renderer's new emissive colour for its GI system's material; false
    // when the renderer has no GI system or its data is missing.
    virtual bool UpdateDynamicEmission(Renderer& renderer, const ColorRGBAf& color) = 0;
    // Asks for the renderer's system's albedo to be rendered again; false
    // when the renderer belongs to no system.
    virtual bool RequestRendererAlbedoUpdate(InstanceID /*renderer*/) { return false; }
    // A scene was added: its GI data folder is read from.
    virtual void LoadSceneData(NorvaScene& /*scene*/) {}
    // Rebuilds systems, probe sets and outputs from the scene mapping.
    virtual void UpdateFromSceneMapping(const std::string& /*folder*/) {}
    virtual void RequestAllAlbedoUpdates() {}
    // True once every realtime GI system has output to show (and whenever
    // realtime GI solves nothing): on-awake reflection probes wait for it.
    virtual bool AreSystemsReady() const { return true; }
};
