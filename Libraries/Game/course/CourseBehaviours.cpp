/*
 * Builds the course ahead of the craft and clears it away behind. LevelBuilder's Start opens a
 * coroutine that, while the craft has too few pieces in front, picks a layout by game mode and
 * hands it to Place; otherwise it trims passed pieces and waits. Place takes a piece from
 * PiecePool, has its back link turn and move it onto the previous piece's forward link, then adds
 * elements, decor and markers. Those links, pointing both ways, are the chain the finder, the
 * trimming and the look-ahead walk. Start finds the scene piece that the first join needs.
 */
#include "Libraries/Game/course/CourseBehaviours.h"

#include <cmath>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/CourseBase.h"
#include "Libraries/Game/course/SeededRandom.h"
#include "Libraries/Game/lessons/UtilityButtons.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace L = GameLiterals;
using NorvaEngine::GameObject;
using NorvaEngine::Object;
using NorvaEngine::Transform;
using NorvaEngine::Vector3;

namespace
{
// Does not return, so callers use what they have just checked without a branch of their own for
// the failed case.
[[noreturn]] void Fail(const std::string& message)
{
    trx::Raise(trx::CreateEngineException(message.c_str()));
}

trx::String* CourseText(const std::string& text)
{
    return trx::String::FromUtf8(text);
}

// False for a null pointer and also for an object the engine has destroyed, which a plain
// comparison with nullptr does not catch.
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

Transform* TransformOf(NorvaEngine::Component* component)
{
    if (!Alive(component))
        trx::RaiseNullReferenceException();
    return component->get_transform();
}

// The piece's own transform, above any link or element of it.
Transform* PieceTransform(NorvaEngine::Component* inside)
{
    CoursePiece* piece = NorvaEngine::GetComponentInParent<CoursePiece>(inside);
    return TransformOf(piece);
}

// Multiplies the scale already there, so repeated calls compound. A pooled piece must be back at
// the prefab's scale before this runs on it again.
void MultiplyScale(Transform* transform, float factor)
{
    transform->set_localScale(transform->get_localScale() * factor);
}

// The one searched class, not its subclasses.
template<class T>
T* ExactComponentInChildren(NorvaEngine::Component* owner)
{
    if (!Alive(owner))
        trx::RaiseNullReferenceException();
    // The search also yields subclasses of T, hence the class comparison below; the first exact
    // match wins.
    trx::Array<T*>* found = NorvaEngine::GetComponentsInChildren<T>(owner);
    for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
        if ((*found)[i]->GetClass() == trx::ClassOf<T>())
            return (*found)[i];
    return nullptr;
}
} // namespace

// Returns the loaded prefab itself, not a copy: PiecePool reads its state as the pattern for
// reused pieces, so it must not be changed. InstantiatePrefab makes the copies that go into the
// scene.
GameObject* LoadPrefab(const char* path)
{
    Object* loaded = NorvaEngine::Resources::Load(CourseText(path));
    if (!Alive(loaded))
        Fail(std::string("There is no prefab ") + path + " in the resources");
    return NorvaEngine::CastTo<GameObject>(loaded);
}

GameObject* InstantiatePrefab(const char* path)
{
    return NorvaEngine::CastTo<GameObject>(Object::Instantiate(LoadPrefab(path)));
}

// ---- pieces and links ----------------------------------------------------------

int32_t CoursePiece::NextNumber()
{
    return OptionFlags::NextNumber();
}

void CoursePiece::Start()
{
    TakeNumber();
}

// Start numbers a new piece; PiecePool::Take calls this directly for a reused one, so a piece that
// comes back gets a fresh number and name.
void CoursePiece::TakeNumber()
{
    number = NextNumber();
    get_gameObject()->set_name(CourseText(L::kPieceNamePrefix + std::to_string(number)));
}

// Raises when the piece has no forward link at all, but returns null when the link has no target,
// as on the last piece built.
CoursePiece* CoursePiece::NextPiece()
{
    PieceLink* link = PieceLink::ForwardOf(this);
    if (link == nullptr)
        trx::RaiseNullReferenceException();
    return link->target;
}

CoursePiece* CoursePiece::PreviousPiece()
{
    PieceBackLink* link = PieceBackLink::Of(this);
    if (link == nullptr)
        trx::RaiseNullReferenceException();
    return link->target;
}

// The link is searched for once and remembered; the search is repeated if the remembered one is
// null or destroyed. PiecePool::Take relies on finding it here too.
PieceLink* CoursePiece::ForwardLink()
{
    if (!Alive(m_Forward))
        m_Forward = ExactComponentInChildren<PieceLink>(this);
    return m_Forward;
}

PieceBackLink* CoursePiece::BackLink()
{
    if (!Alive(m_Back))
        m_Back = NorvaEngine::GetComponentInChildren<PieceBackLink>(this);
    return m_Back;
}

PieceLink* PieceLink::ForwardOf(CoursePiece* piece)
{
    if (!Alive(piece))
        trx::RaiseNullReferenceException();
    return piece->ForwardLink();
}

PieceBackLink* PieceBackLink::Of(CoursePiece* piece)
{
    if (!Alive(piece))
        trx::RaiseNullReferenceException();
    return piece->BackLink();
}

CoursePiece* PieceLink::SpawnPiece(CoursePiece* previous, int32_t kind, float scale, PiecePool* pool)
{
    // Without a pool each piece is a new instance. Either way it arrives in the prefab's state,
    // which the scaling and joining below build upon.
    GameObject* piece = pool != nullptr ? TransformOf(pool->Take())->get_gameObject() : InstantiatePrefab(L::kPiecePrefab);
    // The scale goes on before the join, because ConnectAfter measures the world positions of
    // links and walls, and these move with the scale.
    MultiplyScale(piece->get_transform(), scale);
    PieceBackLink* back = NorvaEngine::GetComponentInChildren<PieceBackLink>(piece);
    if (back == nullptr)
        Fail("The course piece has no back link");
    back->ConnectAfter(previous, kind);
    return NorvaEngine::GetComponent<CoursePiece>(piece);
}

// ---- the pool of passed pieces ---------------------------------------------------

