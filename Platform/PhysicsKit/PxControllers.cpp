// Character controllers: the manager keeps its controllers, each an upright
// capsule on a kinematic body of the manager's scene. Moving them is the
// character-controller component's business, which this engine lacks.
#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/PxKitInternal.h"

namespace physx
{
PxController::PxController(PxControllerManager& manager, PxRigidDynamic& actor, const PxCapsuleControllerDesc& desc)
    : m_Manager(&manager), m_Actor(&actor), m_Report(desc.reportCallback), m_UserData(desc.userData)
{
}

PxExtendedVec3 PxController::getPosition() const
{
    const PxTransform pose = m_Actor->getGlobalPose();
    return PxExtendedVec3(pose.p.x, pose.p.y, pose.p.z);
}

void PxController::release()
{
    auto& list = m_Manager->m_Controllers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_Actor->release();
    KitDelete(this);
}

PxController* PxControllerManager::createController(const PxCapsuleControllerDesc& desc)
{
    const bool finite = std::isfinite(desc.position.x) && std::isfinite(desc.position.y) && std::isfinite(desc.position.z);
    PxPhysics* physics = PxGetPhysics();
    if (!finite || !(desc.radius > 0.0f) || !(desc.height >= 0.0f) || desc.material == nullptr || physics == nullptr)
    {
        KitError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxControllerManager::createController: the description is not valid.");
        return nullptr;
    }
    const PxVec3 position(float(desc.position.x), float(desc.position.y), float(desc.position.z));
    PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform(position));
    actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    // The kit's capsules lie along x: a quarter turn about z stands it up.
    const float half = std::sqrt(0.5f);
    if (actor->createShape(PxCapsuleGeometry(desc.radius, 0.5f * desc.height), *desc.material, PxTransform(PxVec3(), PxQuat(0, 0, half, half))) == nullptr)
    {
        actor->release();
        return nullptr;
    }
    m_Scene->addActor(*actor);
    PxController* controller = KitNew<PxController>(*this, *actor, desc);
    m_Controllers.push_back(controller);
    return controller;
}

void PxControllerManager::release()
{
    while (!m_Controllers.empty())
        m_Controllers.back()->release();
    KitDelete(this);
}

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    return KitNew<PxControllerManager>(scene);
}
} // namespace physx
