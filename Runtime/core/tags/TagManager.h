#pragma once
// TagManager: the names of the project's tags, its 32 layers and its ordered
// sorting layers. Game objects store tag numbers and layer indices; renderers
// and canvases store sorting-layer unique IDs and turn them into an order.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/core/memory/LabelledStlAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

struct SortingLayerEntry
{
    LabelledString name{kMemString};
    // 0 is "Default"; a new entry is not it.
    uint32_t uniqueID = 1;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

class TagManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(TagManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(TagManager)
public:
    static constexpr uint32_t kLayerCount = 32;
    static constexpr uint32_t kFirstUserTag = 20000;
    static constexpr uint32_t kLastUserTag = 30000;
    static constexpr uint32_t kFirstUserLayer = 8;

    TagManager(MemoryLabel label, ObjectCreationMode mode);
    ~TagManager() override;

    // Built-in tags, layers and the "Default" sorting layer.
    void Reset() override;
    bool ClassTraitA() const override { return true; }

    // -1 when the name is not registered (exact, case-sensitive).
    int32_t StringToTag(const LabelledString& name) const;
    // The shared empty string for an unregistered number.
    const LabelledString& TagToString(uint32_t tag) const;
    int32_t NameToLayer(const LabelledString& name) const;
    // Logs "Layer index out of bounds" for 32 and above.
    const LabelledString& LayerToName(uint32_t index) const;
    // Duplicates keep the first entry and are logged.
    void RegisterTag(uint32_t tag, const LabelledString& name);
    void RegisterLayer(uint32_t index, const LabelledString& name);

    uint32_t GetSortingLayerUniqueIDFromName(const LabelledString& name) const;
    // Position relative to "Default": negative before it, positive after.
    int32_t GetSortingLayerValueFromUniqueID(uint32_t id) const;
    bool IsSortingLayerUniqueIDValid(uint32_t id) const;
    void EnsureDefaultSortingLayer();

    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

private:
    typedef std::map<LabelledString, uint32_t, std::less<LabelledString>, LabelledStlAllocator<std::pair<const LabelledString, uint32_t>, kMemPermanent>> NameToNumber;
    typedef std::map<uint32_t, LabelledString, std::less<uint32_t>, LabelledStlAllocator<std::pair<const uint32_t, LabelledString>, kMemPermanent>> NumberToName;

    NameToNumber* m_TagByName;
    NumberToName* m_NameByTag;
    NameToNumber* m_LayerByName;
    LabelledString m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex;
};

// The manager of the global manager table (index 2); null while not loaded.
TagManager* GetTagManager();
