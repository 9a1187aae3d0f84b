// "Game.CourseDriver": a test script of the game image, built only with the
// tests. It starts the level its command line names (-courseWorld,
// -courseLevel, -courseMode) through the scene loader, as the menu does,
// and stays across the reload into the play scene, where it writes every
// placed piece (kind, scale, elements) to the log, moves the craft one
// piece ahead every -courseAdvance frames until frame -courseStop (then it
// rests, so the builder's trimming catches up) and at frame -courseReport says
// what the course holds: how many pieces exist, how many lie behind and
// ahead of the craft, and where the first start piece's elements stand.
// Between its Update and its LateUpdate the frame's coroutine steps run,
// the builder's among them: with -courseTiming it reports the percentiles
// of that stretch. For the round: -playReport N writes the craft's position,
// heading and speed every N frames, and -playFinish F runs the craft ahead from
// frame F, a piece a frame, until the finish line exists, and puts it on the
// line (a shortcut past the course, for the round's end); -playStun F stuns
// the craft at frame F and -playHazard F runs it ahead from frame F until it
// can be put on a hazard, and -playCoin F likewise until it can be put on
// a coin (the log names the frame after the pickup). -musicSet N switches the background music to set N first, as a
// menu scene would, and -musicSwitch N to set N once the play scene is up.
// -playItems F puts the craft on a kind-0 item every 5 frames from frame
// F, three times (running ahead while there is none).
// -goalCoins N puts a goal of N coins on the goal board first, rewarded
// with the catalogue's fourth upgrade, and -playStunEach F stuns the craft
// F frames into every play scene (each round of a retried daily course ends).
// -goalReport N writes the goal progress label's text every N frames.
// With -playReport the craft visual's turn and alpha follow each craft line.
// -placeItem F moves an item of the course to three units ahead of the
// craft (up the track) at frame F, for a flight through it in view.
// -playHit F hits the craft at frame F (as a wall would), -screenReport N
// writes where the craft stands on the screen (in viewport units) every N
// frames, and -wallReport 1 says when the craft's wall scrape starts and
// ends, how long it lasted, and when one has held the craft for 100 frames.
// -pauseReport N writes the pause panel's Resume button's scale and face
// colour every N frames while the panel shows; -clockReport N the round's
// clock, its score, and whether a popup to read shows or the craft still
// waits for the countdown, every N frames.
// -followReport F writes the number of spawned camera targets at frame F.
// -poolReport F takes the kept pieces from the builder's pool at frame F, once
// a piece was kept, and says how they differ from a new clone of the prefab
// (every part's pose, active flag, name and components, the behaviours'
// and colliders' enabled flags, the renderers' meshes and drawings, the
// links), then gives them back.
// -courseWeekly 1 starts this week's weekly level instead, as the start
// panel does.
// -wallRun F presses the craft from frame F along the wall of -wallSide
// (1 the right, -1 the left) and up the course, as a player would push it
// into the wall through every bend: the log names the frame and the piece
// where it first stands on no piece of the course, and each 100 frames how
// many pieces it has passed. -playOffCourse F puts the craft 30 units
// beside the track at frame F, as a knock through the walls would.
// -wallRunPieces N ends the run once N pieces are passed, for a course
// without a finish line. -courseDay N flies the daily course of day N of
// the year instead of the named level, as the menu's daily button does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/audio/Music.h"
#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/fx/ContactEffects.h"
#include "Libraries/Game/goals/Goals.h"
#include "Libraries/Game/lessons/UtilityButtons.h"
#include "Libraries/Game/play/Pickups.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/play/TapInput.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/util/EngineHelpers.h"
#include "Libraries/Game/util/InvariantNumber.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/UI/Graphic.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
std::string Fixed(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", double(value) == 0.0 ? 0.0 : double(value));
    return text;
}

int32_t Argument(const std::vector<std::string>& arguments, const char* name, int32_t fallback)
{
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name)
            return std::atoi(arguments[i + 1].c_str());
    return fallback;
}

void Say(const std::string& text)
{
    Log().Log(text);
}

bool Alive(NorvaEngine::Object* object)
{
    return NorvaEngine::Object::op_Implicit(object);
}

// Frame stretches in milliseconds (the driver is the one of its kind).
std::vector<double> g_Stretches;
std::chrono::steady_clock::time_point g_UpdateTime;

std::string Milliseconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", value);
    return text;
}

// Whether a joint wall of a piece is on ("missing" when it has none).
std::string JointWallState(NorvaEngine::Transform* piece, const char* name)
{
    for (int32_t i = 0; i < piece->get_childCount(); ++i)
        if (trx::ToUtf8(piece->GetChild(i)->get_gameObject()->get_name()) == name)
            if (auto* wall = NorvaEngine::GetComponent<NorvaEngine::Collider2D>(piece->GetChild(i)); Alive(wall))
                return wall->get_enabled() ? "on" : "off";
    return "missing";
}

