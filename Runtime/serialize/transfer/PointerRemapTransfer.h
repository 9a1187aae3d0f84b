#pragma once
// Visits only the object references of an object and hands each one to a
// functor that may replace it: cloning remaps references among the copies,
// the collectors find what an object reaches.
#include <set>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferBase.h"

class GenerateIDFunctor
{
public:
    virtual InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor();
};

class PointerRemapTransfer : public TransferBase
{
public:
    static constexpr bool kIsRemap = true;

    PointerRemapTransfer(uint32_t options, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    bool IsWriteBack() const { return m_WriteBack; }

    void PushMetaFlag(uint32_t flags);
    void PopMetaFlag();
    uint32_t GetCurrentMetaFlags() const { return m_CurrentMetaFlags; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);

    void TransferTypelessDataHeader(uint32_t&, const char*, uint32_t = 0) {}
    void TransferTypelessData(uint32_t, void*) {}

    // The functor's answer for one reference (the ID itself without a functor).
    InstanceID Remap(InstanceID id) { return m_Functor != nullptr ? m_Functor->GenerateInstanceID(id, m_CurrentMetaFlags) : id; }

private:
    GenerateIDFunctor* m_Functor;
    dynamic_array<uint32_t> m_MetaFlags;
    uint32_t m_CurrentMetaFlags;
    bool m_WriteBack;
};

template<class T>
void PointerRemapTransfer::Transfer(T& data, const char*, uint32_t metaFlags)
{
    typedef SerializeTraits<T> Traits;
    constexpr TransferShape shape = Traits::kShape;
    // Basic values and strings hold no references.
    if constexpr (shape != TransferShape::kBasic && shape != TransferShape::kString)
    {
        if (metaFlags != 0)
            PushMetaFlag(metaFlags);
        if constexpr (shape == TransferShape::kArray)
        {
            typedef typename Traits::value_type Element;
            constexpr TransferShape elementShape = SerializeTraits<Element>::kShape;
            if constexpr (elementShape != TransferShape::kBasic && elementShape != TransferShape::kString)
            {
                Element* elements = Traits::Data(data);
                const size_t count = Traits::Size(data);
                for (size_t i = 0; i < count; ++i)
                    Transfer(elements[i], "data");
            }
        }
        else if constexpr (shape == TransferShape::kMap)
        {
            // Keys are fixed while they are in the map; only values can be remapped.
            for (auto& pair : data)
                Transfer(pair.second, "second");
        }
        else if constexpr (shape == TransferShape::kSet)
        {
            // Elements of a set are constant; they are offered to the functor without write-back.
            for (const auto& element : data)
            {
                typename Traits::value_type copy = element;
                const bool writeBack = m_WriteBack;
                m_WriteBack = false;
                Transfer(copy, "data");
                m_WriteBack = writeBack;
            }
        }
        else if constexpr (shape == TransferShape::kReference)
        {
            const InstanceID id = Traits::GetInstanceID(data);
            const InstanceID result = Remap(id);
            if (m_WriteBack && result != id)
                Traits::SetInstanceIDForRemap(data, result);
        }
        else
        {
            Traits::Transfer(data, *this);
        }
        if (metaFlags != 0)
            PopMetaFlag();
    }
}

// Collects the objects reachable through strong references (meta flag 0x40).
// Objects are visited from a work list, so long reference chains cannot
// exhaust the stack, and each object once, so cycles end.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& ids) : m_IDs(ids) {}
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override;

private:
    std::set<InstanceID>& m_IDs;
    dynamic_array<InstanceID> m_Pending{kMemTempAlloc};
    bool m_Draining = false;
};

// The root and everything it reaches through strong references.
void CollectReferencedObjects(Object& root, std::set<InstanceID>& ids);