PiecePool* PiecePool::Create()
{
    auto* pool = trx::New<PiecePool>();
    pool->m_Idle = trx::New<trx::List<CoursePiece*>>();
    pool->m_Prefab = LoadPrefab(L::kPiecePrefab);
    // Inactive parts are listed too. Take pairs these arrays by index with those of each clone, so
    // both must come from the same kind of search.
    pool->m_PrefabParts = NorvaEngine::GetComponentsInChildren<Transform>(pool->m_Prefab, true);
    pool->m_PrefabColliders = NorvaEngine::GetComponentsInChildren<NorvaEngine::Collider2D>(pool->m_Prefab, true);
    return pool;
}

// Takes a passed piece out of the course for later use. False means the piece was not taken: it is
// gone, was not made by this pool (such as the piece the scene starts with) or is idle already.
// TrimBehind then destroys it instead.
bool PiecePool::Keep(CoursePiece* piece)
{
    if (!Alive(piece) || piece->m_Pool != this || m_Idle->Contains(piece))
        return false;
    Transform* root = piece->get_transform();
    // What was put on the piece (it comes after the prefab's own children)
    // goes as it would with the piece: made inactive with it, then
    // destroyed, apart from it so that the piece taken again never holds it.
    const int32_t own = m_Prefab->get_transform()->get_childCount();
    // Runs from the last child down, because detaching one shifts the indices after it. With 6
    // children of the prefab's own and 9 in all, indices 8, 7 and 6 go.
    for (int32_t i = root->get_childCount() - 1; i >= own; --i)
    {
        Transform* added = root->GetChild(i);
        added->get_gameObject()->SetActive(false);
        added->SetParentKeeping(nullptr, true);
        NorvaEngine::Object::Destroy(added->get_gameObject());
    }
    // The neighbours no longer reach it, as they would not reach a
    // destroyed piece.
    PieceLink* forward = piece->ForwardLink();
    // A neighbour's link is cleared only while it still points at this piece, so a link since
    // joined to another piece is left as it is. The piece's own two targets stay set until Take
    // clears them.
    PieceBackLink* back = piece->BackLink();
    if (forward != nullptr && Alive(forward->target))
        if (PieceBackLink* next = forward->target->BackLink(); next != nullptr && next->target == piece)
            next->target = nullptr;
    if (back != nullptr && Alive(back->target))
        if (PieceLink* previous = back->target->ForwardLink(); previous != nullptr && previous->target == piece)
            previous->target = nullptr;
    piece->get_gameObject()->SetActive(false);
    m_Idle->Add(piece);
    return true;
}

// Hands out the piece kept last, put back into the prefab's state, or clones the prefab when none
// is idle. The result is not joined to anything yet; SpawnPiece scales and connects it.
CoursePiece* PiecePool::Take()
{
    while (m_Idle->Count() > 0)
    {
        CoursePiece* piece = m_Idle->get_Item(m_Idle->Count() - 1);
        m_Idle->RemoveAt(m_Idle->Count() - 1);
        // A kept piece something else destroyed is passed over.
        if (!Alive(piece))
            continue;
        // The prefab's state, part by part, the root made active last so
        // that its colliders enter the physics world where the prefab has them.
        trx::Array<Transform*>* parts = piece->m_Parts;
        // Index 0 is the root. Its position, rotation and scale are restored here with the rest,
        // but its active state waits until the links and colliders are reset as well.
        for (int32_t i = parts->Length() - 1; i >= 0; --i)
        {
            Transform* part = (*parts)[i];
            Transform* original = (*m_PrefabParts)[i];
            part->set_localPosition(original->get_localPosition());
            part->set_localRotation(original->get_localRotation());
            part->set_localScale(original->get_localScale());
            if (i > 0)
                part->get_gameObject()->SetActive(original->get_gameObject()->get_activeSelf());
        }
        // Switches off again any joint wall that the last join enabled, if the prefab has it off.
        // Its old points may stay, since CloseJoint writes new ones before it enables the
        // collider.
        for (int32_t i = 0; i < piece->m_Colliders->Length(); ++i)
            (*piece->m_Colliders)[i]->set_enabled((*m_PrefabColliders)[i]->get_enabled());
        // Without this a reused piece would still lead to its former neighbours, and walks along
        // the chain would leave the course.
        piece->ForwardLink()->target = nullptr;
        piece->BackLink()->target = nullptr;
        piece->get_gameObject()->SetActive(m_Prefab->get_activeSelf());
        piece->TakeNumber();
        return piece;
    }
    CoursePiece* made = NorvaEngine::GetComponent<CoursePiece>(NorvaEngine::CastTo<GameObject>(NorvaEngine::Object::Instantiate(m_Prefab)));
    if (!Alive(made))
        Fail("The course piece prefab has no course piece");
    made->m_Parts = NorvaEngine::GetComponentsInChildren<Transform>(made, true);
    made->m_Colliders = NorvaEngine::GetComponentsInChildren<NorvaEngine::Collider2D>(made, true);
    // Reuse copies state from prefab to clone index by index, so a differing count would pair the
    // wrong parts. Checking both links here is what lets the reuse path above follow them without
    // a null check.
    if (made->m_Parts->Length() != m_PrefabParts->Length() || made->m_Colliders->Length() != m_PrefabColliders->Length() ||
        made->ForwardLink() == nullptr || made->BackLink() == nullptr)
        Fail("A clone of the course piece prefab differs from the prefab");
    // Marks the piece as this pool's own, which Keep demands; set after the checks, so a clone
    // that fails them is not marked.
    made->m_Pool = this;
    return made;
}

void PieceLink::Connect()
{
    Fail("A forward link joins nothing; pieces are joined by their back links");
}

namespace
{
// Looks at direct children only and returns the first of that name, or null. A wall nested deeper
// in the piece would not be found.
Transform* NamedChild(Transform* parent, const char* name)
{
    const std::string wanted = name;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        if (Transform* child = parent->GetChild(i); trx::ToUtf8(child->get_gameObject()->get_name()) == wanted)
            return child;
    return nullptr;
}

// The walls are this thick, in a piece's own units.
constexpr float kWallThickness = 0.3f;
} // namespace

