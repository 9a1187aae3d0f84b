// "Physics3DScripts.dll": a behaviour that asks the 3D physics world a few
// ray questions once it starts, and says what it was told: the nearest hit,
// all hits, and the answers to a ray without a direction.
#include <cstdio>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Physics.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace Physics3D
{
TRX_MANAGED_IMAGE("Physics3DScripts.dll", "Physics3D");

class RayProbe : public NorvaEngine::ManagedBehaviour
{
public:
    void Start()
    {
        using NorvaEngine::Physics;
        const NorvaEngine::Vector3 origin{0.0f, 10.0f, 0.0f};
        const NorvaEngine::Vector3 down{0.0f, -1.0f, 0.0f};
        const NorvaEngine::Vector3 none{0.0f, 0.0f, 0.0f};
        NorvaEngine::RaycastHit hit;
        Say("Raycast down", Physics::RaycastHitInfo(origin, down, hit), -1);
        Say("RaycastAll down", false, Count(Physics::RaycastAllOrigin(origin, down)));
        Say("Raycast without a direction", Physics::Raycast(origin, none), -1);
        Say("RaycastAll without a direction", false, Count(Physics::RaycastAllOrigin(origin, none)));
    }

private:
    static int32_t Count(trx::Array<NorvaEngine::RaycastHit>* hits) { return hits != nullptr ? hits->Length() : -1; }
    // Either the boolean answer or, with a count of 0 or more, the hit count.
    static void Say(const char* question, bool answer, int32_t count)
    {
        char text[128];
        if (count >= 0)
            std::snprintf(text, sizeof(text), "%s: %d hits", question, static_cast<int>(count));
        else
            std::snprintf(text, sizeof(text), "%s: %s", question, answer ? "hit" : "no hit");
        NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
    }

    TRX_DECLARE_CLASS(RayProbe, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace Physics3D

TRX_DEFINE_CLASS(Physics3D::RayProbe)
