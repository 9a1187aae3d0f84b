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

namespace NorvaEngine
{
class Collider2D;
}

namespace Game
{
class CourseBase;
class CoursePiece;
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
    TRX_PRIVATE_FIELDS(m_Forward, m_Back)
    TRX_METHODS(Start)

private:
    PieceLink* m_Forward = nullptr;
    PieceBackLink* m_Back = nullptr;
};

// The forward link of a piece: target is the next piece.
class PieceLink : public NorvaEngine::ManagedBehaviour
{
public:
    CoursePiece* target = nullptr;

    // A new piece scaled, turned by kind and joined after previous.
    static CoursePiece* SpawnPiece(CoursePiece* previous, int32_t kind, float scale);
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
    // Turns on the wall collider of that name among the piece's children;
    // raises when the piece has none.
    static void OpenJointWall(NorvaEngine::Transform* piece, const char* name);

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
    static void TrimBehind(CoursePiece* piece, int32_t depth);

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
    TRX_PRIVATE_FIELDS(m_Sides, m_Difficulty)

private:
    PieceKindStream m_Kinds;
    SideWallPlanner* m_Sides = nullptr;
    DifficultyStream* m_Difficulty = nullptr;
};

// Loads a prefab of the resources as a game object: a missing one raises
// NorvaException naming the path, another class the invalid-cast error.
NorvaEngine::GameObject* LoadPrefab(const char* path);
NorvaEngine::GameObject* InstantiatePrefab(const char* path);
} // namespace Game