// Joins this link's piece to the end of the previous one: sets both targets, turns the piece,
// moves it so that the links meet, then closes gaps between the walls. The order matters, as the
// move depends on the turn and the gaps depend on both.
void PieceBackLink::ConnectAfter(CoursePiece* previous, int32_t kind)
{
    CoursePiece* root = NorvaEngine::GetComponentInParent<CoursePiece>(this);
    target = previous;
    if (!Alive(previous))
        Fail("A course piece cannot be joined after a missing piece");
    PieceLink* forward = PieceLink::ForwardOf(previous);
    if (forward == nullptr)
        Fail("The previous course piece has no forward link");
    forward->target = root;
    Transform* rootTransform = TransformOf(root);
    // Rotate adds to the rotation the piece already has, so the piece must come in with the
    // prefab's rotation; this is one reason why Take restores it.
    rootTransform->Rotate(previous->get_transform()->get_eulerDegrees(), Transform::kSpaceSelf);
    // Kind 0 goes straight on, kind 1 turns by 15 degrees and any other kind by -15. After a piece
    // at 30 degrees, kind 1 gives 45 and kind 2 gives 15.
    const float angle = kind == 0 ? 0.0f : kind == 1 ? 15.0f : -15.0f;
    rootTransform->Rotate(Vector3{0.0f, 0.0f, angle}, Transform::kSpaceSelf);
    // Measured after the turn, since turning the root swings its back link to another place in the
    // world.
    rootTransform->set_position(rootTransform->get_position() + ConnectionOffset(forward->get_transform(), get_transform()));
    // A turn opens the walls' joint on its outer side (the inner side's
    // walls cross), a change of width on both sides: a joint wall closes
    // every gap, so no craft pressed along a wall slips out between two.
    // A piece without side walls has no gap to close on a straight join.
    Transform* before = previous->get_transform();
    // CloseJoint fails on a missing wall, so a straight join lacking a right wall on either piece
    // has to leave here. A turn goes on and demands the walls.
    if (kind == 0 && (!Alive(NamedChild(before, L::kWallRightName)) || !Alive(NamedChild(rootTransform, L::kWallRightName))))
        return;
    // The turn's outer side first, where a gap always opens.
    const bool rightFirst = kind == 1 || kind == 0;
    // A positive turn swings the course to the left and opens the joint on the right, so kind 1
    // starts there; the negative turn starts on the left. The second call handles the other side.
    CloseJoint(before, rootTransform, rightFirst ? L::kWallRightName : L::kWallLeftName, rightFirst ? L::kJointWallRight : L::kJointWallLeft);
    CloseJoint(before, rootTransform, rightFirst ? L::kWallLeftName : L::kWallRightName, rightFirst ? L::kJointWallLeft : L::kJointWallRight);
}


// Finds where the previous wall ends and where this one starts, both in this piece's units, and
// lays the joint wall's collider between them if they do not meet. Missing walls, links or joint
// colliders raise an error instead of leaving a hole.
void PieceBackLink::CloseJoint(Transform* previous, Transform* piece, const char* wallName, const char* jointName)
{
    Transform* earlierWall = NamedChild(previous, wallName);
    Transform* wall = NamedChild(piece, wallName);
    Transform* joint = NamedChild(piece, jointName);
    PieceLink* forward = PieceLink::ForwardOf(NorvaEngine::GetComponent<CoursePiece>(previous));
    PieceBackLink* back = NorvaEngine::GetComponentInChildren<PieceBackLink>(piece);
    auto* collider = Alive(joint) ? NorvaEngine::GetComponent<NorvaEngine::PolygonCollider2D>(joint) : nullptr;
    if (!Alive(collider))
        Fail(std::string("The course piece has no joint wall ") + jointName);
    if (!Alive(earlierWall) || !Alive(wall) || forward == nullptr || !Alive(back))
        Fail(std::string("The course pieces have no ") + wallName + " or no links");
    // Both wall ends in this piece's own units: where the previous piece's
    // wall stops (at its forward link's line) and where this one starts.
    const Vector3 endLocal = previous->InverseTransformPoint(earlierWall->get_position());
    // The wall's own position gives only its sideways place; the forward link gives the height at
    // which the previous piece stops. The end point combines the two.
    const float endY = previous->InverseTransformPoint(forward->get_transform()->get_position()).y;
    Vector3 end = piece->InverseTransformPoint(previous->TransformPoint(Vector3{endLocal.x, endY, 0.0f}));
    const Vector3 start{piece->InverseTransformPoint(wall->get_position()).x, back->get_transform()->get_localPosition().y, 0.0f};
    // A previous wall that reaches past this piece's start (the inner side
    // of a turn) is taken where it crosses the start's line: beside this
    // wall there the two cross, and else the step between them is closed
    // along that line (ahead of it the earlier wall would leave a pocket
    // that holds a craft).
    if (end.y > start.y)
    {
        // A second point one unit back along the previous wall gives its direction. With that
        // point at (4.0, -3.5), the end at (4.26, -2.53) and the start's line at -3.0, the
        // crossing lies at x = 4.0 + 0.26 * 0.5 / 0.97, about 4.13.
        const Vector3 before = piece->InverseTransformPoint(previous->TransformPoint(Vector3{endLocal.x, endY - 1.0f, 0.0f}));
        // A wall running almost along the start's line has no usable crossing, and the division
        // would blow up; then x stays as it was.
        if (const float rise = end.y - before.y; rise > 0.01f)
            end.x = before.x + (end.x - before.x) * (start.y - before.y) / rise;
        end.y = start.y;
    }
    const float dx = end.x - start.x, dy = end.y - start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The end was brought down to the start's line at most, so dy is not above zero. The walls
    // count as meeting when the height gap is under 0.01 and the step is no wider than a wall: a
    // step of 0.2 at equal height needs no joint, 0.2 with a gap of 0.5 does.
    if (dy > -0.01f && std::fabs(dx) <= kWallThickness)
        return;
    // A wall along the gap, as thick as the walls and reaching past both
    // ends by half that, so it overlaps each.
    const float ux = length > 0.0f ? dx / length : 0.0f, uy = length > 0.0f ? dy / length : 1.0f;
    // Worked through for a step from start (4, -3) to end (5, -3): the direction is (1, 0) and h
    // is 0.15, so the corners are (3.85, -2.85), (3.85, -3.15), (5.15, -3.15) and (5.15, -2.85), a
    // bar 1.3 long and 0.3 thick.
    const float h = kWallThickness / 2.0f;
    const Vector3 corners[4] = {{start.x - ux * h - uy * h, start.y - uy * h + ux * h, 0.0f},
                                {start.x - ux * h + uy * h, start.y - uy * h - ux * h, 0.0f},
                                {end.x + ux * h + uy * h, end.y + uy * h - ux * h, 0.0f},
                                {end.x + ux * h - uy * h, end.y + uy * h + ux * h, 0.0f}};
    auto* points = trx::Array<NorvaEngine::Vector2>::New(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        // The collider takes its points in the joint object's own space, so each corner goes from
        // piece units through the world into that space.
        const Vector3 at = joint->InverseTransformPoint(piece->TransformPoint(corners[i]));
        (*points)[i] = NorvaEngine::Vector2{at.x, at.y};
    }
    collider->set_points(points);
    collider->set_enabled(true);
}

