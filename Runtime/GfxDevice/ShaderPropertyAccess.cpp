#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <deque>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

namespace
{
bool FindInSheet(const ShaderPropertySheet* sheet, ShaderPropertyKind kind, int32_t nameID, int32_t textureDim, ShaderPropertyHit& hit)
{
    return sheet != nullptr && sheet->FindHit(kind, nameID, textureDim, hit);
}

ShaderPropertyHooks gHooks = {FindInSheet, nullptr, nullptr, nullptr, nullptr};

// Stand-in for the shader system's name registry so that names registered
// before (or without) it still get stable ids.
struct LocalNameRegistry
{
    std::mutex lock;
    std::unordered_map<std::string, int32_t> ids;
    std::deque<std::string> names; // deque: c_str() pointers handed out stay valid
};
LocalNameRegistry& GetLocalNames()
{
    static LocalNameRegistry* registry = new LocalNameRegistry();
    return *registry;
}
} // namespace

void SetShaderPropertyHooks(const ShaderPropertyHooks& hooks)
{
    gHooks = hooks;
    if (gHooks.find == nullptr)
        gHooks.find = FindInSheet;
}
const ShaderPropertyHooks& GetShaderPropertyHooks() { return gHooks; }

int32_t GetShaderPropertyID(const char* name)
{
    if (name == nullptr || std::strcmp(name, "<noninit>") == 0)
        return -1;
    if (gHooks.nameToID != nullptr)
        return gHooks.nameToID(name);
    int index = 0;
    if (FindBuiltinVectorParam(name, &index))
        return static_cast<int32_t>(index | kBuiltinVectorBit);
    if (FindBuiltinMatrixParam(name, &index))
        return static_cast<int32_t>(index | kBuiltinMatrixBit);
    if (FindBuiltinTextureParam(name, &index))
        return static_cast<int32_t>(index | kBuiltinTextureBits);
    LocalNameRegistry& r = GetLocalNames();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.ids.find(name);
    if (it != r.ids.end())
        return it->second;
    const int32_t id = static_cast<int32_t>(r.names.size());
    r.names.emplace_back(name);
    r.ids.emplace(name, id);
    return id;
}

const char* GetShaderPropertyName(int32_t nameID)
{
    if (gHooks.idToName != nullptr)
        return gHooks.idToName(nameID);
    if (nameID == -1)
        return "<noninit>";
    const uint32_t bits = static_cast<uint32_t>(nameID) & kBuiltinTextureBits;
    const int index = static_cast<int>(static_cast<uint32_t>(nameID) & ~kBuiltinTextureBits);
    if (bits == kBuiltinTextureBits)
        return GetBuiltinTextureName(index);
    if (bits == kBuiltinMatrixBit)
        return GetBuiltinMatrixName(index);
    if (bits == kBuiltinVectorBit)
        return GetBuiltinVectorName(index);
    LocalNameRegistry& r = GetLocalNames();
    std::lock_guard<std::mutex> guard(r.lock);
    if (static_cast<size_t>(nameID) < r.names.size())
        return r.names[nameID].c_str();
    return "<noninit>";
}
