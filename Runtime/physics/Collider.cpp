/*
 * Implements what the collider kinds share: message handling, the ignore set, the shape's filter
 * data and the world-size rules for boxes, spheres and capsules. Layer, recreate and transform
 * messages arrive through handlers registered in InitializeClass and lead to UpdateLayer,
 * ForceRecreate or the kind's own TransformChanged. The filter data carries the layer and the
 * collider's address, so it has to be rewritten whenever the layer changes. The size functions
 * never return less than a small positive minimum for boxes and capsules.
 */
#include "Runtime/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics/PhysicsManager.h"
#include "Runtime/physics/RigidbodyOperations.h"

NORVA_IMPLEMENT_OBJECT(Collider)

namespace
{
constexpr float kMinimumBoxExtent = 1.1920929e-7f;
constexpr float kMinimumCapsuleExtent = 0.00001f;
constexpr const char* kNegativeBoxScaleWarning =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is likely to give unexpected "
    "collision geometry.\nIf you absolutely need to use negative scaling you can use the convex MeshCollider.";

void HandleLayersChanged(Collider& collider, MessageData&) { collider.UpdateLayer(); }
void HandleForceRecreate(Collider& collider, MessageData&) { collider.ForceRecreate(); }
} // namespace

// The concrete kinds' transform handling is theirs; the base only forwards.
struct ColliderMessageAccess
{
    // TransformChanged is protected; Collider names this struct a friend so that a plain function
    // can serve as the handler.
    static void TransformChanged(Collider& collider, MessageData& data) { collider.TransformChanged(data.GetInt()); }
};

Collider::Collider(MemoryLabel label, ObjectCreationMode mode)
    : Norva::Component(label, mode), m_Shape(nullptr), m_AttachedRigidbody(nullptr), m_Enabled(true)
{
}

Collider::~Collider()
{
    // The warning node lives inside this object, so it must leave the manager's list before the
    // memory goes.
    m_DeferredWarning.node.RemoveFromList();
}

void Collider::InitializeClass()
{
    RegisterMessageHandler<Collider, &HandleLayersChanged>(Messages::kOnLayersChanged, nullptr);
    RegisterMessageHandler<Collider, &HandleForceRecreate>(Messages::kForceRecreateCollider, nullptr);
    RegisterMessageHandler<Collider, &ColliderMessageAccess::TransformChanged>(Messages::kOnTransformChanged, Messages::kOnTransformChanged.parameterType);
}

bool Collider::GetWorldShape(ColliderShapeDescription&)
{
    return false;
}

bool Collider::IgnoresCollider(const Collider& other) const
{
    return IsIgnoring(other);
}

void Collider::IgnoreCollider(const Collider& other, bool ignore)
{
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(&other));
    // One search gives both the membership test and the insertion point. Inserting there keeps the
    // order that the binary search in IsIgnoring depends on, and a repeated call with the same
    // flag changes nothing. Only this collider's set is touched, not the other's.
    auto found = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), address);
    const bool present = found != m_IgnoredColliders.end() && *found == address;
    if (ignore && !present)
        m_IgnoredColliders.insert(found, address);
    else if (!ignore && present)
        m_IgnoredColliders.erase(found);
}

bool Collider::IsIgnoring(const Collider& other) const
{
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(&other));
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), address);
}

void Collider::UpdateLayer()
{
    if (m_Shape == nullptr || GetGameObjectPtr() == nullptr)
        return;
    physx::PxFilterData simulation = m_Shape->getSimulationFilterData();
    physx::PxFilterData query = m_Shape->getQueryFilterData();
    // Replaces only the low byte: 0x1200 with layer 5 becomes 0x1205. The upper bits come from the
    // simulation data and go into the query data too.
    const physx::PxU32 word0 = (simulation.word0 & ~0xFFu) | (GetGameObject().GetLayer() & 0xFFu);
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(this));
    simulation.word0 = query.word0 = word0;
    // The 64-bit address is split over two words, low half in word1 and high half in word3; word2
    // keeps its value in each set.
    simulation.word1 = query.word1 = physx::PxU32(address & 0xFFFFFFFFu);
    simulation.word3 = query.word3 = physx::PxU32(address >> 32);
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::ForceRecreate()
{
    // The null test must come first, as GetGameObject is used right after it.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy() && GetEnabled())
        Create(nullptr);
}

