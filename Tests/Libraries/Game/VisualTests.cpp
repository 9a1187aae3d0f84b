// The small visual effects and listeners on the scripting host: the mesh
// edge finder, the overlay's stored opacity, highlights, text sizes and
// alphas, the vector art's tint shaker, the followers' steps, the key
// relay, the screenshot numbers and the stun's charge wait.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/menu/MenuScreens.h"
#include "Libraries/Game/menu/PanelVariants.h"
#include "Libraries/Game/fx/HitLook.h"
#include "Libraries/Game/fx/UiEffects.h"
#include "Libraries/Game/fx/VisualEffects.h"
#include "Libraries/Game/play/SmallBehaviours.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Text.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/Text.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"
#include "Platform/Trevix/Invoke.h"
#include "Tests/Libraries/Game/PlayTestSupport.h"

namespace
{
using Game::MeshEdge;
using Game::MeshEdgeGizmo;
using NorvaEngine::Color;
using NorvaEngine::Vector3;

// The edges as (from, to, first face, second face), in the finder's order.
std::vector<std::vector<int32_t>> Edges(trx::Array<MeshEdge*>* edges)
{
    std::vector<std::vector<int32_t>> out;
    for (int32_t i = 0; edges != nullptr && i < edges->Length(); ++i)
    {
        MeshEdge* e = (*edges)[i];
        out.push_back({(*e->vertexIndex)[0], (*e->vertexIndex)[1], (*e->faceIndex)[0], (*e->faceIndex)[1]});
    }
    return out;
}

trx::Array<int32_t>* Indices(std::vector<int32_t> values)
{
    trx::Array<int32_t>* array = trx::Array<int32_t>::New(int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[int32_t(i)] = values[i];
    return array;
}

class VisualTest : public PlayTest
{
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        delete m_Manager;
        LogCapture quiet;
        m_Manager = new ScopedManagedManager({"NorvaEngine.dll", "NorvaEngine.UI.dll", "VectorGraphics.dll", "Game.dll", "TestScripts.dll"});
    }
};

TEST_F(VisualTest, TheEdgeFinderPairsOppositeWindingsAndListsOtherUsesApart)
{
    const struct
    {
        const char* name;
        int32_t vertices;
        std::vector<int32_t> triangles;
        std::vector<std::vector<int32_t>> edges;
    } table[] = {
        // The shared edge 1-2 is found once with both faces.
        {"two triangles sharing an edge", 4, {0, 1, 2, 2, 1, 3}, {{0, 1, 0, 0}, {1, 2, 0, 1}, {1, 3, 1, 1}, {2, 0, 0, 0}, {3, 2, 1, 1}}},
        // The same winding twice is no pairing: the second use stands alone.
        {"the same winding twice", 3, {0, 1, 2, 0, 1, 2}, {{0, 1, 0, 0}, {1, 2, 0, 0}, {0, 1, 1, 1}, {1, 2, 1, 1}, {2, 0, 0, 0}, {2, 0, 1, 1}}},
        {"no triangles", 0, {}, {}},
    };
    for (const auto& row : table)
    {
        const Raised raised = RaisedBy([&] { EXPECT_EQ(Edges(MeshEdgeGizmo::BuildEdges(row.vertices, Indices(row.triangles))), row.edges) << row.name; });
        EXPECT_EQ(raised.className, "(nothing)") << row.name << ": " << raised.message;
    }
}

TEST_F(VisualTest, TheEdgeFinderRefusesIndicesOutsideTheMeshAndPartTriangles)
{
    for (const auto& row : std::vector<std::pair<int32_t, std::vector<int32_t>>>{{3, {0, 1, 5}}, {3, {0, -1, 2}}, {3, {0, 1}}})
    {
        const int32_t vertices = row.first;
        const std::vector<int32_t> triangles = row.second;
        LogCapture log;
        trx::Array<MeshEdge*>* edges = nullptr;
        const Raised raised = RaisedBy([&] { edges = MeshEdgeGizmo::BuildEdges(vertices, Indices(triangles)); });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
        EXPECT_EQ(edges, nullptr);
        EXPECT_TRUE(log.Contains("Mesh edges: ")) << triangles.size();
    }
}

TEST_F(VisualTest, TheOverlayCyclesThroughThreeStoredLevels)
{
    namespace L = GameLiterals;
    EXPECT_EQ((std::vector<int32_t>{Game::OverlayOpacity::AlphaOf(0), Game::OverlayOpacity::AlphaOf(1), Game::OverlayOpacity::AlphaOf(2),
                                    Game::OverlayOpacity::AlphaOf(7)}),
              (std::vector<int32_t>{10, 30, 90, 60}));
    EXPECT_EQ((std::vector<int32_t>{Game::OverlayOpacity::NextLevel(0), Game::OverlayOpacity::NextLevel(1), Game::OverlayOpacity::NextLevel(2),
                                    Game::OverlayOpacity::NextLevel(-3)}),
              (std::vector<int32_t>{1, 2, 0, 2}));
    NorvaEngine::GameObject* overlay = NewGameObject("Overlay");
    NorvaUI::UIImage* backdrop = Add<NorvaUI::UIImage>(overlay);
    NorvaEngine::GameObject* label = NewGameObject("Label");
    label->get_transform()->SetParent(overlay->get_transform());
    NorvaUI::Text* text = Add<NorvaUI::Text>(label);
    Game::OverlayOpacity* opacity = Add<Game::OverlayOpacity>(overlay);
    const Raised raised = RaisedBy([&] {
        // A fresh install has no stored text: the strongest level.
        EXPECT_EQ(Game::OverlayOpacity::ReadLevel(), 2);
        backdrop->set_color(Color{0.2f, 0.4f, 0.6f, 1.0f});
        opacity->Start();
        EXPECT_FLOAT_EQ(backdrop->get_color().a, 90.0f / 255.0f);
        EXPECT_FLOAT_EQ(backdrop->get_color().r, 0.2f);
        opacity->Cycle();
        EXPECT_EQ(opacity->level, 0);
        EXPECT_FLOAT_EQ(backdrop->get_color().a, 10.0f / 255.0f);
        EXPECT_FLOAT_EQ(text->get_color().a, 10.0f / 255.0f);
        EXPECT_EQ(Game::Prefs().GetString(L::kSavedTextKey, ""), L::kOverlayOpacityNames[0]);
        EXPECT_EQ(Game::OverlayOpacity::ReadLevel(), 0);
        opacity->Cycle();
        EXPECT_EQ(Game::OverlayOpacity::ReadLevel(), 1);
        Game::Prefs().SetString(L::kSavedTextKey, "Blinding");
        EXPECT_EQ(Game::OverlayOpacity::ReadLevel(), 2);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(VisualTest, AHighlightColoursItsTextAndWithoutAGraphicMarksItsObject)
{
    NorvaEngine::GameObject* owner = NewGameObject("Tab");
    NorvaUI::Text* text = Add<NorvaUI::Text>(owner);
    text->set_color(Color{0.1f, 0.2f, 0.3f, 1.0f});
    Game::HighlightFlash* flash = Add<Game::HighlightFlash>(owner);
    flash->highlightColor = Color{1.0f, 0.5f, 0.0f, 1.0f};
    const Raised raised = RaisedBy([&] {
        flash->Start();
        flash->Highlight();
        EXPECT_TRUE(flash->IsHighlighted());
        EXPECT_FLOAT_EQ(text->get_color().g, 0.5f);
        flash->SetHighlighted(false);
        EXPECT_FLOAT_EQ(text->get_color().b, 0.3f);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;

    NorvaEngine::GameObject* bare = NewGameObject("Bare");
    Game::HighlightFlash* lonely = Add<Game::HighlightFlash>(bare);
    EXPECT_EQ(RaisedBy([&] { lonely->Start(); }).className, "NorvaEngine.NorvaException");
    EXPECT_EQ(RaisedBy([&] { lonely->SetHighlighted(true); }).className, "NorvaEngine.NorvaException");
    EXPECT_EQ(trx::ToUtf8(bare->get_name()), std::string(GameLiterals::kHighlightMissingPrefix) + "Bare");
}

TEST_F(VisualTest, TextSizesFollowTheirKindAndAMissingTextRaises)
{
    const std::vector<std::pair<int32_t, int32_t>> table = {{0, 50}, {1, 80}, {2, 30}, {7, 10}, {-1, 10}};
    for (const auto& [kind, size] : table)
        EXPECT_EQ(Game::FontSizeByKind::SizeOf(kind), size) << kind;
    NorvaEngine::GameObject* parent = NewGameObject("Caption");
    NorvaEngine::GameObject* child = NewGameObject("CaptionText");
    child->get_transform()->SetParent(parent->get_transform());
    NorvaUI::Text* text = Add<NorvaUI::Text>(child);
    Game::FontSizeByKind* sizer = Add<Game::FontSizeByKind>(parent);
    sizer->kind = 1;
    const Raised raised = RaisedBy([&] { sizer->Start(); });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(text->get_fontSize(), 80);
    EXPECT_EQ(text->get_resizeTextMaxSize(), 80);
    Game::FontSizeByKind* alone = Add<Game::FontSizeByKind>(NewGameObject("Alone"));
    EXPECT_EQ(RaisedBy([&] { alone->Start(); }).className, "NorvaEngine.NorvaException");
}

TEST_F(VisualTest, TextMeshAlphasKeepTheColourAndSetOnlyTheAlpha)
{
    NorvaEngine::GameObject* owner = NewGameObject("Popup");
    NorvaEngine::TextMesh* mesh = Add<NorvaEngine::TextMesh>(owner);
    Game::TextMeshAlpha* driven = Add<Game::TextMeshAlpha>(owner);
    Game::TextMeshAlphaProperty* property = Add<Game::TextMeshAlphaProperty>(owner);
    const Raised raised = RaisedBy([&] {
        mesh->set_color(Color{1.0f, 0.0f, 0.0f, 1.0f});
        driven->Start();
        driven->alpha = 0.2f;
        driven->Update();
        EXPECT_NEAR(mesh->get_color().a, 0.2f, 1.0f / 255.0f);
        EXPECT_NEAR(mesh->get_color().r, 1.0f, 1.0f / 255.0f);
        property->SetAlpha(0.6f);
        EXPECT_FLOAT_EQ(property->alpha, 0.6f);
        EXPECT_NEAR(property->GetAlpha(), 0.6f, 1.0f / 255.0f);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    Game::TextMeshAlphaProperty* orphan = Add<Game::TextMeshAlphaProperty>(NewGameObject("NoMesh"));
    EXPECT_EQ(RaisedBy([&] { orphan->SetAlpha(0.5f); }).className, "System.NullReferenceException");
}

TEST_F(VisualTest, TheColourShakerEasesTheVectorTintAndKeepsAlphaUnlessAsked)
{
    NorvaEngine::GameObject* owner = NewGameObject("Art");
    VectorGraphics::SVGRenderer* renderer = Add<VectorGraphics::SVGRenderer>(owner);
    Game::ColorShaker* shaker = Add<Game::ColorShaker>(owner);
    shaker->graphic = renderer;
    shaker->useNoise = false;
    shaker->amplitudeR = 1.0f;
    shaker->amplitudeA = 0.5f;
    // A step of a whole second or more jumps straight to the target.
    shaker->speedA = 1e6f;
    const Raised raised = RaisedBy([&] {
        renderer->color = Color{0.0f, 0.5f, 0.5f, 0.8f};
        shaker->Start();
        EXPECT_FLOAT_EQ(shaker->targetColor.g, 0.5f);
        shaker->Drive(0.75f);
        if (NorvaEngine::Time::get_deltaTime() > 0.0f)
        {
            EXPECT_FLOAT_EQ(renderer->color.r, 0.75f);
            EXPECT_FLOAT_EQ(renderer->color.g, 0.0f);
            EXPECT_FLOAT_EQ(renderer->color.a, 0.8f);
            shaker->affectAlpha = true;
            shaker->Drive(1.0f);
            EXPECT_FLOAT_EQ(renderer->color.a, 0.5f);
        }
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    Game::ColorShaker* unset = Add<Game::ColorShaker>(NewGameObject("Unset"));
    EXPECT_EQ(RaisedBy([&] { unset->Drive(1.0f); }).className, "System.NullReferenceException");
}

TEST(Followers, AChaserStepsAtMostItsDistanceAndNeverPastTheTarget)
{
    const Vector3 from{0.0f, 0.0f, 0.0f};
    const Vector3 step = Game::PlayerChaser::MoveTowards(from, Vector3{10.0f, 0.0f, 0.0f}, 4.0f * 0.02f);
    EXPECT_FLOAT_EQ(step.x, 0.08f);
    const Vector3 diagonal = Game::PlayerChaser::MoveTowards(from, Vector3{3.0f, 4.0f, 0.0f}, 1.0f);
    EXPECT_FLOAT_EQ(diagonal.x, 0.6f);
    EXPECT_FLOAT_EQ(diagonal.y, 0.8f);
    const Vector3 arrived = Game::PlayerChaser::MoveTowards(Vector3{9.99f, 0.0f, 1.0f}, Vector3{10.0f, 0.0f, 1.0f}, 4.0f);
    EXPECT_FLOAT_EQ(arrived.x, 10.0f);
    const Vector3 still = Game::PlayerChaser::MoveTowards(from, from, 4.0f);
    EXPECT_FLOAT_EQ(still.x, 0.0f);
    EXPECT_FLOAT_EQ(Game::FloatMath::LerpUnclamped(1.0f, 3.0f, 1.5f), 4.0f);
}

TEST_F(VisualTest, FollowersFindTheCraftAndKeepTheirDepthAndASinkerDropsEachFrame)
{
    NorvaEngine::GameObject* craft = NewGameObject("Craft");
    Add<Game::PlayerBody>(craft);
    craft->get_transform()->set_position(Vector3{4.0f, 2.0f, -3.0f});
    NorvaEngine::GameObject* halo = NewGameObject("Halo");
    halo->get_transform()->set_position(Vector3{0.0f, 0.0f, 5.0f});
    Game::PlayerLerpFollower* follower = Add<Game::PlayerLerpFollower>(halo);
    Game::SinkingObject* sinker = Add<Game::SinkingObject>(NewGameObject("Sinker"));
    const Raised raised = RaisedBy([&] {
        follower->Start();
        EXPECT_EQ(follower->target, craft->get_transform());
        EXPECT_FLOAT_EQ(follower->fixedZ, 5.0f);
        follower->Update();
        EXPECT_FLOAT_EQ(halo->get_transform()->get_position().z, 5.0f);
        sinker->Update();
        sinker->Update();
        EXPECT_NEAR(sinker->get_transform()->get_position().y, -0.02f, 1e-6f);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    NorvaEngine::Object::DestroyImmediate(craft);
    Game::PlayerChaser* chaser = Add<Game::PlayerChaser>(NewGameObject("Chaser"));
    EXPECT_EQ(RaisedBy([&] { chaser->Start(); }).className, "System.NullReferenceException");
}

TEST_F(VisualTest, TheKeyRouterSendsTheSpecialKeyApartAndOtherKeysFirstCharacter)
{
    Game::KeyRouter* router = Add<Game::KeyRouter>(NewGameObject("Keys"));
    EXPECT_EQ(RaisedBy([&] { router->Press(trx::String::FromUtf8("Q")); }).className, "System.NullReferenceException");
    std::vector<int32_t> typed;
    int32_t erased = 0;
    std::vector<int32_t>* typedInto = &typed;
    int32_t* erasedInto = &erased;
    router->Init(trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<int32_t>>([typedInto](int32_t c) { typedInto->push_back(c); }),
                 trx::MakeClosureDelegate<NorvaEngine::ScriptAction>([erasedInto] { ++*erasedInto; }));
    const Raised raised = RaisedBy([&] {
        router->Press(trx::String::FromUtf8("Kite"));
        router->Press(trx::String::FromUtf8(GameLiterals::kKeyRouterSpecialKey));
        router->Press(trx::String::FromUtf8("\xc3\x84"));
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(typed, (std::vector<int32_t>{'K', 0xC4}));
    EXPECT_EQ(erased, 1);
    EXPECT_EQ(RaisedBy([&] { router->Press(trx::String::FromUtf8("")); }).className, "System.IndexOutOfRangeException");
    EXPECT_EQ(RaisedBy([&] { router->Press(nullptr); }).className, "System.NullReferenceException");
}

TEST_F(VisualTest, ANamedEventFiresEveryEntryOfItsNameAndSkipsEmptyOnes)
{
    Game::NamedEventTable* table = Add<Game::NamedEventTable>(NewGameObject("Events"));
    EXPECT_EQ(RaisedBy([&] { table->Fire(trx::String::FromUtf8("open")); }).className, "(nothing)");
    std::vector<std::string> fired;
    std::vector<std::string>* into = &fired;
    const auto entry = [into](const char* name, const char* tag) {
        Game::NamedEvent* named = Game::NamedEvent::New(trx::String::FromUtf8(name));
        trx::String* label = trx::String::FromUtf8(tag);
        named->onFire->AddListener(trx::MakeClosureDelegate<NorvaEngine::ScriptAction>([into, label] { into->push_back(trx::ToUtf8(label)); }));
        return named;
    };
    Game::NamedEvent* silent = Game::NamedEvent::New(trx::String::FromUtf8("open"));
    silent->onFire = nullptr;
    table->entries = trx::Array<Game::NamedEvent*>::New(5);
    (*table->entries)[0] = entry("open", "first");
    (*table->entries)[1] = nullptr;
    (*table->entries)[2] = entry("Open", "other case");
    (*table->entries)[3] = silent;
    (*table->entries)[4] = entry("open", "second");
    const Raised raised = RaisedBy([&] {
        table->Fire(trx::String::FromUtf8("open"));
        table->Fire(nullptr);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second"}));
}

TEST_F(VisualTest, ScreenshotNumbersStartAtFiveAndAreStored)
{
    const Raised raised = RaisedBy([&] {
        EXPECT_FALSE(Game::Prefs().HasKey(GameLiterals::kScreenshotNumberKey));
        EXPECT_EQ(Game::ScreenshotTaker::GetShotNumber(), 5);
        EXPECT_TRUE(Game::Prefs().HasKey(GameLiterals::kScreenshotNumberKey));
        Game::ScreenshotTaker::SetShotNumber(9);
        EXPECT_EQ(Game::ScreenshotTaker::GetShotNumber(), 9);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(VisualTest, ThePauseWaitsForTheLongestSlideBelowIt)
{
    NorvaEngine::GameObject* hud = NewGameObject("Hud");
    Game::PauseAfterAnimations* pause = Add<Game::PauseAfterAnimations>(hud);
    EXPECT_FLOAT_EQ(pause->LongestSlide(), 0.0f);
    const std::vector<std::pair<float, float>> slides = {{0.5f, 0.5f}, {1.0f, 0.25f}, {0.0f, 0.4f}};
    for (const auto& [delay, duration] : slides)
    {
        NorvaEngine::GameObject* panel = NewGameObject("Panel");
        panel->get_transform()->SetParent(hud->get_transform());
        Game::SlideInAfterDelay* slide = Add<Game::SlideInAfterDelay>(panel);
        slide->delay = delay;
        slide->duration = duration;
    }
    EXPECT_FLOAT_EQ(pause->LongestSlide(), 1.25f);
}

TEST_F(VisualTest, BackClosesAnOpenMenuPanelFirstAndAScreenshotTakerKeepsOnlyTheFirst)
{
    NorvaEngine::GameObject* panel = NewGameObject("Options");
    Add<Game::MenuPanel>(panel);
    Game::BackButton* back = Add<Game::BackButton>(NewGameObject("Back"));
    EXPECT_EQ(RaisedBy([&] { back->Back(); }).className, "(nothing)");
    RunDelayedCalls();
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(panel));

    Game::ScreenshotTaker* first = Add<Game::ScreenshotTaker>(NewGameObject("Shots"));
    first->Awake();
    NorvaEngine::GameObject* later = NewGameObject("MoreShots");
    Game::ScreenshotTaker* second = Add<Game::ScreenshotTaker>(later);
    second->Awake();
    RunDelayedCalls();
    EXPECT_TRUE(NorvaEngine::Object::op_Implicit(first));
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(later));
    NorvaEngine::Object::DestroyImmediate(first->get_gameObject());
}

TEST_F(VisualTest, TheRespawnStateNeedsACraft)
{
    auto* state = static_cast<Game::FollowTargetRespawnState*>(
        NorvaEngine::ScriptableObject::CreateInstanceFromType(trx::GetTypeObject(trx::ClassOf<Game::FollowTargetRespawnState>())));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(RaisedBy([&] { state->OnStateEnter(nullptr, {}, 0); }).className, "System.NullReferenceException");
    NorvaEngine::Object::DestroyImmediate(state);
}

TEST_F(VisualTest, TheIntroActorsNeedTheirAnimatorAndTheSequenceItsFirstActor)
{
    // An actor without an animator is a broken scene: a null reference,
    // after the second actor's line.
    NorvaEngine::GameObject* first = NewGameObject("First");
    NorvaEngine::GameObject* second = NewGameObject("Second");
    Game::IntroActorA* a = Add<Game::IntroActorA>(first);
    Game::IntroActorB* b = Add<Game::IntroActorB>(second);
    EXPECT_EQ(RaisedBy([&] { Game::IntroActorA::Trigger(a); }).className, "System.NullReferenceException");
    {
        LogCapture log;
        EXPECT_EQ(RaisedBy([&] { Game::IntroActorB::Trigger(b); }).className, "System.NullReferenceException");
        EXPECT_TRUE(log.Contains(GameLiterals::kIntroActorBLog));
    }
    // The sequence waits a second first, then wants the first actor.
    NorvaEngine::Object::DestroyImmediate(first);
    Game::IntroSequence* sequence = Add<Game::IntroSequence>(NewGameObject("Intro"));
    trx::Ref<trx::IEnumerator> steps = sequence->Play();
    EXPECT_TRUE(steps->MoveNext());
    EXPECT_EQ(RaisedBy([&] { steps->MoveNext(); }).className, "System.NullReferenceException");
    EXPECT_EQ(sequence->flasher, nullptr);
    NorvaEngine::Object::DestroyImmediate(second);
    NorvaEngine::Object::DestroyImmediate(sequence->get_gameObject());
}

TEST_F(VisualTest, TheSpeedStatesTakeTheCraftsBoostAndTheSpeedUpgrade)
{
    EXPECT_EQ(RaisedBy([] { Game::AnimatorSpeedState::EntrySpeed(); }).className, "System.NullReferenceException");
    Game::PlayerAnimator* bridge = Add<Game::PlayerAnimator>(NewGameObject("Craft"));
    bridge->speedFactor = 1.75f;
    EXPECT_FLOAT_EQ(Game::AnimatorSpeedState::EntrySpeed(), 1.75f);
    Game::UpgradeStore::SetLevel(3, 5.0f);
    EXPECT_FLOAT_EQ(Game::AnimatorSpeedFromOptions::EntrySpeed(), 2.0f);
    Game::UpgradeStore::SetLevel(3, 0.0f);
    EXPECT_FLOAT_EQ(Game::AnimatorSpeedFromOptions::EntrySpeed(), 1.0f);
    NorvaEngine::Object::DestroyImmediate(bridge->get_gameObject());
}

// The steps of one enumeration of the charge wait, as the stun reads them.
std::vector<bool> Steps(trx::IEnumerator* steps, int32_t most)
{
    std::vector<bool> out;
    while (int32_t(out.size()) < most && steps->MoveNext())
        out.push_back(*static_cast<bool*>(trx::UnboxValue(steps->get_Current())));
    return out;
}

TEST_F(VisualTest, EveryChargeWaitStartsAfreshAndEndsOnTheStepAfterAFullCharge)
{
    Game::PlayerBody* body = Add<Game::PlayerBody>(NewGameObject("Craft"));
    const Raised raised = RaisedBy([&] {
        body->charge = 100.0f;
        trx::Ref<trx::IEnumerator> first = body->ChargeWait();
        // Full from the start: the first step still says no.
        EXPECT_EQ(Steps(first.Get(), 5), (std::vector<bool>{false, true}));
        body->charge = 10.0f;
        trx::Ref<trx::IEnumerator> second = body->ChargeWait();
        EXPECT_EQ(Steps(second.Get(), 3), (std::vector<bool>{false, false, false}));
        body->charge = 100.0f;
        EXPECT_EQ(Steps(second.Get(), 3), (std::vector<bool>{true}));
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
} // namespace

// A hit look swells and tints its art and ends on the art's own look; a
// fading one leaves a copy beside the element that swells while it fades.
TEST_F(VisualTest, AHitLookRisesAndFallsBackAndAFadingOneLeavesACopyBehind)
{
    NorvaEngine::GameObject* piece = NewGameObject("Piece");
    NorvaEngine::GameObject* hazard = NewGameObject("Hazard");
    NorvaEngine::GameObject* coin = NewGameObject("Coin");
    hazard->get_transform()->SetParentKeeping(piece->get_transform(), false);
    coin->get_transform()->SetParentKeeping(piece->get_transform(), false);
    const Raised raised = RaisedBy([&] {
        auto* art = Add<VectorGraphics::SVGRenderer>(hazard);
        art->color = Color{0.8f, 0.6f, 0.4f, 1.0f};
        hazard->get_transform()->set_localScale(Vector3{0.5f, 0.5f, 1.0f});
        auto* pop = Add<Game::HitLook>(hazard);
        pop->tint = Color{1.0f, 0.5f, 0.5f, 0.5f};
        pop->Play();
        pop->Show(0.5f);
        EXPECT_FLOAT_EQ(hazard->get_transform()->get_localScale().x, 0.675f);
        EXPECT_FLOAT_EQ(hazard->get_transform()->get_localScale().z, 1.35f);
        EXPECT_FLOAT_EQ(art->color.r, 0.8f);
        EXPECT_FLOAT_EQ(art->color.g, 0.3f);
        EXPECT_FLOAT_EQ(art->color.b, 0.2f);
        EXPECT_FLOAT_EQ(art->color.a, 0.5f);
        // Played again at its height: it starts from the art's own look,
        // never from the swollen one.
        pop->Play();
        for (float end : {1.0f, 7.0f, std::nanf("")})
        {
            pop->Show(end);
            EXPECT_FLOAT_EQ(hazard->get_transform()->get_localScale().x, 0.5f) << end;
            EXPECT_FLOAT_EQ(art->color.g, 0.6f) << end;
            EXPECT_FLOAT_EQ(art->color.a, 1.0f) << end;
        }

        auto* coinArt = Add<VectorGraphics::SVGRenderer>(coin);
        coinArt->sortingOrder = 3;
        coinArt->color = Color{1.0f, 0.7f, 0.1f, 0.8f};
        coin->get_transform()->set_localPosition(Vector3{2.0f, 5.0f, 0.0f});
        auto* fade = Add<Game::HitLook>(coin);
        fade->fadeAway = true;
        Game::HitLook* copy = fade->LeaveCopy();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->get_transform()->get_parent(), piece->get_transform());
        EXPECT_FLOAT_EQ(copy->get_transform()->get_localPosition().y, 5.0f);
        auto* copyArt = NorvaEngine::GetComponent<VectorGraphics::SVGRenderer>(copy);
        ASSERT_NE(copyArt, nullptr);
        EXPECT_EQ(copyArt->sortingOrder, 3);
        copy->Show(0.5f);
        EXPECT_FLOAT_EQ(copyArt->color.a, 0.4f);
        EXPECT_FLOAT_EQ(copyArt->color.r, 1.0f);
        EXPECT_FLOAT_EQ(copy->get_transform()->get_localScale().x, 1.175f);
        // The element itself keeps its look while it goes.
        EXPECT_FLOAT_EQ(coinArt->color.a, 0.8f);
        EXPECT_FLOAT_EQ(coin->get_transform()->get_localScale().x, 1.0f);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

// Only the craft's touch in a running round plays the look; a look with no
// art to show says so.
TEST_F(VisualTest, AHitLookPlaysOnTheCraftsTouchInARunningRoundAndNeedsArt)
{
    NorvaEngine::GameObject* target = NewGameObject("Target");
    NorvaEngine::GameObject* zone = NewGameObject("TargetZone1");
    NorvaEngine::GameObject* craft = NewGameObject("Craft");
    NorvaEngine::GameObject* rock = NewGameObject("Rock");
    auto* craftCollider = NorvaEngine::AddComponent<NorvaEngine::CircleCollider2D>(craft);
    auto* rockCollider = NorvaEngine::AddComponent<NorvaEngine::CircleCollider2D>(rock);
    const bool wasRunning = Game::GameClock::IsClockRunning();
    const Raised raised = RaisedBy([&] {
        Add<Game::PlayerBody>(craft);
        auto* art = Add<VectorGraphics::SVGRenderer>(target);
        art->color = Color{0.5f, 0.5f, 0.5f, 1.0f};
        auto* look = Add<Game::HitLook>(zone);
        look->look = target->get_transform();
        look->tint = Color{0.0f, 0.0f, 0.0f, 1.0f};
        Game::GameClock::SetClockRunning(false);
        look->OnTriggerEnter2D(craftCollider);
        EXPECT_FALSE(look->IsPlaying());
        Game::GameClock::SetClockRunning(true);
        look->OnTriggerEnter2D(rockCollider);
        EXPECT_FALSE(look->IsPlaying());
        look->OnTriggerEnter2D(craftCollider);
        EXPECT_TRUE(look->IsPlaying());
        // The zone's look plays on the target's art.
        look->Show(0.5f);
        EXPECT_FLOAT_EQ(art->color.r, 0.0f);
        EXPECT_FLOAT_EQ(target->get_transform()->get_localScale().x, 1.35f);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    auto* bare = Add<Game::HitLook>(NewGameObject("Bare"));
    const Raised missing = RaisedBy([&] { bare->Play(); });
    EXPECT_NE(missing.message.find("The hit look of Bare has no vector art to show"), std::string::npos) << missing.message;
    EXPECT_EQ(RaisedBy([&] { bare->OnTriggerEnter2D(nullptr); }).className, "System.NullReferenceException");
    Game::GameClock::SetClockRunning(wasRunning);
}

// With no animators every parameter write raises the null-reference error,
// so a call that raises nothing wrote no parameter.
TEST_F(VisualTest, TheCraftAnimatorWritesThrustsOnlyWhenTheyChangeAndOnOnlyWhileTheCraftMayAnimate)
{
    NorvaEngine::GameObject* craft = NewGameObject("Craft");
    Game::PlayerAnimator* bridge = Add<Game::PlayerAnimator>(craft);
    bridge->player = Add<Game::PlayerBody>(craft);
    const std::string none = "(nothing)";
    const std::string nullReference = "System.NullReferenceException";
    EXPECT_EQ(RaisedBy([&] { bridge->set_thrustA(false); }).className, none);
    EXPECT_EQ(RaisedBy([&] { bridge->set_thrustB(false); }).className, none);
    EXPECT_EQ(RaisedBy([&] { bridge->set_thrustA(true); }).className, nullReference);
    EXPECT_FALSE(bridge->thrustA);
    // Stunned: switching on is refused before any write; switching off is a
    // write once the thrust is on.
    bridge->player->state = 1;
    EXPECT_EQ(RaisedBy([&] { bridge->SetThrustA(true); }).className, none);
    EXPECT_EQ(RaisedBy([&] { bridge->ThrustsOn(); }).className, none);
    bridge->thrustA = true;
    EXPECT_EQ(RaisedBy([&] { bridge->set_thrustA(false); }).className, nullReference);
    bridge->player = nullptr;
    EXPECT_EQ(RaisedBy([&] { bridge->CanAnimate(); }).className, nullReference);
    NorvaEngine::Object::DestroyImmediate(craft);
}

TEST_F(VisualTest, TheCraftAnimatorFindsItsVisualsAnimatorOnlyOnceTheVisualExists)
{
    NorvaEngine::GameObject* craft = NewGameObject("Craft");
    Game::PlayerAnimator* bridge = Add<Game::PlayerAnimator>(craft);
    trx::Ref<trx::IEnumerator> search = bridge->FindVisualAnimator();
    EXPECT_TRUE(search->MoveNext());
    EXPECT_TRUE(search->MoveNext());
    EXPECT_EQ(bridge->visualAnimator, nullptr);
    NorvaEngine::GameObject* visual = NewGameObject("CraftVisual");
    visual->get_transform()->set_parent(craft->get_transform());
    Add<Game::CraftVisual>(visual);
    EXPECT_FALSE(search->MoveNext());
    EXPECT_EQ(bridge->visualAnimator, nullptr);
    // The own animator takes the stun, then the missing visual one fails it;
    // the thrusts are off either way.
    bridge->ownAnimator = Add<NorvaEngine::Animator>(craft);
    ASSERT_NE(bridge->ownAnimator, nullptr);
    bridge->thrustA = true;
    bridge->thrustB = true;
    EXPECT_EQ(RaisedBy([&] { bridge->ShowTimeUp(); }).className, "System.NullReferenceException");
    EXPECT_FALSE(bridge->thrustA);
    EXPECT_FALSE(bridge->thrustB);
    bridge->visualAnimator = Add<NorvaEngine::Animator>(visual);
    EXPECT_EQ(RaisedBy([&] { bridge->ShowTimeUp(); }).className, "(nothing)");
    NorvaEngine::Object::DestroyImmediate(craft);
}
