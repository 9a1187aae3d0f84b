/*
 * Finds or makes the declaration for a layout: first in a stable map read without the lock, then
 * in a pending map under it, where new ones collect until a merge moves them across.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclarationCache::~VertexDeclarationCache() = default;

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsInfo& key)
{
    Map::const_iterator stable = m_Stable.find(key);
    if (stable != m_Stable.end())
        return stable->second;

    // Lookup and creation share the lock, so a layout is created once.
    Mutex::AutoLock lock(m_Lock);
    Map::const_iterator pending = m_Pending.find(key);
    if (pending != m_Pending.end())
        return pending->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(key);
    m_Pending.emplace(key, declaration);
    return declaration;
}

void VertexDeclarationCache::MergePendingDeclarations()
{
    m_Stable.insert(m_Pending.begin(), m_Pending.end());
    m_Pending.clear();
}

void VertexDeclarationCache::ClearVertexDeclarations()
{
    MergePendingDeclarations();
    for (Map::value_type& entry : m_Stable)
        DestroyVertexDeclaration(entry.second);
    m_Stable.clear();
}
