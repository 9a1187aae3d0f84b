#pragma once
// The course in the play scene: pieces linked both ways into a chain, the
// queries that walk it and find the piece under a point, the elements'
// overlap clearance, the start and finish lines, the scene's side-wall and
// difficulty sources, and the builder that keeps a bounded stretch of
// course ahead of the craft and trims what lies far behind.
#include <cstdint>
#include <functional>
#include <memory>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/course/PieceLayout.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Coroutine.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
class Collider2D;
}

namespace Game
{
class CourseBase;
class CoursePiece;
class PiecePool;
class WorldSpawnTables;
class WorldTheme;

// The identity of a course piece, numbered in creation order over the run.
class PieceLink;
class PieceBackLink;

class CoursePiece : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t number = 0;

    void Start();
    // The next number and the name that goes with it: a new piece takes
    // them at its start, a re-placed one when it is placed again.
    void TakeNumber();
    CoursePiece* NextPiece();
    CoursePiece* PreviousPiece();
    // The counter behind the numbers (0, 1, 2, ... over the process).
    static int32_t NextNumber();
    // The piece's links, found in its children once: the course walks them
    // every frame, and elements placed later never change them.
    PieceLink* ForwardLink();
    PieceBackLink* BackLink();

    TRX_DECLARE_CLASS(CoursePiece, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(number)
    TRX_PRIVATE_FIELDS(m_Forward, m_Back, m_Pool, m_Parts, m_Colliders)
    TRX_METHODS(Start)

private:
    friend class PiecePool;
    PieceLink* m_Forward = nullptr;
    PieceBackLink* m_Back = nullptr;
    // The pool that cloned the piece, which may keep it once it is passed,
    // and the clone's own transforms and colliders, found when it was made.
    PiecePool* m_Pool = nullptr;
    trx::Array<NorvaEngine::Transform*>* m_Parts = nullptr;
    trx::Array<NorvaEngine::Collider2D*>* m_Colliders = nullptr;
};

// The passed pieces the builder keeps for placing again, inactive: a piece
// costs dozens of objects and three vector meshes to clone and as much to
// destroy, and the course places one every second or so. A kept piece
// loses what was put on it (elements, decor, lines: all destroyed) and its
// links; a piece taken again is reset to the prefab's state (the root's
// and the children's local poses and active flags, the colliders' enabled
// flags, no links), made active and numbered anew. Only pieces the pool
// cloned are kept.
class PiecePool : public trx::Object
{
public:
    static PiecePool* Create();
    // The piece out of the course into the pool; false (and nothing done)
    // for a piece the pool did not clone or already keeps.
    bool Keep(CoursePiece* piece);
    // A piece as the prefab makes it, active: a kept one, else a new clone.
    CoursePiece* Take();
    int32_t Idle() const { return m_Idle->Count(); }

    TRX_DECLARE_CLASS(PiecePool, trx::Object)
    TRX_PRIVATE_FIELDS(m_Idle, m_Prefab, m_PrefabParts, m_PrefabColliders)

private:
    trx::List<CoursePiece*>* m_Idle = nullptr;
    NorvaEngine::GameObject* m_Prefab = nullptr;
    // The prefab's transforms and colliders, in the order a clone's are found.
    trx::Array<NorvaEngine::Transform*>* m_PrefabParts = nullptr;
    trx::Array<NorvaEngine::Collider2D*>* m_PrefabColliders = nullptr;
};

// The forward link of a piece: target is the next piece.
class PieceLink : public NorvaEngine::ManagedBehaviour
{
public:
    CoursePiece* target = nullptr;

    // A new piece scaled, turned by kind and joined after previous; with a
    // pool, a kept piece where it has one.
    static CoursePiece* SpawnPiece(CoursePiece* previous, int32_t kind, float scale, PiecePool* pool = nullptr);
    void Connect();
    // The link of a piece, found by its exact class so a back link never
    // answers for a forward one.
    static PieceLink* ForwardOf(CoursePiece* piece);

    TRX_DECLARE_CLASS(PieceLink, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(target)
};

// The back link of a piece: target is the previous piece.
class PieceBackLink : public PieceLink
{
public:
    void ConnectAfter(CoursePiece* previous, int32_t kind);
    static NorvaEngine::Vector3 ConnectionOffset(NorvaEngine::Transform* a, NorvaEngine::Transform* b);
    static PieceBackLink* Of(CoursePiece* piece);
    // Closes the gap between the previous piece's wall on one side and this
    // piece's (the outer side of a turn; a step where the width changes):
    // the joint wall of that name is laid between the two wall ends and
    // turned on. Raises when the piece has no such walls.
    static void CloseJoint(NorvaEngine::Transform* previous, NorvaEngine::Transform* piece, const char* wall, const char* jointWall);

