/*
 * Shared base of the 2D colliders: finds the solver body a collider belongs to, attaches its
 * fixtures there and keeps them in step with changes to the object. A subclass supplies
 * CreateShapes, which asks CalculateBodyTransform for the body and the matrix into its space,
 * builds shapes and passes them to CreateFixtures. Most property changes end in Recreate, which
 * wakes the neighbours, destroys the fixtures and calls CreateShapes again. The matrix and body
 * scale recorded with the fixtures let OnTransformChanged skip rebuilds that would change nothing.
 * The polygon check at the end lets subclasses reject shapes before the solver sees them.
 */
#include "Runtime/physics2d/Collider2D.h"

#include <cmath>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/math/Polygon2D.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics2d/CollisionListener2D.h"
#include "Runtime/physics2d/Effector2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/Physics2DSettings.h"
#include "Runtime/physics2d/PhysicsMaterial2D.h"
#include "Runtime/physics2d/Rigidbody2D.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/physics2d/StoredValueRepair2D.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(Collider2D)

namespace
{
// The names ending in Squared are compared with squared lengths: kWeldSquared stands for a
// distance of 0.0025, kSameScaleSquared for 0.00001.
constexpr float kSameScaleSquared = 1e-10f;
constexpr float kSameMatrixElement = 1e-5f;
constexpr float kSameOffsetSquared = 9.9999994e-11f;
constexpr float kWeldSquared = 6.25e-6f;
constexpr float kEdgeSquared = 1.4210855e-14f;
constexpr float kMinimumArea = 1.1920929e-7f;

// The rotation about z of a quaternion, taking q and -q as the same rotation.
float AngleAboutZ(const Quaternionf& rotation)
{
    float z = rotation.z;
    float w = rotation.w;
    // For a quarter turn z and w are both about 0.7071, atan2 gives an eighth turn and doubling it
    // a quarter. With both signs reversed the result would be three quarters the other way; the
    // flip keeps the angle between minus and plus half a turn.
    if (w < 0.0f)
    {
        z = -z;
        w = -w;
    }
    return 2.0f * std::atan2(z, w);
}

Matrix4x4f RotationAboutZ(float angle, const Vector3f& translation)
{
    Matrix4x4f m;
    // A quaternion holds the half angle, so the angle is halved for both sine and cosine.
    m.SetTR(translation, Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)));
    return m;
}

Rigidbody2D* OwnerOf(b2Body* body)
{
    // User data is cast without a check, so a body may carry nothing but its Rigidbody2D or null
    // there. A null result means that no rigid body owns the fixtures.
    return body != nullptr ? static_cast<Rigidbody2D*>(body->GetUserData()) : nullptr;
}

// The body a rigid body offers its colliders: active, not the one going away.
b2Body* UsableBody(Rigidbody2D* body, const Rigidbody2D* excluded)
{
    // The excluded body is passed over so that a collider can be moved to the next body up, or to
    // the ground, while that one still exists.
    if (body == nullptr || body == excluded)
        return nullptr;
    GameObject* gameObject = body->GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return nullptr;
    return body->GetBody();
}

bool IsFinite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void HandleTransformChanged(Collider2D& collider, MessageData& data)
{
    collider.OnTransformChanged(data.GetInt());
}

void HandleLayersChanged(Collider2D& collider, MessageData&)
{
    collider.OnLayersChanged();
}

Norva::Component* MessageComponent(MessageData& data)
{
    Object* object = data.GetObject();
    // An object that is not a component becomes null, which both component handlers ignore.
    return object != nullptr && object->Is<Norva::Component>() ? static_cast<Norva::Component*>(object) : nullptr;
}

void HandleDidAddComponent(Collider2D& collider, MessageData& data)
{
    collider.OnDidAddComponent(MessageComponent(data));
}

void HandleDidRemoveComponent(Collider2D& collider, MessageData& data)
{
    collider.OnDidRemoveComponent(MessageComponent(data));
}

void HandleSetPolygon(Collider2D& collider, MessageData& data)
{
    // The message carries the polygon itself, which is no engine object.
    if (const Polygon2D* polygon = reinterpret_cast<const Polygon2D*>(uintptr_t(data.payload.raw)))
        collider.OnSetPolygon(*polygon);
}

Effector2D* FirstEffector(const GameObject& gameObject)
{
    return gameObject.QueryComponent<Effector2D>();
}
}