// Whether the joint walls of the piece just placed are on, right then left.
std::string JointWalls()
{
    LevelBuilder* builder = NorvaEngine::FindObjectOfType<LevelBuilder>();
    if (!Alive(builder) || !Alive(builder->lastPiece))
        return "no piece";
    NorvaEngine::Transform* piece = builder->lastPiece->get_transform();
    return "right " + JointWallState(piece, GameLiterals::kJointWallRight) + ", left " + JointWallState(piece, GameLiterals::kJointWallLeft);
}
} // namespace

class CourseDriver : public NorvaEngine::ManagedBehaviour
{
public:
    void Awake()
    {
        InstallEngineServices();
        NorvaEngine::Object::DontDestroyOnLoad(get_gameObject());
    }

    void Start()
    {
        const std::vector<std::string> arguments = PlayerCommandLine();
        const int32_t world = Argument(arguments, "-courseWorld", 4);
        const int32_t level = Argument(arguments, "-courseLevel", 1);
        const int32_t mode = Argument(arguments, "-courseMode", kModeLevel);
        m_Advance = Argument(arguments, "-courseAdvance", 0);
        m_Report = Argument(arguments, "-courseReport", 100);
        m_Timing = Argument(arguments, "-courseTiming", 0) != 0;
        m_Stop = Argument(arguments, "-courseStop", 1 << 30);
        m_CraftReport = Argument(arguments, "-playReport", 0);
        m_Finish = Argument(arguments, "-playFinish", 0);
        m_Stun = Argument(arguments, "-playStun", 0);
        m_Hazard = Argument(arguments, "-playHazard", 0);
        m_Coin = Argument(arguments, "-playCoin", 0);
        m_MusicSwitch = Argument(arguments, "-musicSwitch", -1);
        m_Items = Argument(arguments, "-playItems", 0);
        m_StunEach = Argument(arguments, "-playStunEach", 0);
        m_FollowReport = Argument(arguments, "-followReport", 0);
        m_GoalReport = Argument(arguments, "-goalReport", 0);
        m_PauseReport = Argument(arguments, "-pauseReport", 0);
        m_ClockReport = Argument(arguments, "-clockReport", 0);
        m_Hit = Argument(arguments, "-playHit", 0);
        m_PlaceItem = Argument(arguments, "-placeItem", 0);
        m_ScreenReport = Argument(arguments, "-screenReport", 0);
        m_WallReport = Argument(arguments, "-wallReport", 0) != 0;
        m_PoolReport = Argument(arguments, "-poolReport", 0);
        m_WallRun = Argument(arguments, "-wallRun", 0);
        m_OffCourse = Argument(arguments, "-playOffCourse", 0);
        m_WallSide = Argument(arguments, "-wallSide", 1) < 0 ? -1.0f : 1.0f;
        m_WallRunPieces = Argument(arguments, "-wallRunPieces", 0);
        const int32_t day = Argument(arguments, "-courseDay", 0);
        if (const int32_t coins = Argument(arguments, "-goalCoins", 0); coins > 0)
        {
            GoalBoard::Instance().AddFromSpec(GoalSpec(GameLiterals::kGoalDescriptions[1], 6, coins), GoalCatalog::Reward4());
            Say("Course driver: goal " + GoalBoard::Instance().GetGoals().back()->Description());
        }
        // -fillWorld N stores levels 2 to 9 of world N as played to three
        // stars, so a star on level 1 completes the world.
        if (const int32_t fill = Argument(arguments, "-fillWorld", 0); fill >= 1 && fill <= 10)
            RunModel([&] {
                for (int32_t n = 2; n <= 9; ++n)
                    WorldCatalog::ByNumber(fill)->GetLevel(n)->RaiseBestScore(100000);
                Say("Course driver: levels 2 to 9 of world " + std::to_string(fill) + " hold a best score of 100000");
            });
        if (const int32_t set = Argument(arguments, "-musicSet", -1); set >= 0)
            SoundController::SwitchMusicSet(set);
        // The stored player type the round flies.
        RunModel([] {
            const std::shared_ptr<PlayerType> type = PlayerType::Current();
            if (type != nullptr && type->id >= 1 && type->id <= 6)
                Say(std::string("Course driver: the craft is the ") + GameLiterals::kPlayerTypeNames[type->id]);
        });
        // -playerType flies the craft of that type (id 1..6), as the player
        // panel would choose it.
        if (const int32_t type = Argument(arguments, "-playerType", 0); type >= 1 && type <= 6)
            RunModel([&] {
                PlayerType::Select(*PlayerType::OfId(type));
                Say("Course driver: player type " + std::to_string(type));
            });
        g_Stretches.clear();
        // -courseQuiet leaves the trace out, so timings measure the builder alone.
        if (Argument(arguments, "-courseQuiet", 0) == 0)
            LevelBuilder::placedObserver = [](int32_t placed, const PieceLayout& layout) {
            std::string line = "Course piece " + std::to_string(placed) + ": kind " + std::to_string(layout.kind) + " scale " +
                               FormatInvariantFloat(layout.scale) + " elements";
            for (const PiecePlacement& placement : layout.placements)
                line += " " + std::to_string(placement.kind) + "@" + Fixed(placement.x) + "," + Fixed(placement.y);
            Say(line);
            if (layout.kind != 0)
                Say("Course piece " + std::to_string(placed) + "'s joint walls: " + JointWalls());
            if (layout.isLast)
                Say("Course piece " + std::to_string(placed) + " carries the finish line");
            };
        else
            LevelBuilder::placedObserver = nullptr;
        RunModel([&] {
            SceneLoader::SaveWorld(world);
            const bool weekly = Argument(arguments, "-courseWeekly", 0) != 0;
            const std::shared_ptr<LevelRecord> record = weekly ? WeeklyLevelSource::WeeklyLevel() : WorldCatalog::ByNumber(world)->GetLevel(level);
            SceneLoader::StartLevel(record, weekly ? kModeWeekly : mode);
            if (day > 0)
            {
                GameSession::Instance().StartDailyCourse(day);
                Say("Course driver: the daily course of day " + std::to_string(day) + ", seed " + std::to_string(GameSession::BaseSeed()));
            }
            Say("Course driver: world " + std::to_string(record->world) + " level " + std::to_string(record->levelNumber) + " mode " +
                std::to_string(GameSession::Instance().mode) + ", seed " + std::to_string(record->seed) + ", " + std::to_string(record->pieceCount) +
                " pieces");
            SceneLoader::ReloadPlayScene();
        });
    }