    TRX_DECLARE_CLASS(PieceBackLink, PieceLink)
};

class PieceMarker : public NorvaEngine::ManagedBehaviour
{
    TRX_DECLARE_CLASS(PieceMarker, NorvaEngine::ManagedBehaviour)
};

// Its local height inside the piece is the base line of the element grid.
class ElementAnchor : public NorvaEngine::ManagedBehaviour
{
    TRX_DECLARE_CLASS(ElementAnchor, NorvaEngine::ManagedBehaviour)
};

class CoursePieceFinder : public NorvaEngine::ManagedBehaviour
{
public:
    // The piece whose collider holds the point, else the nearest piece.
    static CoursePiece* FindPieceAt(NorvaEngine::Transform* point);
    // The piece whose collider holds the point; null off the course.
    static CoursePiece* PieceHolding(NorvaEngine::Vector3 position);
    // Whether the point lies on the track: on a piece, or in the wedge a
    // turn opens between two pieces (within the track's half width of a
    // joint).
    static bool OnCourse(NorvaEngine::Vector3 position);
    static CoursePiece* PieceAhead(CoursePiece* piece, int32_t n);
    static CoursePiece* PieceBehind(CoursePiece* piece, int32_t n);

    TRX_DECLARE_CLASS(CoursePieceFinder, NorvaEngine::ManagedBehaviour)
};

// An element that starts within another's radius on its piece or the
// previous one removes itself.
class ObstacleClearance : public NorvaEngine::ManagedBehaviour
{
public:
    float radius = 0.0f;

    void Start();
    void ClearOverlaps(CoursePiece* piece);

    TRX_DECLARE_CLASS(ObstacleClearance, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(radius)
    TRX_METHODS(Start)
};

class StartLine : public NorvaEngine::ManagedBehaviour
{
public:
    static StartLine* Spawn();
    // The craft passing it marks the course as started.
    void OnTriggerEnter2D(NorvaEngine::Collider2D* other);

    TRX_DECLARE_CLASS(StartLine, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnTriggerEnter2D)
};

class FinishLine : public NorvaEngine::ManagedBehaviour
{
public:
    static FinishLine* Create();
    // The craft crossing the line finishes the round.
    void OnTriggerEnter2D(NorvaEngine::Collider2D* other);

    TRX_DECLARE_CLASS(FinishLine, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnTriggerEnter2D)
};

// The scene's side-wall patterns for streamed pieces.
class SideWallPlanner : public NorvaEngine::ManagedBehaviour
{
public:
    static SideWallPlanner* Instance();
    void Awake();
    void Restart() { m_Patterns = SideWallSequence(); }
    PieceLayout& Decorate(PieceLayout& layout) { return m_Patterns.Decorate(layout); }

    TRX_DECLARE_CLASS(SideWallPlanner, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake, Restart)

private:
    SideWallSequence m_Patterns;
};

// The scene's difficulty runs, which scale the generated pieces.
class DifficultyStream : public NorvaEngine::ManagedBehaviour
{
public:
    static DifficultyStream* Instance();
    void Awake();
    void Restart() { m_Levels = DifficultySequence(); }
    PieceLayout& ApplyTo(PieceLayout& layout);

    TRX_DECLARE_CLASS(DifficultyStream, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake, Restart)

private:
    DifficultySequence m_Levels;
};

// The frame that gives the charge bar its full height.
class ChargeFrame : public NorvaEngine::ManagedBehaviour
{
    TRX_DECLARE_CLASS(ChargeFrame, NorvaEngine::ManagedBehaviour)
};

class ChargeBar : public NorvaEngine::ManagedBehaviour
{
public:
    float fullHeight = 0.0f;

    void Start();
    void SetCharge(float fraction);

    TRX_DECLARE_CLASS(ChargeBar, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(fullHeight)
    TRX_METHODS(Start, SetCharge)
};

class LevelBuilder : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t keepBehind = 5;
    int32_t maxPieces = 12;
    CoursePiece* lastPiece = nullptr;
    bool spawnElements = false;
    int32_t piecesPlaced = 0;
    bool placeStartMarker = false;
    // The current level's hand-made course (course mode), taken on first
    // use; its level record owns it for the run (a managed object never runs
    // a destructor, so it holds no share of it).
    CourseBase* course = nullptr;