Collider2D::Collider2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_Density(1.0f)
    , m_IsTrigger(false)
    , m_UsedByEffector(false)
    , m_Offset(0.0f, 0.0f)
    , m_Fixtures(kMemPhysics2D)
    , m_BodyMatrix(Matrix4x4f::identity)
    , m_BodyScale(0.0f, 0.0f, 0.0f)
    , m_EffectorID(kInstanceIDNone)
{
}

Collider2D::~Collider2D()
{
    // Deactivation removes the fixtures and leaves the contact pairs; a
    // collider torn down without it must not leave fixtures or pairs that
    // name it. A deactivated one touches nothing shared here: destroyed
    // objects are freed on the batch-delete thread while the main thread
    // steps the world and its contact lists.
    if (!m_Fixtures.empty())
    {
        DestroyFixtures(false);
        if (CollisionListener2D* listener = GetCollisionListener2D())
            listener->ForgetCollider(*this);
    }
}

void Collider2D::InitializeClass()
{
    RegisterMessageHandler<Collider2D, &HandleTransformChanged>(Messages::kOnTransformChanged, Messages::kOnTransformChanged.parameterType);
    RegisterMessageHandler<Collider2D, &HandleLayersChanged>(Messages::kOnLayersChanged, Messages::kOnLayersChanged.parameterType);
    RegisterMessageHandler<Collider2D, &HandleDidAddComponent>(Messages::kOnDidAddComponent, Messages::kOnDidAddComponent.parameterType);
    RegisterMessageHandler<Collider2D, &HandleDidRemoveComponent>(Messages::kOnDidRemoveComponent, Messages::kOnDidRemoveComponent.parameterType);
    RegisterMessageHandler<Collider2D, &HandleSetPolygon>(Messages::kOnSetPolygon2D, Messages::kOnSetPolygon2D.parameterType);
}

void Collider2D::Reset()
{
    Super::Reset();
    m_Density = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_Offset = Vector2f(0.0f, 0.0f);
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Density = RepairStoredFloat2D(*this, "density", m_Density, 0.0f, kLargestValue2D, 1.0f);
    if (!IsFinite(m_Offset))
    {
        ReportStoredRepair2D(*this, "offset", Format("of (%g, %g) is not finite; (0, 0) is used instead", double(m_Offset.x), double(m_Offset.y)).c_str());
        m_Offset = Vector2f(0.0f, 0.0f);
    }
}

void Collider2D::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // Other modes leave the fixtures alone and only refresh the effector link below.
    if (mode == 0 || (mode & (0x4 | 0x10)) != 0)
    {
        Recreate(true, nullptr);
        if (!m_Fixtures.empty())
        {
            // Fixtures were replaced, so the owning body is woken to respond to them. Fixtures
            // without an owner need no such call.
            if (Rigidbody2D* body = OwnerOf(m_Fixtures[0]->GetBody()))
                body->SetSleeping(false);
        }
    }
    // Looked up again on each load, since the components may have come in an order that sent no
    // add message for the effector.
    SetEffector(FirstEffector(*gameObject));
}

void Collider2D::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // The fixtures go first, because destroying them still updates this collider's pairs in the
    // listener; only then are the pairs and the ignored pairs forgotten.
    DestroyFixtures(false);
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->ForgetCollider(*this);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->ForgetIgnoredPairs(*this);
}

void Collider2D::AddToManager()
{
    // AwakeAfterLoad may already have built the fixtures; a second set would double the contacts
    // and the mass.
    if (m_Fixtures.empty())
        CreateShapes(nullptr);
}

void Collider2D::RemoveFromManager()
{
    DestroyFixtures(false);
}

void Collider2D::InitFixtureDefinition(b2FixtureDef& definition)
{
    // Neutral starting values. CreateFixtures later overwrites friction, restitution, density and
    // the sensor flag, so a subclass only has to set the shape.
    definition = b2FixtureDef();
    definition.friction = 0.2f;
    definition.restitution = 0.0f;
    definition.density = 0.0f;
    definition.isSensor = false;
}

