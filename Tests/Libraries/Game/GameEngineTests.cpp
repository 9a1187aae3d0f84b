// The game image on the scripting host as the player starts it: the model's
// errors as the managed exceptions a script sees, the model over the
// engine's own preference store, and the generic helpers over engine
// objects and delegates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/util/EngineHelpers.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace GameEngineTests
{
// In the test image, which the test scripting manager loads.
TRX_MANAGED_IMAGE("TestScripts.dll", "GameEngineTests");

// The methods are empty because they serve only as delegate targets: two of them, so that
// delegates on one object can differ by method alone.
class Listener : public NorvaEngine::ManagedBehaviour
{
public:
    void Ping() {}
    void Pong() {}

    // Declares the class and its methods to the managed runtime. It goes together with the
    // TRX_DEFINE_CLASS line at the end of the file.
    TRX_DECLARE_CLASS(Listener, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Ping, Pong)
};

// A component type that no object has until EnsureComponent adds it, so counting its instances
// shows how often that happened.
class Marker : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(Marker, NorvaEngine::ManagedBehaviour)
};

namespace
{
using Game::GameErrorKind;

class GameEngineTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The game's own behaviours are components too.
        delete m_Manager;
        // Replaces the inherited fixture's manager, which is deleted first so that the two never
        // exist side by side. This one also loads the game's image and the test image, which hold
        // the behaviours that the cases add.
        m_Manager = new ScopedManagedManager({"NorvaEngine.dll", "Game.dll", "TestScripts.dll"});
        // The install call hands back the services that were in place. They are kept for TearDown,
        // and the engine's own are then installed over an empty set.
        m_Previous = Game::InstallGameServices(Game::GameServices{});
        Game::InstallEngineServices();
        // Has to be read before the next assignment overwrites it; the first case checks this
        // value.
        m_DetailsShown = Game::Log().showDetails;
        // The cases read the game's detail lines, which -verbose shows.
        Game::Log().showDetails = true;
        // Comes last, so the session starts afresh with the engine's services already in place.
        Game::GameSession::ResetForTests();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the session is reset while the engine's services are still
        // installed, then the former services return, and the base fixture goes last.
        Game::GameSession::ResetForTests();
        Game::InstallGameServices(m_Previous);
        EngineApiTest::TearDown();
    }

    template<class T>
    T* AddScript(NorvaEngine::GameObject* gameObject)
    {
        // The type object is looked up from T itself, so the component that comes back is a T and
        // the unchecked cast holds.
        return static_cast<T*>(gameObject->AddComponent(trx::GetTypeObject(trx::ClassOf<T>())));
    }

    // A course piece as the piece prefab holds it: the piece on the root,
    // its forward link 4 units ahead, its back link 4 units behind.
    // A piece with its two links and, unless asked otherwise, its side
    // walls 4.8 units either side and its two joint walls (off, as the
    // piece's prefab has them).
    Game::CoursePiece* NewPiece(const char* name, bool jointWalls = true)
    {
        NorvaEngine::GameObject* root = NewGameObject(name);
        Game::CoursePiece* piece = AddScript<Game::CoursePiece>(root);
        // With jointWalls false both rounds are skipped, which leaves out the side walls as well
        // as the joint walls.
        for (const char* wallName : {GameLiterals::kJointWallRight, GameLiterals::kJointWallLeft})
        {
            if (!jointWalls)
                continue;
            NorvaEngine::GameObject* wall = NewGameObject(wallName);
            wall->get_transform()->SetParent(root->get_transform());
            // The colliders start disabled, so any that a case finds enabled was opened by joining
            // the piece.
            NorvaEngine::AddComponent<NorvaEngine::PolygonCollider2D>(wall)->set_enabled(false);
            // This compares the addresses of the names, not their text. It works because the loop
            // takes its values from these same constants.
            NorvaEngine::GameObject* side = NewGameObject(wallName == GameLiterals::kJointWallRight ? GameLiterals::kWallRightName : GameLiterals::kWallLeftName);
            side->get_transform()->SetParent(root->get_transform());
            // Local to the piece, so a scaled piece has its walls further out: at a scale of 1.2
            // they stand 5.76 from the middle.
            side->get_transform()->set_localPosition(NorvaEngine::Vector3{wallName == GameLiterals::kJointWallRight ? 4.8f : -4.8f, 0, 0});
        }
        for (float y : {4.0f, -4.0f})
        {
            NorvaEngine::GameObject* link = NewGameObject(y > 0 ? "Forward" : "Back");
            link->get_transform()->SetParent(root->get_transform());
            link->get_transform()->set_localPosition(NorvaEngine::Vector3{0, y, 0});
            // The sign alone tells the two ends apart: the end at +4 gets the link that the next
            // piece joins to, the one at -4 the link that joins to the previous piece.
            if (y > 0)
                AddScript<Game::PieceLink>(link);
            else
                AddScript<Game::PieceBackLink>(link);
        }
        return piece;
    }

    ScopedDataFolder m_Data;
    // Whether the engine's log showed detail lines as installed.
    bool m_DetailsShown = true;

