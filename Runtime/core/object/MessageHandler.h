#pragma once
// The native message handler table: per class, the handler of each message,
// with inheritance resolved once at start-up into a (type x message) bit
// matrix so that dispatch to a component costs one bit test.
//
// Start-up order: Setup numbers the messages (after the types are numbered);
// classes register handlers in their initialise-class callbacks; Initialize
// resolves inheritance and builds the matrix. Dispatch is valid from then on.
#include <cstdint>

#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/ObjectDefines.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/utility/DynamicArray.h"

namespace Norva { class Component; }

// handler(component, message index, data)
typedef void (*MessageHandlerFunction)(Norva::Component* receiver, int messageIndex, MessageData& data);
// Whether a forwarding class (script components) implements the message.
typedef bool (*MessageAcceptFunction)(Norva::Component* receiver, int messageIndex, MessageData& data);

class MessageHandlerTable
{
public:
    MessageHandlerTable();
    ~MessageHandlerTable();
    MessageHandlerTable(const MessageHandlerTable&) = delete;
    MessageHandlerTable& operator=(const MessageHandlerTable&) = delete;

    // Numbers the messages of the global list in name order; the root type's
    // subtree gives the number of types.
    void Setup(const TypeRecord* rootType);
    // Registers the handler of type for message, with the parameter type the
    // handler expects (null for none).
    void RegisterMessageCallback(const TypeRecord* type, const MessageRecord& message, MessageHandlerFunction handler,
                                 const TypeRecord* parameterType);
    void SetForwarder(const TypeRecord* type, MessageHandlerFunction forwarder, MessageAcceptFunction accept);
    // Inheritance and bit matrix.
    void Initialize();
    // Forgets registry, handlers, records and matrix (shutdown).
    void Clear();

    bool IsInitialized() const { return m_Initialized; }
    // The matrix bit of (type, message).
    bool HasHandlerBit(uint32_t typeIndex, int messageIndex) const
    {
        if (messageIndex < 0 || messageIndex >= m_MessageCount || typeIndex >= m_TypeCount)
            return false;
        const size_t bit = size_t(typeIndex) + size_t(messageIndex) * m_TypeCount;
        return (m_Matrix[bit >> 5] & (1u << (bit & 31))) != 0;
    }
    // Switches delivery of one message to one type off, or back on where the
    // type has a handler (modules silence messages while they cause them).
    void SetHandlerBit(uint32_t typeIndex, int messageIndex, bool enabled);
    // The type's handler, or its forwarder's answer for messages scripts receive.
    bool HasHandler(uint32_t typeIndex, Norva::Component* component, const MessageRecord& message) const;
    // Calls the handler at (type, message), or the type's forwarder.
    void Call(uint32_t typeIndex, Norva::Component* component, int messageIndex, MessageData& data) const;

    int GetMessageCount() const { return m_MessageCount; }
    uint32_t GetTypeCount() const { return m_TypeCount; }
    // -1 when no message has the name.
    int FindMessageIndex(const char* name) const;
    const char* GetMessageName(int index) const;
    const TypeRecord* GetMessageParameterType(int index) const;
    MessageRecord GetMessageRecord(int index) const;

private:
    struct TypeEntry
    {
        dynamic_array<MessageHandlerFunction> handlers;
        dynamic_array<const TypeRecord*> parameterTypes;
        MessageHandlerFunction forwarder = nullptr;
        MessageAcceptFunction accept = nullptr;
    };

    bool EnsureTypeEntries(uint32_t count);

    dynamic_array<TypeEntry> m_Types;
    // Numbered records by index; also sorted by name.
    dynamic_array<MessageRecord> m_Messages;
    dynamic_array<uint32_t> m_Matrix;
    const TypeRecord* m_RootType;
    uint32_t m_TypeCount;
    int m_MessageCount;
    bool m_Initialized;
};

MessageHandlerTable& GetMessageHandlerTable();

// Typed registration: handler(T&, data) for messages with a parameter.
template<class T, void (*Handler)(T& receiver, MessageData& data)>
void RegisterMessageHandler(const MessageRecord& message, const TypeRecord* parameterType)
{
    struct Thunk
    {
        static void Call(Norva::Component* receiver, int, MessageData& data) { Handler(*static_cast<T*>(receiver), data); }
    };
    GetMessageHandlerTable().RegisterMessageCallback(TypeOf<T>(), message, &Thunk::Call, parameterType);
}
