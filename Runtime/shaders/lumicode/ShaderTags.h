#pragma once
// Shader tags, light modes and render queues.
//
// Every tag name and tag value text is interned once per run as a small
// integer, compared without regard to ASCII case; the first thirteen texts
// are fixed at start-up so render code can test them as constants. A tag map
// (of a sub-shader or a pass) maps name ids to value ids.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Runtime/core/object/SparseHashAllocator.h"

namespace Lumicode
{
enum ShaderTagID : int32_t
{
    kTagNone = -1,
    kTagLightMode = 0,
    kTagShadowCaster = 1,
    kTagShadowCollector = 2,
    kTagVertex = 3,
    kTagVertexLM = 4,
    kTagVertexLMRGBM = 5,
    kTagTrue = 6,
    kTagQueue = 7,
    kTagRequireOptions = 8,
    kTagForceNoShadowCasting = 9,
    kTagIgnoreProjector = 10,
    kTagShadowSupport = 11,
    kTagPassFlags = 12,
    kFixedShaderTagCount = 13
};

// A pass's light mode; the index into the light-mode table.
enum PassType : int32_t
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassLightPrePassBase = 6,
    kPassLightPrePassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassDeferred = 10,
    kPassMeta = 11,
    kPassMotionVectors = 12,
    kPassTypeCount = 13
};

// Render paths: vertex-lit, vertex-lit with lightmaps, forward, light
// pre-pass, deferred, motion vectors.
enum { kRenderPathCount = 6 };

// The light-mode name of a pass type ("ALWAYS" ... "MOTIONVECTORS"); null
// outside the table.
const char* GetPassTypeName(int32_t passType);
// The render path a pass type serves, or -1.
int32_t GetRenderPathOfPassType(int32_t passType);

// The id of the text, adding it when new; -1 for a null text or while the
// registry does not exist. Any thread.
int32_t GetShaderTagID(const char* text);
// The text of an id, or "<unknown tag>". Any thread.
std::string GetShaderTagName(int32_t id);
// Shader runtime start-up and shutdown.
void CreateShaderTagRegistry();
void DestroyShaderTagRegistry();

// True with the queue value for "Background", "Geometry", "AlphaTest",
// "Transparent" or "Overlay" (any case), optionally followed by a signed
// offset ("Transparent+1" is 3001; characters after the number are ignored).
bool ParseRenderQueue(const char* text, int32_t& value);

// Name id to value id, ordered by name id.
class ShaderTagMap
{
public:
    typedef std::map<int32_t, int32_t, std::less<int32_t>, SparseHashAllocator<std::pair<const int32_t, int32_t>, kMemShader>> Map;

    // The value id of the name, or -1.
    int32_t Find(int32_t name) const
    {
        Map::const_iterator found = m_Entries.find(name);
        return found != m_Entries.end() ? found->second : kTagNone;
    }
    bool Has(int32_t name) const { return m_Entries.find(name) != m_Entries.end(); }
    void Set(int32_t name, int32_t value) { m_Entries[name] = value; }
    void Clear() { m_Entries.clear(); }
    size_t Size() const { return m_Entries.size(); }
    bool IsEmpty() const { return m_Entries.empty(); }
    Map::const_iterator begin() const { return m_Entries.begin(); }
    Map::const_iterator end() const { return m_Entries.end(); }

private:
    Map m_Entries;
};
} // namespace Lumicode
