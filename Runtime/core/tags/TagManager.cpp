/*
 * Maps tag numbers and layer indices to names and back, keeps the ordered sorting layers, and
 * moves all of it through one Transfer template. Reset puts in the built-in entries, and both the
 * constructor and a read begin with it, so the names read are registered on top through
 * RegisterTag and RegisterLayer, where the first entry wins. A read ends in
 * EnsureDefaultSortingLayer, which finds the index that sorting values are measured from. Lookups
 * that miss answer -1, an empty string or 0 and add no entry.
 */
#include "Runtime/core/tags/TagManager.h"

#include <string>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/core/utility/Format.h"

NORVA_IMPLEMENT_OBJECT(TagManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(TagManager)

namespace
{
// Lookups answer by reference, so a miss needs a string that outlives the call.
const LabelledString& SharedEmptyString()
{
    static const LabelledString s_Empty(kMemString);
    return s_Empty;
}
}

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_DefaultSortingLayerIndex(0)
{
    // The maps must exist before Reset below, which clears and refills them through these
    // pointers.
    m_TagByName = NORVA_NEW(NameToNumber, kMemResource)();
    m_NameByTag = NORVA_NEW(NumberToName, kMemResource)();
    m_LayerByName = NORVA_NEW(NameToNumber, kMemResource)();
    for (LabelledString& name : m_LayerNames)
        name = LabelledString(kMemString);
    Reset();
}

TagManager::~TagManager()
{
    NORVA_DELETE(m_TagByName, kMemResource);
    NORVA_DELETE(m_NameByTag, kMemResource);
    NORVA_DELETE(m_LayerByName, kMemResource);
}

void TagManager::Reset()
{
    Super::Reset();
    // Cleared first, since a second Reset would otherwise find the built-in names taken and log
    // them as duplicates.
    m_TagByName->clear();
    m_NameByTag->clear();
    m_LayerByName->clear();
    for (LabelledString& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultSortingLayerIndex = 0;

    const std::pair<uint32_t, const char*> tags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
                                                     {5, "MainCamera"}, {7, "GameController"}, {6, "Player"}};
    for (const auto& tag : tags)
        RegisterTag(tag.first, LabelledString(tag.second));
    // Slots 3, 6 and 7 stay empty here, so LayerToName answers an empty string for them.
    const std::pair<uint32_t, const char*> layers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
    for (const auto& layer : layers)
        RegisterLayer(layer.first, LabelledString(layer.second));
}

int32_t TagManager::StringToTag(const LabelledString& name) const
{
    const auto it = m_TagByName->find(name);
    return it != m_TagByName->end() ? static_cast<int32_t>(it->second) : -1;
}

const LabelledString& TagManager::TagToString(uint32_t tag) const
{
    const auto it = m_NameByTag->find(tag);
    return it != m_NameByTag->end() ? it->second : SharedEmptyString();
}

int32_t TagManager::NameToLayer(const LabelledString& name) const
{
    const auto it = m_LayerByName->find(name);
    return it != m_LayerByName->end() ? static_cast<int32_t>(it->second) : -1;
}

const LabelledString& TagManager::LayerToName(uint32_t index) const
{
    if (index >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return SharedEmptyString();
    }
    return m_LayerNames[index];
}

void TagManager::RegisterTag(uint32_t tag, const LabelledString& name)
{
    // The two maps are filled independently and emplace does not overwrite. Registering "Player"
    // as 20000 leaves StringToTag at 6, while TagToString(20000) does answer "Player".
    if (!m_TagByName->emplace(name, tag).second && !name.empty())
        NORVA_LOG_WITH_MODE(std::string("Default GameObject Tag: ") + name.c_str() + " already registered", kLogModeLog, GetInstanceID());
    if (!m_NameByTag->emplace(tag, name).second)
        NORVA_LOG_WITH_MODE(std::string("Default GameObject Tag for name: ") + name.c_str() + " already registered", kLogModeLog, GetInstanceID());
}

void TagManager::RegisterLayer(uint32_t index, const LabelledString& name)
{
    // Keeps the access to m_LayerNames inside its 32 slots; a larger index is dropped without a
    // log.
    if (index >= kLayerCount)
        return;
    if (!m_LayerByName->emplace(name, index).second && !name.empty())
        NORVA_LOG_WITH_MODE(std::string("Default GameObject BitMask: ") + name.c_str() + " already registered", kLogModeLog, GetInstanceID());
    if (!m_LayerNames[index].empty())
        NORVA_LOG_WITH_MODE(std::string("Default GameObject BitMask for name: ") + name.c_str() + " already registered", kLogModeLog, GetInstanceID());
    else
        m_LayerNames[index] = name;
}

uint32_t TagManager::GetSortingLayerUniqueIDFromName(const LabelledString& name) const
{
    // 0 is the ID of "Default", so an empty or unknown name falls back to that layer.
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.name == name)
            return entry.uniqueID;
    return 0;
}

