// "ExampleScripts.dll": two helpers of the tests and benchmarks, in a
// namespace of their own.
//
// Enabler switches a behaviour on after a number of updates, so that the
// behaviour starts partway through a run (its first frame then lands on one
// a screenshot can show: the player never presents its frame 0).
//
// DepthTextureRequest asks its camera for the depth textures of mode (1
// depth, 2 depth and normals, 3 both) and draws nothing with them, so what
// the textures alone cost can be measured.
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Platform/Trevix/ClassDeclaration.h"

namespace ExampleTests
{
TRX_MANAGED_IMAGE("ExampleScripts.dll", "ExampleTests");

class Enabler : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Behaviour* target = nullptr;
    int32_t afterUpdates = 1;

    void Update()
    {
        if (++m_Updates == afterUpdates && target != nullptr)
            target->set_enabled(true);
    }

    TRX_DECLARE_CLASS(Enabler, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(target, afterUpdates)
    TRX_METHODS(Update)

private:
    int32_t m_Updates = 0;
};

class DepthTextureRequest : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t mode = 1;

    void OnEnable()
    {
        if (NorvaEngine::Camera* camera = NorvaEngine::GetComponent<NorvaEngine::Camera>(this))
            camera->set_depthTextureMode(camera->get_depthTextureMode() | (mode & 3));
    }

    TRX_DECLARE_CLASS(DepthTextureRequest, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(mode)
    TRX_METHODS(OnEnable)
};
} // namespace ExampleTests

TRX_DEFINE_CLASS(ExampleTests::Enabler)
TRX_DEFINE_CLASS(ExampleTests::DepthTextureRequest)
