#pragma once
// Each distinct vertex layout becomes one device declaration for the life
// of the device, so callers may keep the pointers. Lookups of layouts seen
// before the last merge take no lock.
#include <cstring>
#include <map>

#include "Runtime/core/threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() = default;
};

class VertexDeclarationCache
{
public:
    VertexDeclarationCache() = default;
    // Frees the map nodes only; owners clear first.
    virtual ~VertexDeclarationCache();

    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& key);

    // Only while no other thread can be inside GetVertexDeclaration.
    void MergePendingDeclarations();
    void ClearVertexDeclarations();

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    struct KeyLess
    {
        bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
        {
            return std::memcmp(&a, &b, sizeof(VertexChannelsInfo)) < 0;
        }
    };
    typedef std::map<VertexChannelsInfo, VertexDeclaration*, KeyLess> Map;

    Map m_Stable;
    Map m_Pending;
    Mutex m_Lock;
};