// The move that brings b's origin to a's, short of it by a step of 0.0001. Both are world
// positions, so the result can be added to the root's world position whatever the scale or
// rotation.
Vector3 PieceBackLink::ConnectionOffset(Transform* a, Transform* b)
{
    const Vector3 pa = a->TransformPoint(Vector3::zero());
    const Vector3 pb = b->TransformPoint(Vector3::zero());
    return Vector3::StepToward(pa, pb, 0.0001f) - pb;
}

// Prefers the piece whose collider holds the point and falls back on the nearest active one, so a
// craft between two pieces still gets an answer. It raises instead of returning null when the
// scene has no active piece.
CoursePiece* CoursePieceFinder::FindPieceAt(Transform* point)
{
    if (!Alive(point))
        trx::RaiseNullReferenceException();
    const Vector3 position = point->get_position();
    CoursePiece* result = PieceHolding(position);
    if (Alive(result))
        return result;
    // The nearest piece of the course: the builder's kept pieces are
    // inactive and no part of it.
    trx::Array<CoursePiece*>* pieces = NorvaEngine::FindObjectsOfType<CoursePiece>();
    float best = 0.0f;
    for (int32_t i = 0; pieces != nullptr && i < pieces->Length(); ++i)
    {
        CoursePiece* piece = (*pieces)[i];
        if (!piece->get_gameObject()->get_activeInHierarchy())
            continue;
        const float distance = Vector3::Distance(piece->get_transform()->get_position(), position);
        if (result == nullptr || distance < best)
            best = distance, result = piece;
    }
    if (result == nullptr)
        trx::RaiseException("System", "IndexOutOfRangeException", "There is no course piece in the scene");
    return result;
}

CoursePiece* CoursePieceFinder::PieceHolding(Vector3 position)
{
    const int32_t layer = NorvaEngine::LayerMask::NameToLayer(CourseText(L::kPieceLayer));
    // An unknown layer name gives a negative number, which must not reach the shift below. A layer
    // of 8 would give the mask 256.
    if (layer < 0)
        return nullptr;
    // The ray has no direction, which makes it a test of the one point against colliders on the
    // piece layer.
    const NorvaEngine::RaycastHit2D hit =
        NorvaEngine::Physics2D::RaycastMasked(NorvaEngine::Vector2{position.x, position.y}, NorvaEngine::Vector2::zero(), 5.0f, int32_t(1u << layer));
    if (!Alive(hit.get_collider()))
        return nullptr;
    // The collider may sit on the piece itself or on a child of it, so the object is tried first
    // and its parents after.
    CoursePiece* piece = NorvaEngine::GetComponent<CoursePiece>(hit.get_collider());
    return Alive(piece) ? piece : NorvaEngine::GetComponentInParent<CoursePiece>(hit.get_collider());
}

bool CoursePieceFinder::OnCourse(Vector3 position)
{
    if (Alive(PieceHolding(position)))
        return true;
    trx::Array<CoursePiece*>* pieces = NorvaEngine::FindObjectsOfType<CoursePiece>();
    for (int32_t i = 0; pieces != nullptr && i < pieces->Length(); ++i)
    {
        // Each joint within the half width of the piece on either side of
        // it: a turn's wedge, and the corner a narrower piece leaves.
        CoursePiece* piece = (*pieces)[i];
        // Each step passes null on when the one before failed, so an inactive piece, or one
        // lacking a link or the right wall, ends at the single check below and is skipped.
        PieceBackLink* back = piece->get_gameObject()->get_activeInHierarchy() ? piece->BackLink() : nullptr;
        PieceLink* forward = Alive(back) ? piece->ForwardLink() : nullptr;
        Transform* wall = Alive(forward) ? NamedChild(piece->get_transform(), L::kWallRightName) : nullptr;
        if (!Alive(wall))
            continue;
        const Vector3 joint = back->get_transform()->get_position();
        // The world distance from the back link to the point level with it on the right wall's
        // line, so the piece's scale is included. A wall 4 units out from a centred link gives 4
        // at scale 1 and 2 at scale 0.5.
        const float halfWidth = Vector3::Distance(joint, piece->get_transform()->TransformPoint(Vector3{
            piece->get_transform()->InverseTransformPoint(wall->get_position()).x, back->get_transform()->get_localPosition().y, 0.0f}));
        for (const Vector3 at : {joint, forward->get_transform()->get_position()})
            if (Vector3::Distance(at, Vector3{position.x, position.y, at.z}) < halfWidth)
                return true;
    }
    return false;
}

// Follows n forward links: 0 gives the piece itself, and a chain that ends sooner gives null.
CoursePiece* CoursePieceFinder::PieceAhead(CoursePiece* piece, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        if (!Alive(piece))
            return nullptr;
        piece = piece->NextPiece();
    }
    return Alive(piece) ? piece : nullptr;
}

// The same walk backwards. It ends with null where trimming has cut the chain, since Keep clears
// the back target of the piece that remains.
CoursePiece* CoursePieceFinder::PieceBehind(CoursePiece* piece, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        if (!Alive(piece))
            return nullptr;
        piece = piece->PreviousPiece();
    }
    return Alive(piece) ? piece : nullptr;
}

// ---- elements and lines ----------------------------------------------------------

void ObstacleClearance::Start()
{
    // An element that is not on a course piece has nothing to be compared with and stays.
    CoursePiece* piece = NorvaEngine::GetComponentInParent<CoursePiece>(this);
    if (!Alive(piece))
        return;
    ClearOverlaps(piece);
    // The first pass may have destroyed this very element, and its members must not be used after
    // that. The piece behind is checked too, as elements near a join can overlap across it.
    if (!Alive(this))
        return;
    PieceBackLink* back = PieceBackLink::Of(piece);
    if (back != nullptr && Alive(back->target))
        ClearOverlaps(back->target);
}