b2Body* Collider2D::CalculateBodyTransform(Rigidbody2D* excluded, Matrix4x4f& matrix) const
{
    // Picks the body in three steps: a usable one on the same object, then the nearest usable one
    // among the ancestors, then the ground body. The matrix takes points from the collider's local
    // space to the chosen body's space. Inactive and excluded bodies are passed over.
    GameObject& gameObject = GetGameObject();
    Transform& transform = *gameObject.GetTransform();
    const Matrix4x4f world = transform.GetLocalToWorldMatrix();

    if (b2Body* body = UsableBody(gameObject.QueryComponent<Rigidbody2D>(), excluded))
    {
        // The body carries the translation and the z rotation: only scale and
        // skew stay in the fixtures.
        Matrix4x4f withoutTranslation = world;
        withoutTranslation[12] = 0.0f;
        withoutTranslation[13] = 0.0f;
        withoutTranslation[14] = 0.0f;
        // Undoing the z rotation of a collider turned by 30 degrees with scale (2, 1) leaves just
        // the scale; the solver body adds the turn itself.
        const Matrix4x4f unrotate = RotationAboutZ(-AngleAboutZ(transform.GetRotation()), Vector3f(0.0f, 0.0f, 0.0f));
        MultiplyMatrices3x4(unrotate, withoutTranslation, matrix);
        return body;
    }

    for (Transform* ancestor = transform.GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        GameObject* ancestorObject = ancestor->GetGameObjectPtr();
        if (ancestorObject == nullptr)
            continue;
        b2Body* body = UsableBody(ancestorObject->QueryComponent<Rigidbody2D>(), excluded);
        if (body == nullptr)
            continue;
        // Into the space of the body's rigid pose: undo its z rotation and
        // its position.
        const float theta = AngleAboutZ(ancestor->GetRotation());
        // The inverse pose: rotate by -theta, then shift by the negated, rotated position. For a
        // body at (3, 0) turned 90 degrees the shift is (0, 3), and the world point (3, 1) becomes
        // (1, 0), one unit along the body's own x axis.
        const Vector3f position = ancestor->GetPosition();
        const float c = std::cos(-theta);
        const float s = std::sin(-theta);
        const Vector3f translation(-(c * position.x - s * position.y), -(s * position.x + c * position.y), -position.z);
        const Matrix4x4f inverse = RotationAboutZ(-theta, translation);
        MultiplyMatrices3x4(inverse, world, matrix);
        return body;
    }

    // No rigid body applies, so the shapes stay in world coordinates on the ground body.
    matrix = world;
    return GetPhysics2DGroundBody();
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    // Existing fixtures tell which body is really in use. Without search that is the whole answer;
    // with it, a collider on an ownerless body or without fixtures goes on to look through the
    // hierarchy.
    if (!m_Fixtures.empty())
    {
        Rigidbody2D* owner = OwnerOf(m_Fixtures[0]->GetBody());
        if (owner != nullptr || !search)
            return owner;
    }
    else if (!search)
        return nullptr;

    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // Unlike CalculateBodyTransform, this takes the first rigid body found without asking whether
    // it is active, so it can name one that holds no fixtures of this collider.
    if (Rigidbody2D* own = gameObject->QueryComponent<Rigidbody2D>())
        return own;
    for (Transform* ancestor = gameObject->GetTransform()->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        GameObject* ancestorObject = ancestor->GetGameObjectPtr();
        if (ancestorObject == nullptr)
            continue;
        if (Rigidbody2D* body = ancestorObject->QueryComponent<Rigidbody2D>())
            return body;
    }
    return nullptr;
}

void Collider2D::GetMaterialProperties(float& friction, float& bounciness) const
{
    // The collider's own material wins, then that of the rigid body, then the default from the
    // settings, and last the built-in constants. A material is taken whole: friction and
    // bounciness never come from different sources.
    const PhysicsMaterial2D* material = m_Material;
    if (material == nullptr)
    {
        if (const Rigidbody2D* body = GetAttachedRigidbody(true))
            material = body->GetMaterial();
    }
    if (material == nullptr)
    {
        if (const Physics2DSettings* settings = GetPhysics2DSettings())
            material = settings->GetDefaultMaterial();
    }
    friction = material != nullptr ? material->GetFriction() : PhysicsMaterial2D::kDefaultFriction;
    bounciness = material != nullptr ? material->GetBounciness() : PhysicsMaterial2D::kDefaultBounciness;
}

