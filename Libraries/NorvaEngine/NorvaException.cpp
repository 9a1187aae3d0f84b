/*
 * Fills in the managed exception that the engine raises, and registers its class. The three
 * ordinary constructors each store their arguments in the fields of trx::Exception and then stamp
 * the same result code, while the serialization constructor leaves all of that to the base's
 * restoring.
 */
#include "Libraries/NorvaEngine/NorvaException.h"

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
namespace
{
constexpr const char* kDefaultMessage = "A Norva engine error occurred.";
}

void NorvaException::Construct()
{
    _message = TRX_LITERAL(kDefaultMessage);
    _HResult = kNorvaExceptionResult;
}

void NorvaException::ConstructWithMessage(trx::String* message)
{
    // The message is stored as given, so a null stays null here; the default text is used by
    // Construct alone.
    _message = message;
    _HResult = kNorvaExceptionResult;
}

void NorvaException::ConstructWithInner(trx::String* message, trx::Exception* inner)
{
    _message = message;
    _innerException = inner;
    _HResult = kNorvaExceptionResult;
}

// Only the base's restoring runs: every value comes from the data.
void NorvaException::ConstructFromSerialization(trx::SerializationInfo* info, trx::StreamingContext context)
{
    trx::RestoreException(this, info, context);
}

void RegisterExceptionClasses()
{
    // The four constructors differ by signature. The serializable flag goes with the last one,
    // which rebuilds an exception from serialized data.
    trx::RegisterClass<NorvaException>(kNorvaEngineImageName, "NorvaEngine", "NorvaException")
        .Parent<trx::Exception>()
        .Flags(trx::kTypePublic | trx::kTypeSerializable)
        .Constructor(&NorvaException::Construct)
        .Constructor(&NorvaException::ConstructWithMessage)
        .Constructor(&NorvaException::ConstructWithInner)
        .Constructor(&NorvaException::ConstructFromSerialization);
}
} // namespace NorvaEngine