// Removes this element, not the other, when it stands within the other's radius; its own radius
// plays no part. With a radius of 1.5, an element 1.2 away goes and one 1.6 away stays.
void ObstacleClearance::ClearOverlaps(CoursePiece* piece)
{
    trx::Array<ObstacleClearance*>* others = NorvaEngine::GetComponentsInChildren<ObstacleClearance>(piece);
    Transform* parent = get_transform()->get_parent();
    GameObject* parentObject = Alive(parent) ? parent->get_gameObject() : nullptr;
    for (int32_t i = 0; others != nullptr && i < others->Length(); ++i)
    {
        ObstacleClearance* other = (*others)[i];
        if (!Alive(this))
            return;
        if (!Alive(other))
            continue;
        GameObject* otherObject = other->get_gameObject();
        // The search from the piece also finds this element, at distance zero, and possibly the
        // object it is parented to. Without this test it would be removed because of itself.
        if (Object::op_Equality(otherObject, parentObject) || Object::op_Equality(otherObject, get_gameObject()))
            continue;
        const float distance = Vector3::Distance(get_transform()->get_position(), other->get_transform()->get_position());
        if (other->radius >= distance)
        {
            // Destroyed at once and not at the end of the frame, so an element that checks later
            // no longer finds this one and is not removed on its account. Nothing of this object
            // may be touched afterwards.
            Object::DestroyImmediate(get_gameObject());
            return;
        }
    }
}

StartLine* StartLine::Spawn()
{
    GameObject* line = InstantiatePrefab(L::kStartLinePrefab);
    return NorvaEngine::GetComponent<StartLine>(line);
}

void StartLine::OnTriggerEnter2D(NorvaEngine::Collider2D* other)
{
    if (other == nullptr)
        trx::RaiseNullReferenceException();
    // Other bodies that cross the line are ignored; only a collider whose object carries the
    // PlayerBody marks the course as started.
    if (Alive(NorvaEngine::GetComponent<PlayerBody>(other)))
        CourseFlagHolder::SceneHolder()->set_started(true);
}

FinishLine* FinishLine::Create()
{
    GameObject* line = InstantiatePrefab(L::kFinishLinePrefab);
    return NorvaEngine::GetComponent<FinishLine>(line);
}

void FinishLine::OnTriggerEnter2D(NorvaEngine::Collider2D* other)
{
    if (other == nullptr)
        trx::RaiseNullReferenceException();
    if (!Alive(NorvaEngine::GetComponent<PlayerBody>(other)))
        return;
    Log().Log("The craft crosses the finish line");
    RoundFinishFlag::Instance()->set_Finished(true);
}

// ---- scene sources ------------------------------------------------------------------

namespace
{
// The scene's one T, or a new one on a game object of its own, started afresh.
template<class T>
T* FindOrCreate()
{
    // A later call finds the object made by an earlier one, so callers in one scene share the same
    // component and its state.
    T* found = NorvaEngine::FindObjectOfType<T>();
    if (Alive(found))
        return found;
    GameObject* holder = trx::New<GameObject>();
    holder->Construct();
    T* made = NorvaEngine::AddComponent<T>(holder);
    made->Restart();
    return made;
}
} // namespace

SideWallPlanner* SideWallPlanner::Instance()
{
    return FindOrCreate<SideWallPlanner>();
}

void SideWallPlanner::Awake()
{
    get_gameObject()->set_name(CourseText("Side walls"));
}

DifficultyStream* DifficultyStream::Instance()
{
    return FindOrCreate<DifficultyStream>();
}

void DifficultyStream::Awake()
{
    get_gameObject()->set_name(CourseText("Difficulty"));
}

// Changes the given layout in place and returns that same object; MakeLayout ignores the result
// and goes on with its own variable.
PieceLayout& DifficultyStream::ApplyTo(PieceLayout& layout)
{
    return RunModel([&]() -> PieceLayout& { return m_Levels.ApplyTo(layout, GameSession::CurrentLevel()->world); });
}

void ChargeBar::Start()
{
    Transform* transform = get_transform();
    Vector3 scale = transform->get_localScale();
    // The bar starts empty: its height is remembered, then set to zero.
    fullHeight = scale.y;
    scale.y = 0.0f;
    transform->set_localScale(scale);
}

void ChargeBar::SetCharge(float fraction)
{
    ChargeFrame* frame = Play::SceneOne<ChargeFrame>();
    if (!Alive(frame))
        trx::RaiseNullReferenceException();
    // The full height is read from the frame on each call, so the bar follows a resized frame. A
    // frame height of 2 and a fraction of 0.25 give a bar of 0.5.
    fullHeight = frame->get_transform()->get_localScale().y;
    Transform* transform = get_transform();
    Vector3 scale = transform->get_localScale();
    scale.y = fullHeight * fraction;
    transform->set_localScale(scale);
}

// ---- the builder -----------------------------------------------------------------------

float LevelBuilder::pieceScale = 1.0f;
// Called at the end of each Place with the running piece number, which starts at 1, and the
// layout; it may be empty.
std::function<void(int32_t, const PieceLayout&)> LevelBuilder::placedObserver;
// Shared by all builders and null until something sets it. While it is null, a layout's popup is
// written to the error log and the course goes on without it.
void (*LevelBuilder::queuePopup)(const PopupRequest&) = nullptr;

void LevelBuilder::ShowLayoutPopup(const PieceLayout& layout)
{
    if (!layout.popup)
        return;
    if (queuePopup == nullptr)
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("A course message can't show: no popup queue is linked into this game: " + layout.popup->text));
    else
        queuePopup(*layout.popup);
}

void LevelBuilder::Start()
{
    InstallEngineServices();
    trx::Array<GameObject*>* tagged = GameObject::FindGameObjectsWithTag(CourseText(L::kBuilderTag));
    const int32_t found = tagged != nullptr ? tagged->Length() : 0;
    if (found != 1)
        Fail("The play scene needs exactly one course builder, found " + std::to_string(found));
    spawnElements = true;
    placeStartMarker = false;
    // The first piece built is joined to this one, so the scene has to hold a piece already;
    // ConnectAfter fails otherwise.
    lastPiece = NorvaEngine::FindObjectOfType<CoursePiece>();
    m_Pool = PiecePool::Create();
    m_Pieces = trx::New<trx::List<CoursePiece*>>();
    if (Alive(lastPiece))
        m_Pieces->Add(lastPiece);
    // World 3 runs on a short course. The seven start pieces at scale 1 and the one from the scene
    // make 8, the limit set here, so building pauses until trimming frees a place.
    if (RunModel([] { return GameSession::CurrentLevel()->world; }) == 3)
    {
        keepBehind = 4;
        maxPieces = 8;
    }
    m_Kinds = PieceKindStream();
    m_Sides = SideWallPlanner::Instance();
    m_Difficulty = DifficultyStream::Instance();
    // The coroutine runs up to its first yield right here and places the start pieces, so the
    // pool, the list, the limits and the streams above must be set before it.
    StartCoroutine(BuildLoop().Get());
    // One more piece at once, but never past the piece limit: in world 3
    // the start pieces already fill it.
    if (NeedsMorePieces())
        BuildNext();
}

