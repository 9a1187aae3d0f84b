#pragma once
// NorvaEngine.NorvaException: the exception the engine raises for misuse of
// its API, which scripts may also construct and throw. It adds no fields.
// Constructed with or without a message (the engine's raise runs the message
// constructor) it carries the result code 0x80004003; restored from
// serialized data it carries the code that was serialized, and made without
// a constructor it keeps the runtime's default.
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
constexpr int32_t kNorvaExceptionResult = int32_t(0x80004003u);

class NorvaException : public trx::Exception
{
public:
    void Construct();
    void ConstructWithMessage(trx::String* message);
    void ConstructWithInner(trx::String* message, trx::Exception* inner);
    void ConstructFromSerialization(trx::SerializationInfo* info, trx::StreamingContext context);
};
} // namespace NorvaEngine
