#pragma once
// Mapping records for the GI tests: hashes from small numbers, and a mapping
// of systems with their renderers and atlases built in one call.
#include <cstdint>
#include <vector>

#include "Runtime/GI/EnlightenSceneMapping.h"

inline Hash128 TestHash(uint64_t n)
{
    return Hash128(n, n * 31 + 7);
}

struct TestSystem
{
    std::vector<InstanceID> renderers;
    int32_t atlasIndex = 0;
    uint64_t hash = 0;
};

// Systems in order, each with its renderers; atlasCount atlases whose first
// system is the first that names them.
inline void FillTestMapping(EnlightenSceneMapping& mapping, const std::vector<TestSystem>& systems, int32_t atlasCount)
{
    mapping.Clear();
    for (int32_t a = 0; a < atlasCount; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 16;
        atlas.atlasHash = TestHash(1000 + uint64_t(a));
        atlas.firstSystemId = 0;
        for (size_t s = 0; s < systems.size(); ++s)
        {
            if (systems[s].atlasIndex == a)
            {
                atlas.firstSystemId = int32_t(s);
                break;
            }
        }
        mapping.GetSystemAtlases().push_back(atlas);
    }
    for (size_t s = 0; s < systems.size(); ++s)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = uint32_t(mapping.GetRenderers().size());
        system.rendererSize = uint32_t(systems[s].renderers.size());
        system.atlasIndex = systems[s].atlasIndex;
        system.inputSystemHash = TestHash(systems[s].hash);
        system.radiositySystemHash = TestHash(systems[s].hash + 500);
        mapping.GetSystems().push_back(system);
        for (InstanceID id : systems[s].renderers)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer = PPtr<Object>(id);
            renderer.systemId = int32_t(s);
            renderer.instanceHash = TestHash(uint64_t(id) + 2000);
            mapping.GetRenderers().push_back(renderer);
        }
    }
    mapping.BuildRendererLookup();
}
