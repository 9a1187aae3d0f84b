/*
 * Builds and serves the table that decides which function runs when a message reaches a component
 * of a given class. Setup numbers the messages and empties the table, registration then fills one
 * entry per class, and Initialize copies handlers down from base classes and condenses the result
 * into a bit matrix. The order matters: Setup discards handlers registered before it, and handlers
 * registered after Initialize do not show in the matrix. A type's runtime index selects its entry
 * and a message's index its slot, and both together select the matrix bit. The entries stay in use
 * after Initialize, because Call and HasHandler read them directly.
 */
#include "Runtime/core/object/MessageHandler.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"

namespace
{
constexpr MemoryLabel kTableLabel = kMemBaseObject;

// Compares by content, since equal literals need not share an address. Null equals only null, so a
// missing name differs from an empty one.
bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}
}

// With both counts at zero, the range checks reject every index, so lookups made before Setup find
// nothing instead of reading empty arrays.
MessageHandlerTable::MessageHandlerTable()
    : m_Types(kTableLabel), m_Messages(kTableLabel), m_Matrix(kTableLabel), m_RootType(nullptr), m_TypeCount(0), m_MessageCount(0),
      m_Initialized(false)
{
}

MessageHandlerTable::~MessageHandlerTable() = default;

void MessageHandlerTable::Setup(const TypeRecord* rootType)
{
    // Starting from an empty table lets Setup run again without stale handlers or indices.
    Clear();
    m_RootType = rootType;
    MessageRecord* const* list = GetMessageRecordList();

    // Parameter types are known only now that the registry is built.
    for (int i = 0; i < kMessageRecordCount; ++i)
    {
        MessageRecord& record = *list[i];
        record.parameterType = record.parameterTypeName != nullptr ? TypeRegistry::FindByName(record.parameterTypeName) : nullptr;
        // Resets numbers left by an earlier Setup. Records marked kDontNumber keep this -1, which
        // RegisterMessageCallback rejects.
        record.messageIndex = -1;
    }

    // The first definition of a name holds; later ones are checked against it.
    dynamic_array<MessageRecord*> unique(kMemTempAlloc);
    // Conflicts are reported but do not stop numbering: the first definition supplies the record
    // that is kept. Parameter types are compared as resolved pointers, so two parameter names that
    // both resolve to null count as equal.
    for (int i = 0; i < kMessageRecordCount; ++i)
    {
        MessageRecord* record = list[i];
        if ((record->options & MessageRecord::kDontNumber) != 0)
            continue;
        MessageRecord* first = nullptr;
        for (MessageRecord* candidate : unique)
        {
            if (std::strcmp(candidate->name, record->name) == 0)
            {
                first = candidate;
                break;
            }
        }
        if (first == nullptr)
        {
            unique.push_back(record);
            continue;
        }
        if (first->parameterType != record->parameterType || !SameText(first->managedParameterTypeName, record->managedParameterTypeName))
            ErrorString(Format("There are conflicting definitions of the message: %s. The parameter of one message has to be the same across all definitions of that message.",
                               record->name));
        else if (first->options != record->options)
            ErrorString(Format("There are conflicting options of the message: %s", record->name));
    }

    // FindMessageIndex does a binary search with strcmp, so the order here must be the same. Names
    // are unique by now, so ties cannot arise. Indices follow from the set of names:
    // ForceRecreateCollider sorts before every "On" name and gets 0, OnAnimatorIK gets 1. Adding a
    // message can shift those after it, so an index should not be stored across builds.
    std::sort(unique.begin(), unique.end(), [](const MessageRecord* a, const MessageRecord* b) { return std::strcmp(a->name, b->name) < 0; });
    m_MessageCount = static_cast<int>(unique.size());
    m_Messages.reserve(unique.size());
    for (int i = 0; i < m_MessageCount; ++i)
    {
        // The table holds copies. The global records still have index -1 until the loop below
        // writes it back, which needs m_Messages complete because it searches there.
        MessageRecord copy = *unique[i];
        copy.messageIndex = i;
        m_Messages.push_back(copy);
    }

    // Every definition of a numbered name learns its column.
    for (int i = 0; i < kMessageRecordCount; ++i)
    {
        if ((list[i]->options & MessageRecord::kDontNumber) == 0)
            list[i]->messageIndex = FindMessageIndex(list[i]->name);
    }

    if (rootType != nullptr)
        EnsureTypeEntries(rootType->runtimeTypeIndex + rootType->descendantCount);
}