    static float pieceScale;
    // Told of every placed piece with its number in placing order (a test
    // build's tracer; nothing in the game sets it).
    static std::function<void(int32_t placed, const PieceLayout& layout)> placedObserver;
    // Queues a course message for its popup, installed by the library that
    // has the popups; unset, a course message is an error in the log.
    static void (*queuePopup)(const PopupRequest& request);
    // A layout's message, if it has one, to the popup queue.
    static void ShowLayoutPopup(const PieceLayout& layout);

    void Start();
    void BuildNext();
    void BuildForLevel();
    void BuildFromStream(bool isLast);
    void BuildFixedLength() { BuildFromStream(piecesPlaced == 120); }
    void BuildFromCourse();
    void Place(const PieceLayout& layout);
    PieceLayout MakeLayout(int32_t kind, const WorldSpawnTables& table, bool isLast, bool withElements);
    bool NeedsMorePieces();
    void DoPlaceStartMarker(NorvaEngine::Transform* piece);
    trx::Ref<trx::IEnumerator> BuildLoop();
    CourseBase* get_course() { return course; }
    // The course, taken from the current level when none is set.
    CourseBase* CurrentCourse();
    void set_course(CourseBase* value) { course = value; }
    bool get_placeStartMarker() { return placeStartMarker; }
    void set_placeStartMarker(bool value) { placeStartMarker = value; }
    // The passed pieces kept for placing again; null before the start.
    PiecePool* Pool() { return m_Pool; }

    static PieceLayout& AddSpawnElements(PieceLayout& layout, const SpawnEntry& entry, float scale);
    static void PlaceElements(NorvaEngine::Transform* piece, const PieceLayout& layout);
    static void PlaceElement(int32_t kind, NorvaEngine::Transform* piece, float x, float y);
    static const char* ElementResourceName(int32_t kind);
    static NorvaEngine::GameObject* SpawnElement(NorvaEngine::Transform* piece, const char* name, const float* x, const float* y);
    static void PositionElement(NorvaEngine::Transform* piece, NorvaEngine::GameObject* element, const float* x, const float* y);
    static float GridToLocal(int32_t cells, float min, float max, float value);
    static void PlaceThemeDecor(CoursePiece* piece, const WorldTheme& theme, float scale);
    static void PlaceFinishMarker(NorvaEngine::Transform* piece, float scale);
    static CoursePiece* PlayerPiece();
    static bool HasPiecesAhead(CoursePiece* piece, int32_t n);
    // With a pool, the passed pieces it made go to it; the others are destroyed.
    static void TrimBehind(CoursePiece* piece, int32_t depth, PiecePool* pool = nullptr);
    // The course's pieces in the scene: the builder's own list, pruned of
    // pieces gone or kept (a search of every object would cost a frame's
    // budget each time).
    int32_t PiecesInCourse();

    // Loose copies of an element beside a piece, drawn from the engine
    // generator the seeded source reseeds.
    static NorvaEngine::GameObject* SpawnPiecePrefab();
    static void MaybeScatter(int32_t kind, NorvaEngine::Transform* piece, int32_t max, float chance);
    static void ScatterCopies(NorvaEngine::Transform* piece, const char* name, int32_t min, int32_t max);
    static void ScatterOnce(NorvaEngine::Transform* piece, const char* name);
    static void ScatterPosition(NorvaEngine::Transform* piece, NorvaEngine::GameObject* element);
    static NorvaEngine::GameObject* SpawnAt(NorvaEngine::Transform* piece, const char* name);

    TRX_DECLARE_CLASS(LevelBuilder, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(keepBehind, maxPieces, lastPiece, spawnElements, piecesPlaced, placeStartMarker)
    TRX_METHODS(Start, BuildLoop)
    TRX_PRIVATE_FIELDS(m_Sides, m_Difficulty, m_Pool, m_Pieces)

private:
    PieceKindStream m_Kinds;
    SideWallPlanner* m_Sides = nullptr;
    DifficultyStream* m_Difficulty = nullptr;
    PiecePool* m_Pool = nullptr;
    trx::List<CoursePiece*>* m_Pieces = nullptr;
};

// Loads a prefab of the resources as a game object: a missing one raises
// NorvaException naming the path, another class the invalid-cast error.
NorvaEngine::GameObject* LoadPrefab(const char* path);
NorvaEngine::GameObject* InstantiatePrefab(const char* path);
} // namespace Game