void Collider2D::RefreshMaterial()
{
    float friction = 0.0f;
    float bounciness = 0.0f;
    GetMaterialProperties(friction, bounciness);
    // Updates the fixtures in place, so a material change needs no rebuild and keeps the contact
    // pairs.
    for (b2Fixture* fixture : m_Fixtures)
    {
        fixture->SetFriction(friction);
        fixture->SetRestitution(bounciness);
    }
}

Vector3f Collider2D::CurrentBodyScale() const
{
    // Reads the owner's present local scale, whereas m_BodyScale keeps the one from when the
    // fixtures were made. Without an owner the scale counts as 1.
    if (m_Fixtures.empty())
        return Vector3f(1.0f, 1.0f, 1.0f);
    const Rigidbody2D* owner = OwnerOf(m_Fixtures[0]->GetBody());
    return owner != nullptr ? owner->GetGameObject().GetTransform()->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

void Collider2D::CreateFixtures(const b2FixtureDef& definition, const Matrix4x4f& bodyMatrix, b2Body* body, const b2Shape* const* shapes,
                                size_t shapeCount)
{
    GameObject* gameObject = GetGameObjectPtr();
    // Nothing is recorded on this path, so a disabled or inactive collider ends with no fixtures
    // even if a subclass built a valid shape.
    if (body == nullptr || gameObject == nullptr || !gameObject->IsActiveInHierarchy() || m_Enabled == 0)
        return;
    b2FixtureDef fixtureDefinition = definition;
    GetMaterialProperties(fixtureDefinition.friction, fixtureDefinition.restitution);
    const Rigidbody2D* owner = OwnerOf(body);
    // The collider's density matters only when a dynamic body derives its mass from its colliders;
    // in other cases the fixtures get density 1.
    const bool autoMass = owner != nullptr && owner->GetUseAutoMass() && owner->GetBodyType() == kRigidbodyDynamic;
    fixtureDefinition.density = autoMass ? m_Density : 1.0f;
    // Leads from a fixture back to its collider, so the collider has to remove its fixtures before
    // it is freed.
    fixtureDefinition.userData = this;
    fixtureDefinition.isSensor = m_IsTrigger;

    if (shapes != nullptr)
    {
        // With a shape list every piece shares one set of properties and differs only in its
        // shape. Without one the shape already in the definition is used.
        m_Fixtures.reserve(shapeCount);
        for (size_t i = 0; i < shapeCount; ++i)
        {
            b2FixtureDef piece = fixtureDefinition;
            piece.shape = shapes[i];
            // A piece the solver returns no fixture for is left out, so m_Fixtures holds no null
            // and may be shorter than shapeCount.
            if (b2Fixture* fixture = body->CreateFixture(&piece, false))
                m_Fixtures.push_back(fixture);
        }
    }
    else if (b2Fixture* fixture = body->CreateFixture(&fixtureDefinition, false))
        m_Fixtures.push_back(fixture);
    // Once, after the last piece, so that the mass is settled with all fixtures present.
    ResetBodyMassAfterColliders(*body);

    // The state these fixtures were built for; OnTransformChanged compares against it.
    m_BodyMatrix = bodyMatrix;
    m_BodyScale = owner != nullptr ? owner->GetGameObject().GetTransform()->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

void Collider2D::DestroyFixtures(bool recreating)
{
    if (!m_Fixtures.empty())
    {
        // The pairs are marked while the fixtures still exist. Rebuilt tells the listener that the
        // collider is about to return, none that it is not.
        if (CollisionListener2D* listener = GetCollisionListener2D())
            listener->SetColliderPairsState(*this, recreating ? kContactPairRebuilt : kContactPairNone);
        // Fetched before the loop, which frees the first fixture. One body serves for the whole
        // list because CreateFixtures puts all pieces on the same one.
        b2Body* body = m_Fixtures[0]->GetBody();
        for (b2Fixture* fixture : m_Fixtures)
            body->DestroyFixture(fixture, false);
        ResetBodyMassAfterColliders(*body);
        m_Fixtures.clear();
    }
    // Also reset when there were no fixtures, so no matrix outlives the shapes it describes.
    m_BodyMatrix = Matrix4x4f::identity;
}

void Collider2D::DetachFromWorld()
{
    // Drops the pointers without touching the solver or the body's mass. Correct only where the
    // fixtures are freed by other means; otherwise they would stay behind and still point to this
    // collider.
    m_Fixtures.clear();
    m_BodyMatrix = Matrix4x4f::identity;
}

void Collider2D::Recreate(bool recreating, Rigidbody2D* excluded)
{
    // Has to come before the fixtures are destroyed, as their contacts vanish with them. A body
    // asleep on this collider would otherwise keep hanging in place after the shape has moved or
    // gone.
    WakeTouchingBodies();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
    {
        DestroyFixtures(false);
        return;
    }
    const bool enabled = m_Enabled != 0;
    // A disabled collider is not coming back, so its pairs are ended and not marked as rebuilt,
    // whatever the caller asked for.
    DestroyFixtures(enabled && recreating);
    if (enabled)
        CreateShapes(excluded);
}

void Collider2D::WakeTouchingBodies()
{
    if (m_Fixtures.empty())
        return;
    // The list belongs to the body and not to this collider, so bodies touching its other
    // colliders are woken too.
    for (b2ContactEdge* edge = m_Fixtures[0]->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
    {
        edge->contact->GetFixtureA()->GetBody()->SetAwake(true);
        edge->contact->GetFixtureB()->GetBody()->SetAwake(true);
    }
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    // The point is in world space. One fixture containing it is enough, and a collider without
    // fixtures contains nothing.
    for (const b2Fixture* fixture : m_Fixtures)
    {
        if (fixture->TestPoint(b2Vec2(point.x, point.y)))
            return true;
    }
    return false;
}

void Collider2D::SetIsTrigger(bool isTrigger)
{
    if (isTrigger == m_IsTrigger)
        return;
    m_IsTrigger = isTrigger;
    // The sensor flag is set when fixtures are made, hence the rebuild.
    Recreate(true, nullptr);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    const float dx = offset.x - m_Offset.x;
    const float dy = offset.y - m_Offset.y;
    // Moves of about 0.00001 or less are ignored. The negated comparison turns a NaN offset away
    // as well.
    if (!(dx * dx + dy * dy > kSameOffsetSquared))
        return;
    m_Offset = offset;
    Recreate(true, nullptr);
}

void Collider2D::OnTransformChanged(int flags)
{
    if (!IsAddedToManager())
        return;
    const Physics2DManager* manager = GetPhysics2DManager();
    if (manager != nullptr && !manager->GetColliderTransformMessages())
        return;
    // With this flag the owning body may have changed, so the current owner is compared with the
    // one the hierarchy now gives. A difference forces a rebuild even if the matrix happens to
    // match.
    if ((flags & 0x40) != 0)
    {
        const Rigidbody2D* current = m_Fixtures.empty() ? nullptr : OwnerOf(m_Fixtures[0]->GetBody());
        if (current != Rigidbody2D::FindRigidbody(GetGameObject(), nullptr))
        {
            Recreate(true, nullptr);
            return;
        }
    }
    Matrix4x4f matrix;
    b2Body* body = CalculateBodyTransform(nullptr, matrix);
    const Rigidbody2D* owner = OwnerOf(body);
    const Vector3f scale = owner != nullptr ? owner->GetGameObject().GetTransform()->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // Compares the new mapping with the recorded one. A child collider carried along by its body
    // keeps the same matrix, so ordinary movement causes no rebuild; moving it relative to the
    // body does.
    bool same = SqrMagnitude(scale - m_BodyScale) <= kSameScaleSquared;
    for (int i = 0; same && i < 16; ++i)
        same = std::fabs(matrix[i] - m_BodyMatrix[i]) <= kSameMatrixElement;
    if (same)
        return;
    // A changed mapping alone is not enough: one of these flags must be set too, otherwise the old
    // fixtures stay.
    if ((flags & (0x8 | 0x1 | 0x2)) != 0)
        Recreate(true, nullptr);
}

void Collider2D::OnLayersChanged()
{
    if (m_Fixtures.empty())
        return;
    // Layers affect which contacts are allowed, not the shapes, so the fixtures are kept and only
    // filtered again. The body is woken so that the next step acts on it.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    m_Fixtures[0]->GetBody()->SetAwake(true);
}

void Collider2D::SetUsedByEffector(bool used)
{
    if (used == m_UsedByEffector)
        return;
    m_UsedByEffector = used;
    // Takes the same path as a layer change: contacts are judged again under the new setting
    // without a rebuild.
    OnLayersChanged();
}

void Collider2D::OnDidAddComponent(Norva::Component* component)
{
    // The newest effector replaces the one remembered so far.
    if (component != nullptr && component->Is<Effector2D>())
        SetEffector(static_cast<Effector2D*>(component));
}

Effector2D* Collider2D::GetEffector() const
{
    if (m_EffectorID == kInstanceIDNone)
        return nullptr;
    // The link is an ID and not a pointer, so an effector that has been destroyed yields null here
    // and not a stale address.
    Object* object = FindObjectByInstanceID(m_EffectorID);
    return object != nullptr && object->Is<Effector2D>() ? static_cast<Effector2D*>(object) : nullptr;
}

void Collider2D::SetEffector(Effector2D* effector)
{
    m_EffectorID = effector != nullptr ? effector->GetInstanceID() : kInstanceIDNone;
}

void Collider2D::OnDidRemoveComponent(Norva::Component* component)
{
    if (component != nullptr && component->Is<Effector2D>())
        m_EffectorID = kInstanceIDNone;
}

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
    {
        // The material is the only reference to another object, so a remap pass needs no other
        // field.
        transfer.Transfer(m_Material, "m_Material");
    }
    else
    {
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
        // Pads after the two bools; the order and this padding make up the stored layout.
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset");
    }
}

NORVA_IMPLEMENT_TRANSFER(Collider2D)

bool IsValidPolygonShape(const b2Vec2* points, int count)
{
    // Tells whether the points span a proper convex hull with area. Works on copies, needs no
    // particular winding and accepts points inside the hull, which the wrapping leaves out.
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    b2Vec2 kept[b2_maxPolygonVertices];
    int keptCount = 0;
    for (int i = 0; i < count; ++i)
    {
        bool unique = true;
        // Points closer than 0.0025 to one already kept are dropped: 0.002 apart they merge, 0.003
        // apart both stay. The negated test keeps a NaN point, to be turned away by the later
        // checks.
        for (int j = 0; j < keptCount && unique; ++j)
            unique = !(b2DistanceSquared(points[i], kept[j]) < kWeldSquared);
        if (unique)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
        return false;

    // Gift wrapping from the rightmost point (the lower one on a tie).
    int start = 0;
    // An extreme point is certain to be a hull corner, which wrapping needs as its start.
    for (int i = 1; i < keptCount; ++i)
    {
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    }
    int hull[b2_maxPolygonVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // Bounds the loop: if rounding keeps the walk from returning to its start, the shape is
        // refused before the array overflows.
        if (hullCount == b2_maxPolygonVertices)
            return false;
        hull[hullCount++] = current;
        int choice = 0;
        for (int j = 1; j < keptCount; ++j)
        {
            // A point cannot be its own successor, so a candidate equal to the current corner
            // gives way to the next index.
            if (choice == current)
            {
                choice = j;
                continue;
            }
            const b2Vec2 r = kept[choice] - kept[current];
            const b2Vec2 v = kept[j] - kept[current];
            const float cross = b2Cross(r, v);
            // A negative cross product means j lies clockwise of the candidate, so the hull runs
            // anticlockwise. On a tie the farther point wins, which drops points in the middle of
            // a straight edge.
            if (cross < 0.0f || (cross == 0.0f && v.LengthSquared() > r.LengthSquared()))
                choice = j;
        }
        current = choice;
        if (current == start)
            break;
    }
    if (hullCount < 3)
        return false;

    b2Vec2 reference(0.0f, 0.0f);
    for (int i = 0; i < hullCount; ++i)
        reference += kept[hull[i]];
    // Measuring from the average corner keeps the products small for shapes far from the origin,
    // where rounding would swamp the area.
    reference *= 1.0f / float(hullCount);
    float area = 0.0f;
    for (int i = 0; i < hullCount; ++i)
    {
        const b2Vec2& a = kept[hull[i]];
        const b2Vec2& b = kept[hull[(i + 1) % hullCount]];
        if (!(b2DistanceSquared(a, b) > kEdgeSquared))
            return false;
        // Sums a fan of triangles around the reference. A unit square gives four of 0.25 each, 1
        // in all; the anticlockwise hull makes the terms positive.
        area += 0.5f * b2Cross(a - reference, b - reference);
    }
    // Nearly collinear corners can pass the count of three, and this rejects them for lack of
    // area. Overflow and NaN fail here too.
    return std::isfinite(area) && area > kMinimumArea;
}