// Grows the table and never shrinks it. Growth can move the entries, so take a TypeEntry reference
// only after this call.
bool MessageHandlerTable::EnsureTypeEntries(uint32_t count)
{
    if (m_Types.size() >= count)
        return true;
    return m_Types.resize_initialized(count);
}

// Stores the handler in the entry of this exact type; derived classes receive it in Initialize. A
// second registration for the same pair replaces the first.
void MessageHandlerTable::RegisterMessageCallback(const TypeRecord* type, const MessageRecord& message, MessageHandlerFunction handler,
                                                  const TypeRecord* parameterType)
{
    if (type == nullptr || type->runtimeTypeIndex == kInvalidRuntimeTypeIndex)
    {
        ErrorString(Format("Cannot register a handler for the message %s: the class is not numbered.", message.name));
        return;
    }
    if (message.messageIndex < 0 || message.messageIndex >= m_MessageCount)
    {
        ErrorString(Format("Cannot register a handler for the message %s: the message has no index.", message.name));
        return;
    }
    // An index of 7 needs 8 entries. Taking the root's range into account grows the table in one
    // step instead of once per registering class.
    uint32_t count = type->runtimeTypeIndex + 1;
    if (m_RootType != nullptr)
        count = std::max(count, m_RootType->runtimeTypeIndex + m_RootType->descendantCount);
    if (!EnsureTypeEntries(count))
        return;

    TypeEntry& entry = m_Types[type->runtimeTypeIndex];
    // Handler arrays reach only as far as the highest message registered: index 5 gives 6 slots.
    // Readers must therefore check the size before indexing. Both arrays are always resized
    // together so that one index fits both.
    const size_t needed = size_t(message.messageIndex) + 1;
    if (entry.handlers.size() < needed)
    {
        entry.handlers.set_memory_label(kTableLabel);
        entry.parameterTypes.set_memory_label(kTableLabel);
        entry.handlers.resize_filled(needed, nullptr);
        entry.parameterTypes.resize_filled(needed, nullptr);
    }
    entry.handlers[message.messageIndex] = handler;
    entry.parameterTypes[message.messageIndex] = parameterType;
}

// The forwarder stands in for messages without a handler of their own. An unnumbered type or
// failed growth is ignored without an error.
void MessageHandlerTable::SetForwarder(const TypeRecord* type, MessageHandlerFunction forwarder, MessageAcceptFunction accept)
{
    if (type == nullptr || type->runtimeTypeIndex == kInvalidRuntimeTypeIndex || !EnsureTypeEntries(type->runtimeTypeIndex + 1))
        return;
    m_Types[type->runtimeTypeIndex].forwarder = forwarder;
    m_Types[type->runtimeTypeIndex].accept = accept;
}