    void Update()
    {
        LevelBuilder* builder = Play::SceneOne<LevelBuilder>();
        if (!Alive(builder))
            return;
        ++m_Frames;
        if (builder->GetInstanceID() != m_BuilderId)
        {
            m_BuilderId = builder->GetInstanceID();
            m_SceneFrames = 0;
        }
        ++m_SceneFrames;
        if (m_StunEach > 0 && m_SceneFrames == m_StunEach)
            if (PlayerBody* craft = NorvaEngine::FindObjectOfType<PlayerBody>(); Alive(craft))
                craft->Stun();
        // The pieces are counted up to the report, whose figure is the most
        // alive: a search walks every object, which a timed run must not pay.
        // The builder's kept pieces wait inactive, outside the course.
        trx::Array<CoursePiece*>* pieces = m_Frames <= std::max(m_Report, 2) ? NorvaEngine::FindObjectsOfType<CoursePiece>() : nullptr;
        int32_t alive = 0;
        for (int32_t i = 0; pieces != nullptr && i < pieces->Length(); ++i)
            alive += (*pieces)[i]->get_gameObject()->get_activeSelf() ? 1 : 0;
        if (alive > m_Most)
            m_Most = alive;
        if (m_Frames == 2)
        {
            ReportStartPiece(pieces);
            ReportCompanion();
        }
        if (m_Frames == 1 && m_MusicSwitch >= 0)
            SoundController::SwitchMusicSet(m_MusicSwitch);
        if (m_Advance > 0 && m_Frames % m_Advance == 0 && m_Frames <= m_Stop)
            AdvanceCraft();
        if (m_Frames == m_Report)
            Report(*builder, alive);
        if (m_CraftReport > 0 && m_Frames % m_CraftReport == 0)
            ReportCraft();
        if (m_GoalReport > 0 && m_Frames % m_GoalReport == 0)
            ReportGoalProgress();
        if (m_PauseReport > 0 && m_Frames % m_PauseReport == 0)
            ReportPauseButton();
        if (m_ClockReport > 0 && m_Frames % m_ClockReport == 0)
            Say("Course driver: clock " + GameClock::ElapsedText() + ", score " + std::to_string(ScoreKeeper::Instance()->get_Score()) +
                (GameClock::IsReading() ? ", a popup shows" : "") + (GameClock::timerStarted ? "" : ", the craft waits"));
        if (m_FollowReport > 0 && m_Frames == m_FollowReport)
            ReportFollowTargets();
        if (m_Stun > 0 && m_Frames == m_Stun)
            if (PlayerBody* craft = NorvaEngine::FindObjectOfType<PlayerBody>(); Alive(craft))
                craft->Stun();
        if (m_Hit > 0 && m_Frames == m_Hit)
            if (PlayerBody* craft = NorvaEngine::FindObjectOfType<PlayerBody>(); Alive(craft))
            {
                Say("Course driver: the craft is hit at frame " + std::to_string(m_Frames));
                craft->Hit();
            }
        if (m_PlaceItem > 0 && m_Frames == m_PlaceItem)
            PlaceItemAhead();
        if (m_ScreenReport > 0 && m_Frames % m_ScreenReport == 0)
            ReportCraftOnScreen();
        if (m_WallReport)
            ReportWallScrape();
        if (m_Hazard > 0 && m_Frames >= m_Hazard && !m_OnHazard)
            MoveCraftOntoHazard();
        if (m_Coin > 0 && m_Frames >= m_Coin && !m_OnCoin)
            MoveCraftOntoCoin();
        else if (m_CoinTaken == 0 && m_OnCoin)
            ReportCoinTaken();
        if (m_Items > 0 && m_Frames >= m_Items && m_ItemsTaken < 3 && (m_Frames - m_Items) % 5 == 0)
            MoveCraftOntoItem();
        if (m_Finish > 0 && m_Frames >= m_Finish && !m_Finished)
            MoveCraftToFinish();
        if (m_WallRun > 0 && m_Frames >= m_WallRun)
            PressAlongWall();
        if (m_OffCourse > 0 && m_Frames == m_OffCourse)
            if (PlayerBody* craft = Play::SceneOne<PlayerBody>(); Alive(craft))
            {
                NorvaEngine::Transform* transform = craft->get_transform();
                transform->set_position(transform->get_position() + transform->get_right() * 30.0f);
                Say(std::string("Course driver: the craft is put beside the course, ") + (CoursePieceFinder::OnCourse(transform->get_position()) ? "on" : "off") +
                    " the track");
            }
        if (m_PoolReport > 0 && m_Frames >= m_PoolReport && !m_PoolReported && builder->Pool() != nullptr && builder->Pool()->Idle() > 0)
            ReportPooledPieces(*builder->Pool());
        g_UpdateTime = std::chrono::steady_clock::now();
    }