private:
    // What SetUp replaced, held until TearDown puts it back.
    Game::GameServices m_Previous;
};

TEST_F(GameEngineTest, TheEnginesLogKeepsDetailLinesForTheVerboseSwitch)
{
    // Checks the value kept by SetUp, because the switch itself has been turned on for the cases
    // since then.
    EXPECT_FALSE(m_DetailsShown) << "the tests run without -verbose";
    LogCapture log;
    // The switch is read for each line and not once at the start, so turning it off and on again
    // takes effect at once. Plain lines ignore it.
    Game::Log().showDetails = false;
    Game::Log().Detail("A detail line");
    Game::Log().Log("A plain line");
    EXPECT_FALSE(log.Contains("A detail line"));
    EXPECT_TRUE(log.Contains("A plain line"));
    Game::Log().showDetails = true;
    Game::Log().Detail("Another detail line");
    EXPECT_TRUE(log.Contains("Another detail line"));
}

TEST_F(GameEngineTest, TheModelsErrorsReachScriptsAsTheirManagedKind)
{
    // Two kinds, General and EndOfStream, arrive as the same engine exception, so a script can
    // tell them apart only by the message.
    struct Case
    {
        GameErrorKind kind;
        const char* className;
    } cases[] = {
        {GameErrorKind::General, "NorvaEngine.NorvaException"},
        {GameErrorKind::NotImplemented, "System.NotImplementedException"},
        {GameErrorKind::NullReference, "System.NullReferenceException"},
        {GameErrorKind::IndexOutOfRange, "System.IndexOutOfRangeException"},
        {GameErrorKind::Format, "System.FormatException"},
        {GameErrorKind::EndOfStream, "NorvaEngine.NorvaException"},
        {GameErrorKind::Argument, "System.ArgumentException"},
        {GameErrorKind::InvalidOperation, "System.InvalidOperationException"},
        {GameErrorKind::NotSupported, "System.NotSupportedException"},
        {GameErrorKind::Overflow, "System.OverflowException"},
    };
    for (const Case& c : cases)
    {
        // Raise runs inside RunModel, which turns the model's error into the managed exception.
        // RaisedBy stands outside and reports the class and message that come through.
        const Raised raised = RaisedBy([&] { Game::RunModel([&] { Game::Raise(c.kind, "the model's words"); }); });
        EXPECT_EQ(raised.className, c.className) << int(c.kind);
        EXPECT_EQ(raised.message, "the model's words") << int(c.kind);
    }
    // Without an error RunModel hands back the result of what it ran and raises nothing.
    EXPECT_EQ(RaisedBy([] { EXPECT_EQ(Game::RunModel([] { return 7; }), 7); }).className, "(nothing)");
}

