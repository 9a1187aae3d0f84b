// "ExampleScripts.dll": turns its object about the world's up axis by
// degreesPerUpdate every update (a camera panning across a scene).
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/ClassDeclaration.h"

namespace Example
{
TRX_MANAGED_IMAGE("ExampleScripts.dll", "Example");

class Turner : public NorvaEngine::ManagedBehaviour
{
public:
    float degreesPerUpdate = 1.0f;

    void Update()
    {
        // About the world's axis, not the object's own: the turn keeps the
        // object's pitch.
        get_transform()->Rotate(NorvaEngine::Vector3{0.0f, degreesPerUpdate, 0.0f}, 0);
    }

    TRX_DECLARE_CLASS(Turner, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(degreesPerUpdate)
    TRX_METHODS(Update)
};
} // namespace Example

TRX_DEFINE_CLASS(Example::Turner)