trx::Ref<trx::IEnumerator> LevelBuilder::BuildLoop()
{
    // Only the crafted mode walks a course, and Begin puts that walk back at its first chunk for
    // this run.
    if (GameSession::Instance().mode == kModeCrafted)
        if (CourseBase* crafted = CurrentCourse())
            crafted->Begin();
    auto start = [](std::initializer_list<PiecePlacement> placements) {
        PieceLayout layout(0, false);
        layout.scale = pieceScale;
        for (const PiecePlacement& placement : placements)
            layout.Add(placement);
        return layout;
    };
    Place(start({PiecePlacement::Create(0, 1, 5)}));
    Place(start({PiecePlacement::Create(17, 1, 5), PiecePlacement::Create(17, 9, 5)}));
    // Larger pieces get fewer start chunks. With the two above, a scale of 1 gives 7 in all, 2.5
    // gives 5 and 3 gives 2.
    if (pieceScale <= 2.0f)
        for (int32_t i = 0; i < 2; ++i)
            Place(start({}));
    if (pieceScale < 3.0f)
        for (int32_t i = 0; i < 3; ++i)
            Place(start({}));
    for (;;)
    {
        if (NeedsMorePieces())
        {
            // One piece per turn of the coroutine, which spreads the instantiation over frames
            // instead of stalling one of them.
            BuildNext();
            co_yield nullptr;
            continue;
        }
        // Reached when enough pieces lie ahead or the limit is met. Trimming in the second case is
        // what brings the count back under the limit as the craft moves on.
        TrimBehind(PlayerPiece(), keepBehind, m_Pool);
        auto* wait = trx::New<NorvaEngine::WaitForSeconds>();
        wait->Construct(0.5f);
        co_yield wait;
    }
}

void LevelBuilder::BuildNext()
{
    switch (GameSession::Instance().mode)
    {
    case kModeWeekly:
    case kModeLevel: BuildForLevel(); break;
    case kModeDaily: BuildFromStream(false); break;
    case kModeEndless: BuildFixedLength(); break;
    case kModeCrafted: BuildFromCourse(); break;
    default: Fail("The course builder knows no game mode " + std::to_string(GameSession::Instance().mode));
    }
}

void LevelBuilder::BuildForLevel()
{
    pieceScale = 1.0f;
    // piecesPlaced includes the start pieces. With a pieceCount of 30, the call that finds 30
    // placed builds the 31st as the last one, with the finish line. The count then moves past the
    // match, so later pieces are not marked last.
    BuildFromStream(piecesPlaced == RunModel([] { return GameSession::CurrentLevel()->pieceCount; }));
}

void LevelBuilder::BuildFromStream(bool isLast)
{
    RunModel([&] {
        const int32_t kind = m_Kinds.Next();
        // Stays false from the last piece on, so the finish piece and those built beyond it get no
        // random elements.
        if (isLast)
            spawnElements = false;
        GameSession& session = GameSession::Instance();
        if (!session.spawnTable)
            Raise(GameErrorKind::General, "No course was started: there is no spawn table");
        Log().Detail("Course piece of world " + WorldEnumText(session.world) + " from " + session.spawnTable->tableName);
        PieceLayout layout = MakeLayout(kind, *session.spawnTable, isLast, spawnElements);
        Place(m_Sides->Decorate(layout));
    });
}

// The pointer is remembered but not owned; it is good for as long as the level's course lives. A
// null result is not remembered, so the next call asks again.
CourseBase* LevelBuilder::CurrentCourse()
{
    if (course == nullptr)
        course = RunModel([] { return GameSession::CurrentLevel()->GetCourse().get(); });
    return course;
}

void LevelBuilder::BuildFromCourse()
{
    CourseBase* crafted = CurrentCourse();
    std::shared_ptr<PieceLayout> layout = RunModel([crafted] { return crafted != nullptr ? crafted->Next() : nullptr; });
    // A finished walk, or a level without a course, gives null, and then no piece is placed.
    if (layout)
        Place(*layout);
}

PieceLayout LevelBuilder::MakeLayout(int32_t kind, const WorldSpawnTables& table, bool isLast, bool withElements)
{
    PieceLayout layout(kind, isLast);
    // Applied before anything else is added, so that the scale read below, which sets how far in
    // elements stand, already includes the difficulty's changes.
    m_Difficulty->ApplyTo(layout);
    if (!withElements)
        return layout;
    const float scale = layout.scale;
    for (int32_t elementKind : ElementKindTable::SpawnOrder())
    {
        const SpawnEntry* entry = table.FindByKind(elementKind);
        // One draw for each kind that has an entry in the table; kinds without one are skipped
        // with no draw.
        if (entry != nullptr && RunModel([&] { return SeededRandom::Chance(true, entry->chance); }))
            AddSpawnElements(layout, *entry, scale);
    }
    return layout;
}

PieceLayout& LevelBuilder::AddSpawnElements(PieceLayout& layout, const SpawnEntry& entry, float scale)
{
    // Narrower pieces keep elements nearer the middle. A scale of 1 gives a margin of 0 and x from
    // 1 to 9; a scale of 0.75 gives 2 and x from 3 to 7.
    const float margin = (1.0f - scale) * 8.0f;
    for (int32_t i = 0; i < entry.count; ++i)
    {
        const float x = NorvaEngine::Random::Range(margin + 1.0f, 9.0f - margin);
        // The integer range leaves out its upper bound, so y is a whole row from 0 to 9.
        const int32_t y = NorvaEngine::Random::Range(int32_t(0), int32_t(10));
        layout.Add(entry.kind, x, float(y));
        // Places at least one element for a count above zero, then stops with a chance of 1 /
        // count after each. A count of 1 gives exactly one; a count of 4 gives one to four, and
        // all four in about 42 percent of cases.
        if (RunModel([&] { return SeededRandom::Chance(true, 1.0f / float(entry.count)); }))
            break;
    }
    return layout;
}