// Can be run again to rebuild the matrix, which undoes changes made by SetHandlerBit. Slots
// inherited in an earlier run are then already filled, so a handler replaced in a base does not
// reach them.
void MessageHandlerTable::Initialize()
{
    if (m_RootType != nullptr)
        EnsureTypeEntries(m_RootType->runtimeTypeIndex + m_RootType->descendantCount);
    // Taken from the real size, not from the root's range, because this count is the matrix stride
    // and must match the entries that exist.
    m_TypeCount = static_cast<uint32_t>(m_Types.size());

    // Bases have lower runtime indices than their classes, so a base is
    // complete before any class below it copies from it; the nearest base wins
    // because only empty slots are filled on the way up.
    for (uint32_t typeIndex = 0; typeIndex < m_TypeCount; ++typeIndex)
    {
        const TypeRecord* type = GetTypeByRuntimeTypeIndex(typeIndex);
        if (type == nullptr)
            continue;
        TypeEntry& entry = m_Types[typeIndex];
        for (const TypeRecord* base = type->base; base != nullptr; base = base->base)
        {
            // A base outside the table has no entry to copy, but its own bases may have one, so
            // the walk goes on.
            if (base->runtimeTypeIndex >= m_TypeCount)
                continue;
            const TypeEntry& baseEntry = m_Types[base->runtimeTypeIndex];
            // Widening to the base's length lets the loop below index both entries without checks:
            // 3 slots under a base with 6 become 6.
            if (entry.handlers.size() < baseEntry.handlers.size())
            {
                entry.handlers.set_memory_label(kTableLabel);
                entry.parameterTypes.set_memory_label(kTableLabel);
                entry.handlers.resize_filled(baseEntry.handlers.size(), nullptr);
                entry.parameterTypes.resize_filled(baseEntry.handlers.size(), nullptr);
            }
            for (size_t m = 0; m < baseEntry.handlers.size(); ++m)
            {
                // The parameter type travels with its handler, since the check further down
                // compares what that handler expects.
                if (entry.handlers[m] == nullptr && baseEntry.handlers[m] != nullptr)
                {
                    entry.handlers[m] = baseEntry.handlers[m];
                    entry.parameterTypes[m] = baseEntry.parameterTypes[m];
                }
            }
            if (entry.forwarder == nullptr && baseEntry.forwarder != nullptr)
            {
                entry.forwarder = baseEntry.forwarder;
                entry.accept = baseEntry.accept;
            }
        }
    }

    // Rounds up to whole 32-bit words: 10 types and 70 messages need 700 bits, and (700 + 31) / 32
    // gives 22 words, or 704 bits. Widening before the multiplication avoids a 32-bit overflow.
    const size_t bitCount = size_t(m_TypeCount) * size_t(m_MessageCount);
    m_Matrix.clear();
    m_Matrix.resize_filled((bitCount + 31) / 32, 0u);
    for (uint32_t typeIndex = 0; typeIndex < m_TypeCount; ++typeIndex)
    {
        const TypeEntry& entry = m_Types[typeIndex];
        for (int m = 0; m < m_MessageCount; ++m)
        {
            const MessageRecord& message = m_Messages[m];
            const bool hasHandler = size_t(m) < entry.handlers.size() && entry.handlers[m] != nullptr;
            // A forwarder sets the bit for every message sent to scripts without asking accept,
            // because the answer depends on a component and the bit covers the whole class.
            bool set = hasHandler || (entry.forwarder != nullptr && (message.options & MessageRecord::kSendToScripts) != 0);
            if (hasHandler)
            {
                const TypeRecord* declared = entry.parameterTypes[m];
                // A null declared type skips the check. A mismatch leaves the bit clear even if
                // the class also has a forwarder.
                if (declared != nullptr && declared != message.parameterType)
                {
                    ErrorString(Format("The message: %s in the class with type index: %d uses a parameter type that is different from the message's parameter type: %s != %s.",
                                       message.name, static_cast<int>(typeIndex), declared->name,
                                       message.parameterType != nullptr ? message.parameterType->name : "null"));
                    set = false;
                }
            }
            if (set)
            {
                // Each message owns a run of m_TypeCount bits. With 10 types, type 5 and message 4
                // give bit 45, which is word 1, bit 13. HasHandlerBit and SetHandlerBit repeat
                // this formula, so all three must change together.
                const size_t bit = size_t(typeIndex) + size_t(m) * m_TypeCount;
                m_Matrix[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }
    m_Initialized = true;
}

void MessageHandlerTable::Clear()
{
    m_Types.clear_and_free();
    m_Messages.clear_and_free();
    m_Matrix.clear_and_free();
    m_RootType = nullptr;
    m_TypeCount = 0;
    m_MessageCount = 0;
    m_Initialized = false;
}

// Enabling requires a handler in the entry, own or inherited. A forwarder alone does not count, so
// a bit cleared for such a class returns only when Initialize rebuilds the matrix.
void MessageHandlerTable::SetHandlerBit(uint32_t typeIndex, int messageIndex, bool enabled)
{
    if (messageIndex < 0 || messageIndex >= m_MessageCount || typeIndex >= m_TypeCount || m_Matrix.empty())
        return;
    const TypeEntry& entry = m_Types[typeIndex];
    const bool hasHandler = size_t(messageIndex) < entry.handlers.size() && entry.handlers[messageIndex] != nullptr;
    const size_t bit = size_t(typeIndex) + size_t(messageIndex) * m_TypeCount;
    if (enabled && hasHandler)
        m_Matrix[bit >> 5] |= 1u << (bit & 31);
    else if (!enabled)
        m_Matrix[bit >> 5] &= ~(1u << (bit & 31));
}

// Reads the entry and not the matrix, so it still answers true for a message silenced by
// SetHandlerBit. The forwarder case asks accept about this particular component, with empty data
// because only the answer matters.
bool MessageHandlerTable::HasHandler(uint32_t typeIndex, Norva::Component* component, const MessageRecord& message) const
{
    const int m = message.messageIndex;
    if (m < 0 || m >= m_MessageCount || typeIndex >= m_Types.size())
        return false;
    const TypeEntry& entry = m_Types[typeIndex];
    if (size_t(m) < entry.handlers.size() && entry.handlers[m] != nullptr)
        return true;
    if (entry.forwarder != nullptr && (message.options & MessageRecord::kSendToScripts) != 0 && entry.accept != nullptr)
    {
        MessageData empty;
        return entry.accept(component, m, empty);
    }
    return false;
}

// Tests neither the matrix bit nor the message options, so a caller that wants silencing respected
// must check HasHandlerBit first. A direct handler takes precedence over the forwarder; with
// neither, nothing happens.
void MessageHandlerTable::Call(uint32_t typeIndex, Norva::Component* component, int messageIndex, MessageData& data) const
{
    if (typeIndex >= m_Types.size() || messageIndex < 0)
        return;
    const TypeEntry& entry = m_Types[typeIndex];
    if (size_t(messageIndex) < entry.handlers.size() && entry.handlers[messageIndex] != nullptr)
        entry.handlers[messageIndex](component, messageIndex, data);
    else if (entry.forwarder != nullptr)
        entry.forwarder(component, messageIndex, data);
}

int MessageHandlerTable::FindMessageIndex(const char* name) const
{
    if (name == nullptr)
        return -1;
    const MessageRecord* begin = m_Messages.begin();
    const MessageRecord* end = m_Messages.end();
    const MessageRecord* found =
        std::lower_bound(begin, end, name, [](const MessageRecord& record, const char* key) { return std::strcmp(record.name, key) < 0; });
    // lower_bound gives the first name not less than the key, which may be another one:
    // OnDestroyedComponent is not numbered, so its search lands on OnDidAddComponent and has to be
    // rejected here.
    if (found == end || std::strcmp(found->name, name) != 0)
        return -1;
    return static_cast<int>(found - begin);
}

const char* MessageHandlerTable::GetMessageName(int index) const
{
    return index >= 0 && index < m_MessageCount ? m_Messages[index].name : "";
}

// Null has several meanings: an index out of range, a message without a parameter, or a parameter
// name that resolved to no type.
const TypeRecord* MessageHandlerTable::GetMessageParameterType(int index) const
{
    return index >= 0 && index < m_MessageCount ? m_Messages[index].parameterType : nullptr;
}

MessageRecord MessageHandlerTable::GetMessageRecord(int index) const
{
    if (index >= 0 && index < m_MessageCount)
        return m_Messages[index];
    // The index of -1 marks the result as unusable, and RegisterMessageCallback refuses it.
    return MessageRecord{"", nullptr, -1, nullptr, 0, nullptr};
}

// Built on the first call, so code that runs during static initialisation can already reach it.
MessageHandlerTable& GetMessageHandlerTable()
{
    static MessageHandlerTable table;
    return table;
}