    void LateUpdate()
    {
        if (!m_Timing || m_Frames == 0 || m_Frames > m_Report)
            return;
        g_Stretches.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_UpdateTime).count());
        if (m_Frames < m_Report)
            return;
        std::vector<double> sorted = g_Stretches;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&](double fraction) { return sorted[std::min(sorted.size() - 1, size_t(fraction * double(sorted.size())))]; };
        Say("Course timing over " + std::to_string(sorted.size()) + " frames: median " + Milliseconds(at(0.5)) + " ms, 95th percentile " +
            Milliseconds(at(0.95)) + " ms, worst " + Milliseconds(sorted.back()) + " ms");
    }

private:
    // The first start piece is the one after the hand-placed piece, the
    // piece with nothing behind it.
    // The empty object the craft makes at start, with its marker.
    void ReportCompanion()
    {
        NorvaEngine::GameObject* companion = NorvaEngine::GameObject::Find(trx::String::FromUtf8("CraftCompanion"));
        Say(std::string("Course driver: the craft's companion ") +
            (!Alive(companion) ? "is missing" : Alive(NorvaEngine::GetComponent<UtilityMarker>(companion)) ? "carries its marker" : "has no marker"));
    }

    void ReportStartPiece(trx::Array<CoursePiece*>* pieces)
    {
        for (int32_t i = 0; pieces != nullptr && i < pieces->Length(); ++i)
        {
            CoursePiece* piece = (*pieces)[i];
            if (Alive(piece->PreviousPiece()))
                continue;
            for (int32_t n = 1; n <= 2; ++n)
            {
                CoursePiece* start = CoursePieceFinder::PieceAhead(piece, n);
                if (!Alive(start))
                    continue;
                NorvaEngine::Transform* transform = start->get_transform();
                std::string line = "Start piece " + std::to_string(n) + " holds";
                for (int32_t c = 0; c < transform->get_childCount(); ++c)
                {
                    NorvaEngine::Transform* element = transform->GetChild(c);
                    const std::string name = trx::ToUtf8(element->get_gameObject()->get_name());
                    if (name.find("(Clone)") == std::string::npos)
                        continue;
                    const NorvaEngine::Vector3 at = element->get_localPosition();
                    line += " " + name + " at (" + Fixed(at.x) + ", " + Fixed(at.y) + ", " + Fixed(at.z) + ")";
                }
                Say(line);
            }
            return;
        }
    }

    // What part of a re-placed piece differs from the same part of a new clone.
    static std::string PartDifference(NorvaEngine::Transform* kept, NorvaEngine::Transform* made, bool root)
    {
        if (!root && trx::ToUtf8(kept->get_gameObject()->get_name()) != trx::ToUtf8(made->get_gameObject()->get_name()))
            return "name";
        const NorvaEngine::Vector3 p = kept->get_localPosition(), q = made->get_localPosition();
        const NorvaEngine::Vector3 s = kept->get_localScale(), t = made->get_localScale();
        const NorvaEngine::Quaternion r = kept->get_localRotation(), u = made->get_localRotation();
        if (p.x != q.x || p.y != q.y || p.z != q.z || s.x != t.x || s.y != t.y || s.z != t.z || r.x != u.x || r.y != u.y || r.z != u.z || r.w != u.w)
            return "pose";
        if (kept->get_gameObject()->get_activeSelf() != made->get_gameObject()->get_activeSelf())
            return "active flag";
        if (root && kept->get_childCount() != made->get_childCount())
            return "children";
        trx::Array<NorvaEngine::Component*>* a = NorvaEngine::GetComponents<NorvaEngine::Component>(kept->get_gameObject());
        trx::Array<NorvaEngine::Component*>* b = NorvaEngine::GetComponents<NorvaEngine::Component>(made->get_gameObject());
        if (a->Length() != b->Length())
            return "components";
        const trx::Class* artClass = trx::FindClassAnywhere("VectorGraphics", "SVGRenderer");
        const trx::Field* drawing = artClass != nullptr ? trx::FindField(artClass, "vectorGraphics") : nullptr;
        for (int32_t i = 0; i < a->Length(); ++i)
        {
            NorvaEngine::Component* x = (*a)[i];
            NorvaEngine::Component* y = (*b)[i];
            if (x->GetClass() != y->GetClass())
                return "components";
            if (auto* behaviour = trx::As<NorvaEngine::Behaviour>(x); behaviour != nullptr && behaviour->get_enabled() != trx::As<NorvaEngine::Behaviour>(y)->get_enabled())
                return "enabled flag of " + x->GetClass()->name;
            if (auto* renderer = trx::As<NorvaEngine::Renderer>(x); renderer != nullptr && renderer->get_enabled() != trx::As<NorvaEngine::Renderer>(y)->get_enabled())
                return "renderer flag";
            if (auto* filter = trx::As<NorvaEngine::MeshFilter>(x); filter != nullptr && filter->get_sharedMesh() != trx::As<NorvaEngine::MeshFilter>(y)->get_sharedMesh())
                return "mesh";
            // The drawing by its field: the vector package is not linked
            // into the play scene's library.
            if (x->GetClass() == artClass && drawing != nullptr &&
                *reinterpret_cast<trx::Object* const*>(reinterpret_cast<const char*>(x) + drawing->offset) !=
                    *reinterpret_cast<trx::Object* const*>(reinterpret_cast<const char*>(y) + drawing->offset))
                return "drawing";
            if (auto* link = trx::As<PieceLink>(x); link != nullptr && link->target != trx::As<PieceLink>(y)->target)
                return "link";
        }
        return "";
    }

    void ReportPooledPieces(PiecePool& pool)
    {
        m_PoolReported = true;
        auto* made = NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(LoadPrefab(GameLiterals::kPiecePrefab)));
        trx::Array<NorvaEngine::Transform*>* b = NorvaEngine::GetComponentsInChildren<NorvaEngine::Transform>(made, true);
        std::vector<CoursePiece*> taken;
        std::string differences;
        while (pool.Idle() > 0)
        {
            CoursePiece* kept = pool.Take();
            taken.push_back(kept);
            trx::Array<NorvaEngine::Transform*>* a = NorvaEngine::GetComponentsInChildren<NorvaEngine::Transform>(kept, true);
            if (a->Length() != b->Length() && differences.empty())
                differences = " parts";
            for (int32_t i = 0; differences.empty() && i < a->Length(); ++i)
                if (const std::string difference = PartDifference((*a)[i], (*b)[i], i == 0); !difference.empty())
                    differences = " " + trx::ToUtf8((*b)[i]->get_gameObject()->get_name()) + "'s " + difference;
        }
        Say("Course driver: " + std::to_string(taken.size()) + " kept pieces taken again at frame " + std::to_string(m_Frames) + ", " +
            std::to_string(b->Length()) + " parts each, " + (differences.empty() ? std::string("are as a new clone") : "differ from a new clone in" + differences));
        NorvaEngine::Object::Destroy(made);
        for (auto piece = taken.rbegin(); piece != taken.rend(); ++piece)
            pool.Keep(*piece);
    }

    void AdvanceCraft()
    {
        PlayerBody* craft = Play::SceneOne<PlayerBody>();
        CoursePiece* here = LevelBuilder::PlayerPiece();
        if (!Alive(craft) || !Alive(here))
            return;
        CoursePiece* next = CoursePieceFinder::PieceAhead(here, 1);
        if (Alive(next))
            craft->get_transform()->set_position(next->get_transform()->get_position());
    }

    void ReportGoalProgress()
    {
        GoalProgressLabel* label = NorvaEngine::FindObjectOfType<GoalProgressLabel>();
        NorvaUI::Text* text = Alive(label) ? NorvaEngine::GetComponent<NorvaUI::Text>(label) : nullptr;
        Say("Goal progress at frame " + std::to_string(m_Frames) + ": " +
            (text != nullptr ? "\"" + trx::ToUtf8(text->get_text()) + "\"" : std::string("no label")));
    }

    // The Resume button's animator scales it and tints its face, on
    // unscaled time while the round is paused.
    void ReportPauseButton()
    {
        NorvaEngine::GameObject* button = NorvaEngine::GameObject::Find(trx::String::FromUtf8("PauseResume"));
        if (!Alive(button))
            return;
        const NorvaEngine::Vector3 scale = button->get_transform()->get_localScale();
        NorvaUI::Graphic* face = NorvaEngine::GetComponent<NorvaUI::Graphic>(button);
        const NorvaEngine::Color tint = Alive(static_cast<NorvaEngine::Object*>(face)) ? face->get_color() : NorvaEngine::Color{0.0f, 0.0f, 0.0f, 0.0f};
        Say("Pause button at frame " + std::to_string(m_Frames) + ": scale " + Fixed(scale.x) + " face " + Fixed(tint.r) + " " + Fixed(tint.g) + " " +
            Fixed(tint.b) + " " + Fixed(tint.a));
    }

    // The camera targets a stun's recovery spawned: the objects of that name.
    void ReportFollowTargets()
    {
        int32_t count = 0;
        trx::Array<FollowTargetMarker*>* markers = NorvaEngine::FindObjectsOfType<FollowTargetMarker>();
        for (int32_t i = 0; markers != nullptr && i < markers->Length(); ++i)
            if (Alive((*markers)[i]) && trx::ToUtf8((*markers)[i]->get_gameObject()->get_name()) == GameLiterals::kFollowTargetName)
                ++count;
        Say("Follow targets at frame " + std::to_string(m_Frames) + ": " + std::to_string(count));
    }

    void ReportCraft()
    {
        PlayerBody* craft = NorvaEngine::FindObjectOfType<PlayerBody>();
        if (!Alive(craft))
            return;
        NorvaEngine::Transform* transform = craft->get_transform();
        const NorvaEngine::Vector3 at = transform->get_position();
        Say("Craft at frame " + std::to_string(m_Frames) + ": (" + Fixed(at.x) + ", " + Fixed(at.y) + ") heading " +
            Fixed(transform->get_eulerDegrees().z) + " speed " + Fixed(craft->GetSpeed()) + " state " + std::to_string(craft->state) + " charge " +
            Fixed(craft->charge) + " score " + std::to_string(ScoreKeeper::Instance()->score));
        // What the craft's two animators make of its visual: the own one
        // turns it (thrust flicker, stun wobble), the visual's fades it.
        CraftVisual* visual = NorvaEngine::GetComponentInChildren<CraftVisual>(craft);
        if (!Alive(visual))
            return;
        // By name, and its colour by its field: the vector package is not
        // linked into the play scene's library.
        const trx::Class* rendererClass = trx::FindClassAnywhere("VectorGraphics", "SVGRenderer");
        NorvaEngine::Component* renderer = rendererClass != nullptr ? visual->GetComponent(trx::GetTypeObject(rendererClass)) : nullptr;
        const trx::Field* colour = rendererClass != nullptr ? trx::FindField(rendererClass, "color") : nullptr;
        float turn = visual->get_transform()->get_localRotation().get_eulerDegrees().z;
        if (turn > 180.0f)
            turn -= 360.0f;
        std::string alpha = "none";
        if (Alive(renderer) && colour != nullptr)
            alpha = Fixed(reinterpret_cast<const NorvaEngine::Color*>(reinterpret_cast<const char*>(renderer) + colour->offset)->a);
        Say("Craft visual at frame " + std::to_string(m_Frames) + ": turn " + Fixed(turn) + " alpha " + alpha);
    }

    void PlaceItemAhead()
    {
        PlayerBody* craft = NorvaEngine::FindObjectOfType<PlayerBody>();
        Collectible* item = NorvaEngine::FindObjectOfType<Collectible>();
        if (!Alive(craft) || !Alive(item))
            return;
        const NorvaEngine::Vector3 at = craft->get_transform()->get_position();
        item->get_transform()->set_position(NorvaEngine::Vector3{at.x, at.y + 3.0f, item->get_transform()->get_position().z});
        Say("Course driver: an item of kind " + std::to_string(item->kind) + " is put ahead of the craft");
    }

    void ReportCraftOnScreen()
    {
        PlayerBody* craft = NorvaEngine::FindObjectOfType<PlayerBody>();
        NorvaEngine::Camera* camera = NorvaEngine::Camera::get_main();
        if (!Alive(craft) || !Alive(camera))
            return;
        const NorvaEngine::Vector3 at = camera->WorldToViewportPoint(craft->get_transform()->get_position());
        Say("Craft on screen at frame " + std::to_string(m_Frames) + ": (" + Fixed(at.x) + ", " + Fixed(at.y) + ") lens " +
            Fixed(camera->get_orthographicSize()));
    }

    void ReportWallScrape()
    {
        WallScrape* scrape = NorvaEngine::FindObjectOfType<WallScrape>();
        const bool on = Alive(scrape) && scrape->scraping;
        if (on && m_Scraping && m_Frames - m_ScrapeStart == 100)
            Say("Wall scrape holds the craft for 100 frames");
        if (on == m_Scraping)
            return;
        m_Scraping = on;
        if (on)
        {
            m_ScrapeStart = m_Frames;
            Say("Wall scrape starts at frame " + std::to_string(m_Frames));
        }
        else
        {
            Say("Wall scrape ends at frame " + std::to_string(m_Frames) + " after " + std::to_string(m_Frames - m_ScrapeStart) + " frames");
        }
    }

    void MoveCraftOntoItem()
    {
        PlayerBody* craft = NorvaEngine::FindObjectOfType<PlayerBody>();
        trx::Array<Collectible*>* items = NorvaEngine::FindObjectsOfType<Collectible>();
        if (!Alive(craft))
            return;
        for (int32_t i = 0; items != nullptr && i < items->Length(); ++i)
            if ((*items)[i]->kind == 0)
            {
                ++m_ItemsTaken;
                craft->get_transform()->set_position((*items)[i]->get_transform()->get_position());
                Say("Course driver: the craft is put on an item of kind 0");
                return;
            }
        AdvanceCraft();
    }

    void MoveCraftOntoCoin()
    {
        PlayerBody* craft = NorvaEngine::FindObjectOfType<PlayerBody>();
        CoinPickup* coin = NorvaEngine::FindObjectOfType<CoinPickup>();
        if (!Alive(craft))
            return;
        if (!Alive(coin))
        {
            AdvanceCraft();
            return;
        }
        m_OnCoin = true;
        m_CoinId = coin->GetInstanceID();
        craft->get_transform()->set_position(coin->get_transform()->get_position());
        Say("Course driver: the craft is put on a coin");
    }

    // The pickup destroys the coin in the frame it happens: the first frame
    // that finds it gone is the one after, whose number the log gives (the
    // player numbers frames from 1), for the mix's timing.
    void ReportCoinTaken()
    {
        trx::Array<CoinPickup*>* coins = NorvaEngine::FindObjectsOfType<CoinPickup>();
        for (int32_t i = 0; coins != nullptr && i < coins->Length(); ++i)
            if ((*coins)[i]->GetInstanceID() == m_CoinId)
                return;
        m_CoinTaken = NorvaEngine::Time::get_frameCount();
        Say("Course driver: the coin was taken before frame " + std::to_string(m_CoinTaken));
    }

    void MoveCraftOntoHazard()
    {
        PlayerBody* craft = NorvaEngine::FindObjectOfType<PlayerBody>();
        HazardMarker* hazard = NorvaEngine::FindObjectOfType<HazardMarker>();
        if (!Alive(craft))
            return;
        // Until the builder has placed one, the craft runs ahead.
        if (!Alive(hazard))
        {
            AdvanceCraft();
            return;
        }
        m_OnHazard = true;
        craft->get_transform()->set_position(hazard->get_transform()->get_position());
        Say("Course driver: the craft is put on a hazard");
    }

    void PressAlongWall()
    {
        PlayerBody* craft = Play::SceneOne<PlayerBody>();
        if (!Alive(craft))
            return;
        if (m_RunOver)
            return;
        const bool finished = RoundFinishFlag::Instance()->get_Finished();
        if (finished || (m_WallRunPieces > 0 && m_RunPieces >= m_WallRunPieces))
        {
            m_RunOver = true;
            Say((finished ? "Course driver: the wall run reached the finish line after " : "Course driver: the wall run passed ") +
                std::to_string(m_RunPieces) + " pieces, " + (m_LeftCourse ? "having left the course" : "on the course all the way"));
            return;
        }
        // A slow knock on a wall's end stuns: the run taps it free.
        if (craft->get_state() != 0)
            TapInput::TapPlayer();
        NorvaEngine::Transform* transform = craft->get_transform();
        CoursePiece* holder = CoursePieceFinder::PieceHolding(transform->get_position());
        if (!CoursePieceFinder::OnCourse(transform->get_position()))
        {
            if (!m_LeftCourse)
                Say("Course driver: the wall run left the course at frame " + std::to_string(m_Frames) + " after " +
                    trx::ToUtf8(Alive(m_RunPiece) ? m_RunPiece->get_gameObject()->get_name() : trx::String::FromUtf8("no piece")));
            m_LeftCourse = true;
            return;
        }
        // Between two pieces of a turn the craft flies on as it was.
        if (!Alive(holder))
            holder = m_RunPiece;
        if (!Alive(holder))
            return;
        if (holder != m_RunPiece)
        {
            ++m_RunPieces, m_RunPiece = holder;
            // The walls alone: what the layouts put on the pieces ahead
            // (hazards that stun, side walls that block) goes, the finish
            // line stays.
            CoursePiece* piece = holder;
            for (int32_t n = 0; n < 4 && Alive(piece); ++n, piece = CoursePieceFinder::PieceAhead(piece, 1))
            {
                NorvaEngine::Transform* parts = piece->get_transform();
                for (int32_t c = 0; c < parts->get_childCount(); ++c)
                {
                    NorvaEngine::GameObject* part = parts->GetChild(c)->get_gameObject();
                    if (trx::ToUtf8(part->get_name()).find("(Clone)") != std::string::npos && !Alive(NorvaEngine::GetComponentInChildren<FinishLine>(part)))
                        part->SetActive(false);
                }
            }
        }
        if ((m_Frames - m_WallRun) % 100 == 0)
            Say("Course driver: the wall run is on the course at frame " + std::to_string(m_Frames) + ", " + std::to_string(m_RunPieces) +
                " pieces passed");
        // Nose up the piece it is on, pushed ahead and into the wall.
        transform->set_eulerDegrees(holder->get_transform()->get_eulerDegrees());
        // Held in a corner where the course narrows (the wall steps in
        // across its way), it steers off the wall for a moment, as a player
        // would, and presses on.
        m_Stalled = craft->GetSpeed() < 1.0f ? m_Stalled + 1 : 0;
        if (m_Stalled > 20)
            m_Away = 80, m_Stalled = 0;
        const float side = m_Away > 0 ? -m_WallSide : m_WallSide;
        const float ahead = m_Away > 60 ? -500.0f : 700.0f;
        m_Away = std::max(m_Away - 1, 0);
        NorvaEngine::Rigidbody2D* body = NorvaEngine::GetComponent<NorvaEngine::Rigidbody2D>(craft);
        if (Alive(body))
            body->AddRelativeForce(NorvaEngine::Vector2{side * 400.0f, ahead});
    }

    void MoveCraftToFinish()
    {
        PlayerBody* craft = NorvaEngine::FindObjectOfType<PlayerBody>();
        FinishLine* line = NorvaEngine::FindObjectOfType<FinishLine>();
        if (!Alive(craft))
            return;
        // Until the builder has reached the last piece, the craft runs ahead.
        if (!Alive(line))
        {
            AdvanceCraft();
            return;
        }
        m_Finished = true;
        NorvaEngine::Transform* stripe = line->get_transform();
        // The line's collider sits on the track's centre, off the line's origin.
        const NorvaEngine::Vector3 centre = stripe->TransformPoint(NorvaEngine::Vector3{-1.244f, 0.0f, 0.0f});
        craft->get_transform()->set_position(centre);
        Say("Course driver: the craft is put on the finish line");
    }

    void Report(LevelBuilder& builder, int32_t alive)
    {
        CoursePiece* here = LevelBuilder::PlayerPiece();
        int32_t behind = 0, ahead = 0;
        for (CoursePiece* piece = here; Alive(piece) && Alive(piece->PreviousPiece()); piece = piece->PreviousPiece())
            ++behind;
        for (CoursePiece* piece = here; Alive(piece) && Alive(piece->NextPiece()); piece = piece->NextPiece())
            ++ahead;
        Say("Course report at frame " + std::to_string(m_Frames) + ": " + std::to_string(builder.piecesPlaced) + " placed, " +
            std::to_string(alive) + " alive, at most " + std::to_string(m_Most) + ", " + std::to_string(behind) + " behind the craft, " +
            std::to_string(ahead) + " ahead");
    }

    int32_t m_Frames = 0;
    int32_t m_Most = 0;
    int32_t m_Advance = 0;
    int32_t m_Report = 100;
    bool m_Timing = false;
    int32_t m_Stop = 0;
    int32_t m_CraftReport = 0;
    int32_t m_Finish = 0;
    bool m_Finished = false;
    int32_t m_Stun = 0;
    int32_t m_Hazard = 0;
    bool m_OnHazard = false;
    int32_t m_Coin = 0;
    bool m_OnCoin = false;
    int32_t m_CoinId = 0;
    int32_t m_CoinTaken = 0;
    int32_t m_MusicSwitch = -1;
    int32_t m_Items = 0;
    int32_t m_ItemsTaken = 0;
    int32_t m_StunEach = 0;
    int32_t m_FollowReport = 0;
    int32_t m_GoalReport = 0;
    int32_t m_PauseReport = 0;
    int32_t m_ClockReport = 0;
    int32_t m_SceneFrames = 0;
    int32_t m_Hit = 0;
    int32_t m_PlaceItem = 0;
    int32_t m_ScreenReport = 0;
    bool m_WallReport = false;
    int32_t m_PoolReport = 0;
    bool m_PoolReported = false;
    int32_t m_WallRun = 0;
    int32_t m_OffCourse = 0;
    float m_WallSide = 1.0f;
    bool m_LeftCourse = false;
    bool m_RunOver = false;
    int32_t m_Stalled = 0;
    int32_t m_Away = 0;
    int32_t m_RunPieces = 0;
    int32_t m_WallRunPieces = 0;
    CoursePiece* m_RunPiece = nullptr;
    bool m_Scraping = false;
    int32_t m_ScrapeStart = 0;
    int32_t m_BuilderId = 0;

    TRX_DECLARE_CLASS(CourseDriver, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake, Start, Update, LateUpdate)
};
} // namespace Game

TRX_DEFINE_CLASS(Game::CourseDriver)