// The one way a layout becomes part of the course, whichever mode made it. It moves lastPiece on,
// which is where the next call joins its piece.
void LevelBuilder::Place(const PieceLayout& layout)
{
    ++piecesPlaced;
    lastPiece = PieceLink::SpawnPiece(lastPiece, layout.kind, layout.scale, m_Pool);
    // PiecesInCourse counts from this list, so a piece left out of it would not count towards the
    // limit. A builder that never started has no list.
    if (m_Pieces != nullptr)
        m_Pieces->Add(lastPiece);
    Transform* piece = PieceTransform(lastPiece);
    PlaceElements(piece, layout);
    if (const std::shared_ptr<WorldTheme>& theme = GameSession::Instance().theme)
        PlaceThemeDecor(lastPiece, *theme, layout.scale);
    if (placeStartMarker)
        DoPlaceStartMarker(piece);
    if (layout.isLast)
        PlaceFinishMarker(PieceTransform(lastPiece), layout.scale);
    ShowLayoutPopup(layout);
    if (placedObserver)
        placedObserver(piecesPlaced, layout);
}

void LevelBuilder::PlaceElements(Transform* piece, const PieceLayout& layout)
{
    for (const PiecePlacement& placement : layout.placements)
        PlaceElement(placement.kind, piece, placement.x, placement.y);
}

void LevelBuilder::PlaceElement(int32_t kind, Transform* piece, float x, float y)
{
    // Addresses are passed because SpawnElement reads a null coordinate as a request for a random
    // one; here both are given.
    SpawnElement(piece, ElementResourceName(kind), &x, &y);
}

const char* LevelBuilder::ElementResourceName(int32_t kind)
{
    // The kind is used as an index into the name table, so the check has to come before the
    // lookup.
    if (kind < 0 || kind >= kElementKindCount)
        Fail("There is no element of kind " + std::to_string(kind));
    return L::kElementNames[kind];
}

GameObject* LevelBuilder::SpawnElement(Transform* piece, const char* name, const float* x, const float* y)
{
    GameObject* element = InstantiatePrefab((std::string(L::kElementFolder) + name).c_str());
    PositionElement(piece, element, x, y);
    return element;
}

void LevelBuilder::PositionElement(Transform* piece, GameObject* element, const float* x, const float* y)
{
    Transform* transform = element->get_transform();
    transform->set_eulerDegrees(piece->get_eulerDegrees());
    const Vector3 at = piece->get_position();
    transform->set_position(Vector3{at.x, at.y, transform->get_position().z});
    // Parented before the local position is set, because the grid coordinates below are in the
    // piece's own units.
    transform->SetParentKeeping(piece, true);
    ElementAnchor* anchor = NorvaEngine::GetComponentInChildren<ElementAnchor>(piece->get_gameObject());
    // Rows are counted from the anchor's height if the piece has an anchor, and from the piece's
    // origin otherwise.
    const float base = anchor != nullptr ? anchor->get_transform()->get_localPosition().y : 0.0f;
    const float localX = x != nullptr ? GridToLocal(OptionFlags::gridCellsX, -4.0f, 2.0f, *x) : NorvaEngine::Random::Range(-4.0f, 2.0f);
    const float localY = y != nullptr ? GridToLocal(OptionFlags::gridCellsY, -1.0f, 1.0f, *y) : NorvaEngine::Random::Range(-1.0f, 1.0f);
    transform->set_localPosition(Vector3{localX - 0.244f, base + localY, 0.0f});
}

// Spreads the cells evenly from min to max, for a min of zero or below. From -4 to 2 with 10 cells
// a cell is 0.6 wide: value 0 gives -4, 5 gives -1 and 10 gives 2. Values outside the grid are not
// clamped.
float LevelBuilder::GridToLocal(int32_t cells, float min, float max, float value)
{
    return (std::fabs(min) + max) / float(cells) * value - std::fabs(min);
}

void LevelBuilder::PlaceThemeDecor(CoursePiece* piece, const WorldTheme& theme, float scale)
{
    GameObject* decor = InstantiatePrefab(theme.ToString().c_str());
    Transform* transform = decor->get_transform();
    // Scaled by hand before parenting, since the parenting keeps the world size; the piece's own
    // scale would otherwise not show in the decor.
    MultiplyScale(transform, scale);
    Transform* pieceTransform = TransformOf(piece);
    transform->SetParentKeeping(pieceTransform, true);
    transform->set_localPosition(Vector3::zero());
    transform->set_rotation(pieceTransform->get_rotation());
}

void LevelBuilder::DoPlaceStartMarker(Transform* piece)
{
    StartLine* line = StartLine::Spawn();
    if (line == nullptr)
        Fail("The start line prefab has no start line");
    Transform* transform = line->get_transform();
    transform->SetParentKeeping(piece, true);
    transform->set_localPosition(Vector3{0.0f, -3.5f, 0.0f});
    transform->set_eulerDegrees(piece->get_eulerDegrees());
    // Makes the marker a single request: the next piece gets no start line unless the flag is set
    // again.
    placeStartMarker = false;
}

void LevelBuilder::PlaceFinishMarker(Transform* piece, float scale)
{
    FinishLine* line = FinishLine::Create();
    if (line == nullptr)
        Fail("The finish line prefab has no finish line");
    Transform* transform = line->get_transform();
    transform->SetParentKeeping(piece, true);
    // Comes after the parenting, so it multiplies the local scale that the parenting left.
    MultiplyScale(transform, scale);
    transform->set_localPosition(Vector3{0.0f, -3.5f, 0.0f});
    transform->set_eulerDegrees(piece->get_eulerDegrees());
}

GameObject* LevelBuilder::SpawnPiecePrefab()
{
    return InstantiatePrefab(L::kPiecePrefab);
}

void LevelBuilder::MaybeScatter(int32_t kind, Transform* piece, int32_t max, float chance)
{
    if (RunModel([chance] { return SeededRandom::Chance(true, chance); }))
        ScatterCopies(piece, ElementResourceName(kind), 1, max);
}