int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t id) const
{
    if (id == 0)
        return 0;
    // The position is made signed before the subtraction so that layers before "Default" come out
    // negative. With IDs 7, 0, 9 in that order the default index is 1, so 7 gives -1 and 9 gives
    // 1. An unknown ID gives 0, the same as "Default".
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == id)
            return static_cast<int32_t>(i) - m_DefaultSortingLayerIndex;
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t id) const
{
    if (id == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == id)
            return true;
    return false;
}

void TagManager::EnsureDefaultSortingLayer()
{
    bool hasDefault = false;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        hasDefault = hasDefault || entry.uniqueID == 0;
    // A missing default goes in front, so the other layers sort after it: a list read as IDs 7, 9
    // then gives them the values 1 and 2.
    if (!hasDefault)
    {
        SortingLayerEntry defaultLayer;
        defaultLayer.name = "Default";
        defaultLayer.uniqueID = 0;
        m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
    }
    // The default may stand anywhere in a list that was read, and the insertion shifts positions,
    // so the index is searched for again.
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerIndex = static_cast<int32_t>(i);
            break;
        }
    }
}

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Nothing here refers to other objects.
    if constexpr (TransferFunction::kIsRemap)
        return;

    if constexpr (TransferFunction::kIsReading)
    {
        // The data holds only user tags, and built-in layers are not taken from it, so the
        // built-ins come from here. It also drops names left from an earlier read, which would
        // otherwise win over the new ones.
        Reset();
        std::vector<LabelledString> tags;
        transfer.Transfer(tags, "tags");
        if (transfer.LastFieldWasRead())
        {
            // A tag's number is not stored but follows from its position: the third element
            // becomes 20002.
            for (size_t i = 0; i < tags.size(); ++i)
                RegisterTag(kFirstUserTag + static_cast<uint32_t>(i), tags[i]);
        }

        bool layersDone = false;
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsVersion(1))
            {
                // Old data: one field per layer.
                for (uint32_t i = 0; i < kLayerCount; ++i)
                {
                    LabelledString name(m_LayerNames[i]);
                    const std::string field = Format(i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", int(i));
                    transfer.Transfer(name, field.c_str());
                    // Slots 0 to 7 are transferred but not registered, so they keep the names
                    // Reset gave them. A user slot whose field is absent stays unnamed.
                    if (i >= kFirstUserLayer && transfer.LastFieldWasRead())
                        RegisterLayer(i, name);
                }
                layersDone = true;
            }
        }
        if (!layersDone)
        {
            std::vector<LabelledString> layers(m_LayerNames, m_LayerNames + kLayerCount);
            transfer.Transfer(layers, "layers");
            if (transfer.LastFieldWasRead())
            {
                // The array may have another length than 32: with 10 entries only slots 8 and 9
                // are registered, and entries past slot 31 are ignored.
                const size_t count = layers.size() < kLayerCount ? layers.size() : kLayerCount;
                for (size_t k = kFirstUserLayer; k < count; ++k)
                    RegisterLayer(static_cast<uint32_t>(k), layers[k]);
            }
        }

        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        // Must follow the transfer, because sorting values are measured from the default's index
        // in the list just read.
        EnsureDefaultSortingLayer();
    }
    else
    {
        std::vector<LabelledString> tags;
        // The map iterates in ascending number order, which matters because reading numbers the
        // tags by position.
        for (const auto& entry : *m_NameByTag)
        {
            // Built-in tags are left out because Reset registers them again on reading.
            if (entry.first < kFirstUserTag || entry.first > kLastUserTag)
                continue;
            // Files leave unnamed tags out.
            if (transfer.HasOption(kSerializeGameRelease) && entry.second.empty())
                continue;
            tags.push_back(entry.second);
        }
        transfer.Transfer(tags, "tags");
        std::vector<LabelledString> layers(m_LayerNames, m_LayerNames + kLayerCount);
        transfer.Transfer(layers, "layers");
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    }
}

NORVA_IMPLEMENT_TRANSFER(TagManager)

TagManager* GetTagManager()
{
    // A slot holding another class answers null rather than a wrong object.
    Object* manager = GetGameManagerPtr(kTagManagerIndex);
    return manager != nullptr && manager->Is<TagManager>() ? static_cast<TagManager*>(manager) : nullptr;
}
