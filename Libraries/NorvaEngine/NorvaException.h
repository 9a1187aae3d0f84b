#pragma once
// NorvaEngine.NorvaException: the exception the engine raises for misuse of
// its API, which scripts may also construct and throw. It adds no fields;
// constructed with or without a message it carries the result code 0x80004003.
#include "Platform/Trevix/Exception.h"

namespace NorvaEngine
{
constexpr int32_t kNorvaExceptionResult = int32_t(0x80004003u);

class NorvaException : public trx::Exception
{
public:
    // Made by the engine's raise as well as by a script: the code is set
    // whichever way the object comes to be.
    NorvaException() { _HResult = kNorvaExceptionResult; }

    void Construct();
    void ConstructWithMessage(trx::String* message);
    void ConstructWithInner(trx::String* message, trx::Exception* inner);
};
} // namespace NorvaEngine