TEST_F(GameEngineTest, TheModelKeepsItsValuesInTheEnginesPreferenceStore)
{
    using namespace Game;
    // Must exist before the model runs, since the warning counted at the end is logged along the
    // way.
    LogCapture log;
    const Raised raised = RaisedBy([] {
        // Nothing has been saved yet, so this reads the default world 3. The key is looked for
        // only after this read.
        EXPECT_EQ(SceneLoader::GetSavedWorld(), 3);
        EXPECT_TRUE(Prefs().HasKey(GameLiterals::kSavedWorldKey));
        SceneLoader::SaveWorld(7);
        EXPECT_EQ(SceneLoader::GetSavedWorld(), 7);
        UpgradeStore::SetLevel(2, 4.5f);
        EXPECT_EQ(UpgradeStore::GetLevel(2), 4.5f);
        // The letter outside ASCII shows that the text survives the way into the store and back in
        // its encoding.
        PlayerName::Set("Zoë");
        EXPECT_EQ(PlayerName::Get(), "Zoë");
        // The engine's store answers the default for a value of another
        // type; the model reads it as its own default.
        Prefs().SetFloat(GameLiterals::kSoundKey, 1.0f);
        // A float is stored where the option expects something else, and the option reads as on,
        // its default. It is read only once here, which matters for the count of warnings below.
        EXPECT_TRUE(OptionFlags::Get(GameOption::Sound));
        // Text under a numeric key likewise falls back, here to 0 experience.
        Prefs().SetString(GameLiterals::kExperienceKey, "lots");
        EXPECT_EQ(ExperienceStore::GetExperience(), 0);
        auto level = WorldCatalog::ByNumber(8)->GetLevel(3);
        level->SetBoard2Time(41.25f);
        level->SetBoard2Name(std::string("ABC"));
        EXPECT_EQ(*level->GetBoard2Time(), 41.25f);
        // Setting no value clears the entry, so that reading it gives an empty optional and not
        // the former 41.25 or a zero.
        level->SetBoard2Time(std::nullopt);
        level->SetBoard2Name(std::nullopt);
        EXPECT_FALSE(level->GetBoard2Time().has_value());
        EXPECT_FALSE(level->GetBoard2Name().has_value());
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // Exactly one line for the one read of the sound option.
    EXPECT_EQ(log.Count("The stored option opt.sound is neither 0 nor 1; reading it as its default"), 1u);
}

TEST_F(GameEngineTest, EnsureComponentAddsOnlyAMissingOne)
{
    NorvaEngine::GameObject* holder = NewGameObject("Holder");
    Listener* owner = AddScript<Listener>(holder);
    trx::SystemType* markerType = trx::GetTypeObject(trx::ClassOf<Marker>());
    const Raised raised = RaisedBy([&] {
        Game::EnsureComponent<Marker>(owner);
        // The second call finds the component that the first one added, and a null owner is passed
        // over without an exception. Together the three calls leave one Marker.
        Game::EnsureComponent<Marker>(owner);
        Game::EnsureComponent<Marker>(nullptr);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(holder->GetComponents(markerType)->Length(), 1);
}

TEST_F(GameEngineTest, DestroyAllSkipsNullsAndDestroysAtTheEndOfTheFrame)
{
    NorvaEngine::GameObject* a = NewGameObject("A");
    NorvaEngine::GameObject* b = NewGameObject("B");
    // Slot 1 is left unset and is the null that DestroyAll has to step over to reach the object in
    // slot 2.
    auto* items = trx::Array<NorvaEngine::GameObject*>::New(3);
    (*items)[0] = a;
    (*items)[2] = b;
    const Raised raised = RaisedBy([&] {
        Game::DestroyAll(items);
        // The type is written out because a bare nullptr gives the template nothing to deduce it
        // from. A null array is accepted like an empty one.
        Game::DestroyAll<NorvaEngine::GameObject>(nullptr);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // Still alive here: the destruction is only queued and takes effect when the delayed calls
    // run.
    EXPECT_TRUE(NorvaEngine::Object::op_Implicit(a));
    RunDelayedCalls();
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(a));
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(b));
}

TEST_F(GameEngineTest, RectStretchFillsTheAnchors)
{
    ::GameObject* native = CreateGameObject("Panel", "RectTransform", nullptr, nullptr);
    // The id is kept so that the clean-up can look the object up again and destroy it only if it
    // still exists.
    const int32_t id = native->GetInstanceID();
    auto* rect = static_cast<NorvaEngine::RectTransform*>(GetManagedWrapper(native->GetTransform()));
    const Raised raised = RaisedBy([&] {
        // All four offsets start away from zero, so each one has to be written for the panel to
        // fill its anchors.
        rect->set_offsetMin(NorvaEngine::Vector2{-4, 3});
        rect->set_offsetMax(NorvaEngine::Vector2{7, -2});
        Game::RectStretch::Fill(rect);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(rect->get_offsetMin().x, 0.0f);
    EXPECT_EQ(rect->get_offsetMin().y, 0.0f);
    EXPECT_EQ(rect->get_offsetMax().x, 0.0f);
    EXPECT_EQ(rect->get_offsetMax().y, 0.0f);
    EXPECT_EQ(RaisedBy([] { Game::RectStretch::Fill(nullptr); }).className, "System.NullReferenceException");
    if (Object* object = FindObjectByInstanceID(id))
        DestroyObjectChecked(object);
}

TEST_F(GameEngineTest, DelegateContainsLooksThroughTheInvocationList)
{
    Listener* first = AddScript<Listener>(NewGameObject("First"));
    Listener* second = AddScript<Listener>(NewGameObject("Second"));
    using NorvaEngine::ScriptAction;
    ScriptAction* ping = trx::CreateDelegateFor<ScriptAction>(first, &Listener::Ping);
    ScriptAction* pong = trx::CreateDelegateFor<ScriptAction>(first, &Listener::Pong);
    ScriptAction* otherPing = trx::CreateDelegateFor<ScriptAction>(second, &Listener::Ping);
    trx::Delegate* list = trx::DelegateCombine(ping, pong);
    // The delegate looked for is a fresh one, so the match goes by target and method and not by
    // identity.
    EXPECT_TRUE(Game::DelegateContains(list, trx::CreateDelegateFor<ScriptAction>(first, &Listener::Pong)));
    EXPECT_TRUE(Game::DelegateContains(ping, ping));
    // The same method on another object is no match.
    EXPECT_FALSE(Game::DelegateContains(list, otherPing));
    EXPECT_FALSE(Game::DelegateContains(list, list)); // a combined target is no single member
    // A null on either side answers false and does not raise.
    EXPECT_FALSE(Game::DelegateContains(nullptr, ping));
    EXPECT_FALSE(Game::DelegateContains(list, nullptr));
}
TEST_F(GameEngineTest, PiecesJoinAtTheirLinksTurnedByTheirKind)
{
    Game::CoursePiece* first = NewPiece("First");
    std::vector<Game::CoursePiece*> chain{first};
    const Raised raised = RaisedBy([&] {
        // Kind 1 turns +15 degrees from the previous piece, 2 and any other kind -15.
        for (int32_t kind : {1, 1, 2, 3, -1, 0})
        {
            Game::CoursePiece* next = NewPiece("Next");
            // Each new piece joins the one last added, so its turn is measured from a neighbour
            // that may itself be turned.
            Game::PieceBackLink::Of(next)->ConnectAfter(chain.back(), kind);
            chain.push_back(next);
        }
    });
    // The checks below read links and walls of the whole chain, which makes no sense after a join
    // that failed.
    ASSERT_EQ(raised.className, "(nothing)") << raised.message;
    // The turns add up along the chain: 15, 30, then back to 15 and 0. Kind -1 turns a further 15
    // degrees down to -15, read as 345, and kind 0 keeps the 345.
    const float expected[] = {0, 15, 30, 15, 0, 345, 345};
    // The joint wall on the turn's outer side is on: the right for kind 1,
    // the left for the others that turn; a straight join opens neither.
    const bool rightOn[] = {false, true, true, false, false, false, false};
    const bool leftOn[] = {false, false, false, true, true, true, false};
    for (size_t i = 0; i < chain.size(); ++i)
    {
        for (auto [wallName, on] : {std::pair{GameLiterals::kJointWallRight, rightOn[i]}, std::pair{GameLiterals::kJointWallLeft, leftOn[i]}})
        {
            NorvaEngine::Transform* wall = nullptr;
            // Joint walls are found by name among the piece's direct children, here by comparing
            // the text.
            for (int32_t c = 0; c < chain[i]->get_transform()->get_childCount(); ++c)
                if (trx::ToUtf8(chain[i]->get_transform()->GetChild(c)->get_gameObject()->get_name()) == wallName)
                    wall = chain[i]->get_transform()->GetChild(c);
            ASSERT_NE(wall, nullptr) << i;
            EXPECT_EQ(NorvaEngine::GetComponent<NorvaEngine::Collider2D>(wall)->get_enabled(), on) << i << " " << wallName;
        }
        const float z = chain[i]->get_transform()->get_eulerDegrees().z;
        // Both angles are folded into one turn, so -15 and 345 compare as equal.
        EXPECT_NEAR(std::fmod(z + 360.0f, 360.0f), std::fmod(expected[i] + 360.0f, 360.0f), 1e-3f) << i;
        if (i == 0)
            continue;
        // A join is recorded on both sides, which lets the finders below walk the chain either
        // way.
        EXPECT_EQ(chain[i]->PreviousPiece(), chain[i - 1]);
        EXPECT_EQ(chain[i - 1]->NextPiece(), chain[i]);
        // The new back link sits a ten-thousandth from the old forward link.
        const NorvaEngine::Vector3 back = Game::PieceBackLink::Of(chain[i])->get_transform()->get_position();
        const NorvaEngine::Vector3 forward = Game::PieceLink::ForwardOf(chain[i - 1])->get_transform()->get_position();
        EXPECT_NEAR(NorvaEngine::Vector3::Distance(back, forward), 0.0001f, 2e-5f) << i;
    }
    EXPECT_EQ(Game::CoursePieceFinder::PieceAhead(first, 0), first);
    EXPECT_EQ(Game::CoursePieceFinder::PieceAhead(first, 3), chain[3]);
    // Seven pieces have six joints, so a seventh step runs off the end and gives null; zero steps
    // give the piece itself.
    EXPECT_EQ(Game::CoursePieceFinder::PieceAhead(first, 7), nullptr);
    EXPECT_EQ(Game::CoursePieceFinder::PieceBehind(chain[6], 6), first);
    EXPECT_TRUE(Game::LevelBuilder::HasPiecesAhead(first, 6));
    EXPECT_FALSE(Game::LevelBuilder::HasPiecesAhead(first, 8));
    // Joining after a missing piece is refused.
    Game::CoursePiece* stray = NewPiece("Stray");
    EXPECT_EQ(RaisedBy([&] { Game::PieceBackLink::Of(stray)->ConnectAfter(nullptr, 0); }).className, "NorvaEngine.NorvaException");
    // A piece without its joint walls joins straight, never in a turn.
    Game::CoursePiece* bare = NewPiece("Bare", false);
    EXPECT_EQ(RaisedBy([&] { Game::PieceBackLink::Of(bare)->ConnectAfter(chain.back(), 0); }).className, "(nothing)");
    Game::CoursePiece* turning = NewPiece("Turning", false);
    // A turn of kind 2 opens the left joint wall, which this piece lacks, so the message names
    // that one.
    const Raised unwalled = RaisedBy([&] { Game::PieceBackLink::Of(turning)->ConnectAfter(bare, 2); });
    EXPECT_NE(unwalled.message.find("The course piece has no joint wall JointWallLeft"), std::string::npos) << unwalled.message;
}

TEST_F(GameEngineTest, AChangeOfWidthClosesBothSidesOfTheJoint)
{
    // A wide piece's walls end outside a narrower one's: a craft along
    // either would fly on past the joint unless both sides are closed; a
    // join of equal widths has no gap.
    const auto jointWallsOn = [](Game::CoursePiece* piece) {
        std::string on;
        for (int32_t c = 0; c < piece->get_transform()->get_childCount(); ++c)
        {
            NorvaEngine::Transform* child = piece->get_transform()->GetChild(c);
            if (auto* wall = NorvaEngine::GetComponent<NorvaEngine::Collider2D>(child); wall != nullptr && wall->get_enabled())
                on += (on.empty() ? "" : " ") + trx::ToUtf8(child->get_gameObject()->get_name());
        }
        return on;
    };
    Game::CoursePiece* wide = NewPiece("Wide");
    // The wide piece's walls now stand at 4.8 * 1.2 = 5.76 against the narrow one's 4.8.
    wide->get_transform()->set_localScale(NorvaEngine::Vector3{1.2f, 1.2f, 1.0f});
    Game::CoursePiece* narrow = NewPiece("Narrow");
    Game::CoursePiece* same = NewPiece("Same");
    const Raised raised = RaisedBy([&] {
        // Kind 0 does not turn, so any wall that opens does so for the change of width alone.
        Game::PieceBackLink::Of(narrow)->ConnectAfter(wide, 0);
        Game::PieceBackLink::Of(same)->ConnectAfter(narrow, 0);
    });
    ASSERT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(jointWallsOn(narrow), "JointWallRight JointWallLeft");
    EXPECT_EQ(jointWallsOn(same), "");
}

TEST_F(GameEngineTest, TrimmingKeepsThePiecesNearestBehind)
{
    // Ten pieces in a straight line, indexes 0 to 9, so that there is something on both sides of
    // the piece trimmed from.
    std::vector<Game::CoursePiece*> chain{NewPiece("Piece")};
    for (int i = 0; i < 9; ++i)
    {
        Game::CoursePiece* next = NewPiece("Piece");
        Game::PieceBackLink::Of(next)->ConnectAfter(chain.back(), 0);
        chain.push_back(next);
    }
    // The limit of 5 includes the piece itself: 4 to 8 stay and 0 to 3 go. Piece 9 lies ahead and
    // is not touched.
    const Raised raised = RaisedBy([&] { Game::LevelBuilder::TrimBehind(chain[8], 5); });
    ASSERT_EQ(raised.className, "(nothing)") << raised.message;
    RunDelayedCalls();
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_EQ(NorvaEngine::Object::op_Implicit(chain[i]), i >= 4) << i;
    // The ten steps run evenly from the lower to the upper bound, both ends included: step 0 gives
    // -4, step 10 gives 2, and step 5 between -1 and 1 gives 0.
    EXPECT_FLOAT_EQ(Game::LevelBuilder::GridToLocal(10, -4, 2, 0), -4.0f);
    EXPECT_FLOAT_EQ(Game::LevelBuilder::GridToLocal(10, -4, 2, 10), 2.0f);
    EXPECT_FLOAT_EQ(Game::LevelBuilder::GridToLocal(10, -1, 1, 5), 0.0f);
}
} // namespace
} // namespace GameEngineTests

// Each class declared with TRX_DECLARE_CLASS above has its definition here, at global scope and
// under its full name. A further test behaviour needs a line of its own.
TRX_DEFINE_CLASS(GameEngineTests::Listener)
TRX_DEFINE_CLASS(GameEngineTests::Marker)