void LevelBuilder::ScatterCopies(Transform* piece, const char* name, int32_t min, int32_t max)
{
    // Draws lie from min to max - 1. With 1 and 4, one copy comes in 3 of 9 cases, two in 4 and
    // three in 2, because a new draw after each copy decides whether to go on.
    int32_t drawn = NorvaEngine::Random::Range(min, max);
    if (drawn < min)
        return;
    // Every draw lies below max, so at most max - min copies are placed.
    for (int32_t placed = 1;; ++placed)
    {
        SpawnElement(piece, name, nullptr, nullptr);
        drawn = NorvaEngine::Random::Range(min, max);
        if (min + placed - 1 >= drawn)
            return;
    }
}

void LevelBuilder::ScatterOnce(Transform* piece, const char* name)
{
    ScatterPosition(piece, InstantiatePrefab((std::string(L::kElementFolder) + name).c_str()));
}

void LevelBuilder::ScatterPosition(Transform* piece, GameObject* element)
{
    Transform* transform = element->get_transform();
    transform->set_eulerDegrees(piece->get_eulerDegrees());
    const Vector3 at = piece->get_position();
    transform->set_position(Vector3{at.x, at.y, transform->get_position().z});
    // Scaled before parenting, so the random factor from 0.8 to 1.9 applies to the element's world
    // size.
    MultiplyScale(transform, NorvaEngine::Random::Range(0.8f, 1.9f));
    transform->SetParentKeeping(piece, true);
    // Puts the element to one side of the middle: x from -9 to -7, or from 4 to 6 in half of the
    // cases. The row below is -1 or 0, as the integer range leaves out 1.
    float x = NorvaEngine::Random::Range(-9.0f, -7.0f);
    if (RunModel([] { return SeededRandom::Chance(true, 0.5f); }))
        x = NorvaEngine::Random::Range(4.0f, 6.0f);
    const int32_t y = NorvaEngine::Random::Range(int32_t(-1), int32_t(1));
    transform->set_localPosition(Vector3{x, float(y), 0.0f});
}

// Puts the element at the piece's origin with its rotation; unlike SpawnElement it uses neither
// the grid nor the anchor.
GameObject* LevelBuilder::SpawnAt(Transform* piece, const char* name)
{
    GameObject* element = InstantiatePrefab((std::string(L::kElementFolder) + name).c_str());
    Transform* transform = element->get_transform();
    transform->set_rotation(piece->get_rotation());
    transform->set_position(piece->get_position());
    transform->SetParentKeeping(piece, true);
    return element;
}

CoursePiece* LevelBuilder::PlayerPiece()
{
    // A scene without a craft gives null, which NeedsMorePieces and TrimBehind both handle.
    PlayerBody* player = Play::SceneOne<PlayerBody>();
    if (!Alive(player))
        return nullptr;
    return CoursePieceFinder::FindPieceAt(player->get_transform());
}

int32_t LevelBuilder::PiecesInCourse()
{
    // A builder that never started has no list: the scene's pieces, searched.
    if (m_Pieces == nullptr)
    {
        trx::Array<CoursePiece*>* pieces = NorvaEngine::FindObjectsOfType<CoursePiece>();
        return pieces != nullptr ? pieces->Length() : 0;
    }
    // Drops destroyed pieces and those the pool has made inactive, from the end so that removal
    // does not skip any. This has to happen between a trim and the next Take, or a piece kept and
    // placed again would be listed twice; NeedsMorePieces sees to it before each BuildNext.
    for (int32_t i = m_Pieces->Count() - 1; i >= 0; --i)
    {
        CoursePiece* piece = m_Pieces->get_Item(i);
        if (!Alive(piece) || !piece->get_gameObject()->get_activeSelf())
            m_Pieces->RemoveAt(i);
    }
    return m_Pieces->Count();
}

bool LevelBuilder::NeedsMorePieces()
{
    // The limit comes first and holds even when the craft has little course ahead. Below it, a
    // missing craft means build on, so the course still grows up to the limit.
    if (PiecesInCourse() >= maxPieces)
        return false;
    CoursePiece* player = PlayerPiece();
    if (!Alive(player))
    {
        Log().LogWarning("The course has no craft to build ahead of");
        return true;
    }
    return !HasPiecesAhead(player, 10);
}

// Counts the given piece itself: with n = 10 it is true when that piece and the nine after it
// exist. The tenth link is followed, but its target is not checked.
bool LevelBuilder::HasPiecesAhead(CoursePiece* piece, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        if (!Alive(piece))
            return false;
        PieceLink* link = PieceLink::ForwardOf(piece);
        if (link == nullptr)
            return false;
        piece = link->target;
    }
    return true;
}

void LevelBuilder::TrimBehind(CoursePiece* piece, int32_t depth, PiecePool* pool)
{
    // Walked as a loop: the pieces from depth back links behind on are
    // destroyed (or kept by the pool for placing again), nearest first.
    if (!Alive(piece))
        return;
    for (int32_t steps = 0;; ++steps)
    {
        PieceBackLink* back = PieceBackLink::Of(piece);
        if (back == nullptr)
            Fail("A course piece has no back link");
        // Read before the piece is given up, so the walk does not depend on a piece that is
        // already destroyed or idle.
        CoursePiece* previous = back->target;
        // With a depth of 4, the craft's piece and the three behind it stay, and the fourth behind
        // is the first to go. Without a pool, or when the pool refuses the piece, it is destroyed.
        if (steps >= depth && (pool == nullptr || !pool->Keep(piece)))
            Object::Destroy(piece->get_gameObject());
        // Usually the cut left by the last trim: the oldest remaining piece has no living piece
        // behind it, so each walk stays short.
        if (!Alive(previous))
            return;
        piece = previous;
    }
}
} // namespace Game

TRX_DEFINE_CLASS(Game::CoursePiece)
TRX_DEFINE_CLASS(Game::PiecePool)
TRX_DEFINE_CLASS(Game::PieceLink)
TRX_DEFINE_CLASS(Game::PieceBackLink)
TRX_DEFINE_CLASS(Game::PieceMarker)
TRX_DEFINE_CLASS(Game::ElementAnchor)
TRX_DEFINE_CLASS(Game::CoursePieceFinder)
TRX_DEFINE_CLASS(Game::ObstacleClearance)
TRX_DEFINE_CLASS(Game::StartLine)
TRX_DEFINE_CLASS(Game::FinishLine)
TRX_DEFINE_CLASS(Game::SideWallPlanner)
TRX_DEFINE_CLASS(Game::DifficultyStream)
TRX_DEFINE_CLASS(Game::ChargeFrame)
TRX_DEFINE_CLASS(Game::ChargeBar)
TRX_DEFINE_CLASS(Game::LevelBuilder)