Vector3f Collider::GetBoxGlobalExtents(const Vector3f& size, const Vector3f& f)
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    // The sign is kept until the test below: size 2 under scale -3 with factor 1 gives -3, which
    // is noted as negative and then becomes 3.
    Vector3f h(size.x * s.x * f.x * 0.5f, size.y * s.y * f.y * 0.5f, size.z * s.z * f.z * 0.5f);
    const bool negative = h.x < 0.0f || h.y < 0.0f || h.z < 0.0f;
    h = Vector3f(std::fabs(h.x), std::fabs(h.y), std::fabs(h.z));
    // Unlinking first means the node is never queued twice, and a pending warning disappears once
    // the scale is positive again.
    m_DeferredWarning.node.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManager();
    // Without a shape the extents are still computed, but no warning is queued.
    if (m_Shape != nullptr && negative && manager != nullptr)
    {
        m_DeferredWarning.message = kNegativeBoxScaleWarning;
        m_DeferredWarning.object = this;
        m_DeferredWarning.isWarning = true;
        manager->GetDeferredWarnings().push_back(m_DeferredWarning.node);
    }
    // Written so that NaN gives the floor too.
    auto floor = [](float v) { return v >= kMinimumBoxExtent ? v : kMinimumBoxExtent; };
    return Vector3f(floor(h.x), floor(h.y), floor(h.z));
}

Vector3f Collider::GetGlobalCenter(const Vector3f& centre)
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
    return transform != nullptr ? transform->TransformPoint(centre) : centre;
}

float GetSphereGlobalSize(float radius, const Vector3f& lossyScale)
{
    // A radius of 0.5 under scale (1, -3, 2) gives a diameter of 3.
    return 2.0f * std::fabs(radius) * std::max({std::fabs(lossyScale.x), std::fabs(lossyScale.y), std::fabs(lossyScale.z)});
}

CapsuleExtents GetCapsuleGlobalExtents(float radius, float height, int32_t direction, const Vector3f& lossyScale, const Vector3f& f)
{
    const float a[3] = {lossyScale.x * f.x, lossyScale.y * f.y, lossyScale.z * f.z};
    // An unknown direction falls back to y.
    const int d = direction >= 0 && direction <= 2 ? direction : 1;
    // The radius follows the larger of the two axes across the capsule. For radius 0.5, height 2,
    // direction 1 and scale (1, 2, 3), it is 1.5; the scaled height is 4, which leaves a cylinder
    // of 4 - 3 = 1.
    const float r = radius * std::max(std::fabs(a[(d + 1) % 3]), std::fabs(a[(d + 2) % 3]));
    const float scaledHeight = std::fabs(height * a[d]);
    float length = (scaledHeight >= kMinimumCapsuleExtent ? scaledHeight : kMinimumCapsuleExtent) - 2.0f * r;
    // Reached when the two caps use up the whole height; the negated test also catches NaN.
    if (!(length >= kMinimumCapsuleExtent))
        length = kMinimumCapsuleExtent;
    return CapsuleExtents{r >= kMinimumCapsuleExtent ? r : kMinimumCapsuleExtent, length};
}

void Collider::ApplyCapsuleShapeHeight(float radius, float height, int32_t direction)
{
    if (m_Shape == nullptr || m_Shape->getGeometryType() != physx::PxGeometryType::eCAPSULE)
        return;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    const CapsuleExtents extents = GetCapsuleGlobalExtents(radius, height, direction, scale, Vector3f(1.0f, 1.0f, 1.0f));
    physx::PxGeometry geometry = m_Shape->getGeometry();
    // The kit wants half the cylinder without its caps. The rest of the geometry, radius included,
    // is written back as it was read.
    geometry.halfHeight = 0.5f * extents.length;
    m_Shape->setGeometry(geometry);
    physx::PxRigidActor* actor = m_Shape->getActor();
    // Only a dynamic actor has a mass distribution to refresh. Its user data is cast unchecked, so
    // it must hold the Rigidbody.
    if (actor != nullptr && actor->getType() == physx::PxActorType::eRIGID_DYNAMIC && actor->userData != nullptr)
        UpdateBodyMassDistribution(*static_cast<Rigidbody*>(actor->userData));
}
