// A behaviour whose update is misspelt: the engine never calls Updte, and
// says so once when the class is first used (in the content build and in
// the player), naming the message it is like.
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/ClassDeclaration.h"

namespace Example
{
TRX_MANAGED_IMAGE("ExampleScripts.dll", "Example");

class Stray : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t updates = 0;
    void Updte() { ++updates; }

    TRX_DECLARE_CLASS(Stray, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(updates)
    TRX_METHODS(Updte)
};
} // namespace Example

TRX_DEFINE_CLASS(Example::Stray)
