// The pointer's script messages: which of down, drag, up, up-as-button,
// enter, over and exit a hit receives, frame by frame, as the button and the
// hit change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/SendMouseEvents.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/effects/GUILayer.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/input/GUIEventManager.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/input/KeyNames.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

namespace MouseScripts
{
std::vector<std::string>& Received()
{
    static std::vector<std::string> s_Received;
    return s_Received;
}

class MouseRecorder : public NorvaEngine::ManagedBehaviour
{
public:
    void Note(const char* message) { Received().push_back(trx::ToUtf8(get_gameObject()->get_name()) + " " + message); }
    void OnMouseEnter() { Note("Enter"); }
    void OnMouseOver() { Note("Over"); }
    void OnMouseExit() { Note("Exit"); }
    void OnMouseDown() { Note("Down"); }
    void OnMouseDrag() { Note("Drag"); }
    void OnMouseUp() { Note("Up"); }
    void OnMouseUpAsButton() { Note("UpAsButton"); }
};

void Register()
{
    trx::RegisterClass<MouseRecorder>(TestScripts::kTestScriptsImage, "Mouse", "MouseRecorder")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("OnMouseEnter", &MouseRecorder::OnMouseEnter)
        .Method("OnMouseOver", &MouseRecorder::OnMouseOver)
        .Method("OnMouseExit", &MouseRecorder::OnMouseExit)
        .Method("OnMouseDown", &MouseRecorder::OnMouseDown)
        .Method("OnMouseDrag", &MouseRecorder::OnMouseDrag)
        .Method("OnMouseUp", &MouseRecorder::OnMouseUp)
        .Method("OnMouseUpAsButton", &MouseRecorder::OnMouseUpAsButton);
}
const bool kRegistered = trx::AddImageRegistration(&Register);
} // namespace MouseScripts

namespace
{
// A screen-space element over the screen's lower left 32 x 32 pixels; known
// by the name of the element base, so scripts see a GUIElement as they see
// the engine's own element classes.
class MouseTestGUIElement : public Behaviour, public GUIElement
{
    NORVA_DECLARE_OBJECT(MouseTestGUIElement, Behaviour)
public:
    MouseTestGUIElement(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    Rectf GetScreenRect(const Rectf&) override { return Rectf(0, 0, 32, 32); }
    void RenderGUIElement(const Rectf&) override {}
};
NORVA_IMPLEMENT_OBJECT(MouseTestGUIElement)
NORVA_IMPLEMENT_OBJECT_FACTORY(MouseTestGUIElement)
NativeClassRegistrar s_MouseTestGUIElementRegistrar(
    [] { TypeRegistry::RegisterType(MakeTypeDescriptor<MouseTestGUIElement>(2331, "GUIElement", "")); });

using MouseScripts::Received;
using NorvaEngine::HitInfo;
using NorvaEngine::SendMouseEvents;
using Lines = std::vector<std::string>;

constexpr int32_t k2D = SendMouseEvents::kHit2D;

class MouseMessagesTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        m_PreviousInput = GetGameManager(kInputManagerIndex);
        m_Input = static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
        m_Input->Reset();
        SetGameManager(kInputManagerIndex, m_Input);
        SendMouseEvents::Reset();
        Received().clear();
        m_Camera = static_cast<NorvaEngine::Camera*>(NewGameObject("Eye")->AddComponent(TypeOfClass("Camera")));
    }
    void TearDown() override
    {
        SendMouseEvents::Reset();
        // The frames' button changes queued GUI events that no GUI pass
        // drains here; a later test would pop them.
        GetGUIEventManager().Clear();
        SetGameManager(kInputManagerIndex, m_PreviousInput);
        {
            LogCapture quiet;
            DestroyObject(m_Input);
        }
        EngineApiTest::TearDown();
    }

    HitInfo Hit(const char* name)
    {
        NorvaEngine::GameObject* target = NewGameObject(name);
        target->AddComponent(trx::GetTypeObject(TestClass("Mouse", "MouseRecorder")));
        return HitInfo{target, m_Camera};
    }

    // One frame of the 2D kind: the button as given, then what it received.
    Lines Frame(bool pressed, HitInfo hit)
    {
        Received().clear();
        m_Input->SetKeyState(kMouseButtonKeyBase, pressed);
        const Raised raised = RaisedBy([&] { SendMouseEvents::DispatchHitMessages(k2D, hit); });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
        m_Input->EndFrame();
        return Received();
    }

    InputManager* m_Input = nullptr;
    Object* m_PreviousInput = nullptr;
    NorvaEngine::Camera* m_Camera = nullptr;
};

TEST_F(MouseMessagesTest, APressAndReleaseOnOneColliderIsAClick)
{
    const HitInfo button = Hit("Button");
    EXPECT_EQ(Frame(true, button), (Lines{"Button Down", "Button Enter", "Button Over"}));
    EXPECT_EQ(Frame(false, button), (Lines{"Button UpAsButton", "Button Up", "Button Over"}));
    EXPECT_EQ(Frame(false, HitInfo{}), (Lines{"Button Exit"}));
}

TEST_F(MouseMessagesTest, APressReleasedOverAnotherColliderGivesAPlainUpAndTheOtherNoButtonMessage)
{
    const HitInfo first = Hit("First");
    const HitInfo second = Hit("Second");
    EXPECT_EQ(Frame(true, first), (Lines{"First Down", "First Enter", "First Over"}));
    EXPECT_EQ(Frame(true, second), (Lines{"First Drag", "First Exit", "Second Enter", "Second Over"}));
    EXPECT_EQ(Frame(false, second), (Lines{"First Up", "Second Over"}));
}

TEST_F(MouseMessagesTest, AFrameWithoutAHitSendsExitAndDragToAHeldPress)
{
    // The frame the immediate-mode GUI used the pointer finds no hit.
    const HitInfo held = Hit("Held");
    Frame(true, held);
    EXPECT_EQ(Frame(true, HitInfo{}), (Lines{"Held Drag", "Held Exit"}));
}

TEST_F(MouseMessagesTest, ADestroyedHitStopsReceivingAndIsReplacedAtTheNextChange)
{
    const HitInfo gone = Hit("Gone");
    const HitInfo next = Hit("Next");
    Frame(true, gone);
    RaisedBy([&] { NorvaEngine::Object::DestroyImmediate(gone.target); });
    EXPECT_EQ(Frame(false, gone), Lines{});
    EXPECT_EQ(Frame(false, next), (Lines{"Next Enter", "Next Over"}));
}

TEST_F(MouseMessagesTest, AFrameUsedByTheGUISearchesNothing)
{
    const HitInfo held = Hit("Held");
    Frame(true, held);
    Received().clear();
    m_Input->SetKeyState(kMouseButtonKeyBase, true);
    const Raised raised = RaisedBy([&] {
        SendMouseEvents::SetMouseMoved();
        SendMouseEvents::DoSendMouseEvents(1);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(Received(), (Lines{"Held Drag", "Held Exit"}));
    EXPECT_FALSE(SendMouseEvents::mouseUsed);
}

// The whole pass over the engine's cameras: a 100 x 100 screen, orthographic
// cameras of size 50 at the origin looking along z, and one large box
// collider in front of them that every ray through the screen meets.
class MouseCameraScanTest : public MouseMessagesTest
{
protected:
    void SetUp() override
    {
        MouseMessagesTest::SetUp();
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenSize(100, 100, 1);
        // The test process starts classes without the engine's modules.
        Physics2DModuleInitialize();
        NorvaEngine::GameObject* wall = NewGameObject("Wall");
        wall->AddComponent(trx::GetTypeObject(TestClass("Mouse", "MouseRecorder")));
        auto& native = *static_cast<::GameObject*>(FindObjectByInstanceID(wall->GetInstanceID()));
        native.GetTransform()->SetPosition(Vector3f(0, 0, 4));
        native.GetTransform()->SetLocalScale(Vector3f(1000, 1000, 1));
        ASSERT_NE(AddComponent(native, "BoxCollider2D", nullptr), nullptr);
        DestroyTestCamera();
    }
    void TearDown() override
    {
        if (m_OwnsScreen)
            ReleaseScreenManager();
        MouseMessagesTest::TearDown();
    }

    // The fixture's own camera would see the wall too.
    void DestroyTestCamera()
    {
        RaisedBy([&] { NorvaEngine::Object::DestroyImmediate(m_Camera->get_gameObject()); });
    }

    ::Camera& AddCamera(const char* name, uint32_t clearFlags)
    {
        NorvaEngine::GameObject* holder = NewGameObject(name);
        auto* camera = static_cast<::Camera*>(GetNativeObject(holder->AddComponent(TypeOfClass("Camera"))));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(50.0f);
        camera->SetNear(0.3f);
        camera->SetFar(20.0f);
        camera->SetClearFlags(clearFlags);
        return *camera;
    }

    Lines Scan(float x, float y)
    {
        Received().clear();
        m_Input->SetMousePosition(Vector2f(x, y));
        const Raised raised = RaisedBy([&] { SendMouseEvents::DoSendMouseEvents(1); });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
        m_Input->EndFrame();
        return Received();
    }

    bool m_OwnsScreen = false;
};

TEST_F(MouseCameraScanTest, ThePointerOnTheRightOrTopEdgeOfACameraIsOutsideItAndOnTheLeftOrBottomEdgeInside)
{
    AddCamera("Eye", 2).SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_EQ(Scan(0.0f, 0.0f), (Lines{"Wall Enter", "Wall Over"}));
    EXPECT_EQ(Scan(49.5f, 49.5f), (Lines{"Wall Over"}));
    EXPECT_EQ(Scan(50.0f, 10.0f), (Lines{"Wall Exit"}));
    EXPECT_EQ(Scan(10.0f, 10.0f), (Lines{"Wall Enter", "Wall Over"}));
    EXPECT_EQ(Scan(10.0f, 50.0f), (Lines{"Wall Exit"}));
}

TEST_F(MouseCameraScanTest, AGUIElementOverAColliderTakesTheMessagesOfItsOwnKind)
{
    GUILayer::InitializeClass();
    ::Camera& eye = AddCamera("Eye", 2);
    ASSERT_NE(AddComponent(eye.GetGameObject(), "GUILayer", nullptr), nullptr);
    NorvaEngine::GameObject* badge = NewGameObject("Badge");
    badge->AddComponent(trx::GetTypeObject(TestClass("Mouse", "MouseRecorder")));
    auto& native = *static_cast<::GameObject*>(FindObjectByInstanceID(badge->GetInstanceID()));
    Norva::Component* element = AddComponent(native, "GUIElement", nullptr);
    ASSERT_NE(element, nullptr);
    AddGUIElement(element->GetInstanceID());
    GetGUIElementSet()->ApplyPending();

    // The layer's hit and the collider's are kinds of their own: both hear.
    EXPECT_EQ(Scan(10.0f, 10.0f), (Lines{"Badge Enter", "Badge Over", "Wall Enter", "Wall Over"}));
    EXPECT_EQ(Scan(60.0f, 60.0f), (Lines{"Badge Exit", "Wall Over"}));
    RemoveGUIElement(element->GetInstanceID());
    GetGUIElementSet()->ApplyPending();
}

TEST_F(MouseCameraScanTest, ALaterCameraThatFindsNothingHidesEarlierHitsOnlyWhenItClearsToASkyOrColour)
{
    AddCamera("Eye", 2);
    ::Camera& blind = AddCamera("Blind", 3);
    blind.SetCullingMask(0);
    EXPECT_EQ(Scan(50.0f, 50.0f), (Lines{"Wall Enter", "Wall Over"}));
    blind.SetClearFlags(1);
    EXPECT_EQ(Scan(50.0f, 50.0f), (Lines{"Wall Exit"}));
    blind.SetClearFlags(4);
    EXPECT_EQ(Scan(50.0f, 50.0f), (Lines{"Wall Enter", "Wall Over"}));
    blind.SetClearFlags(2);
    EXPECT_EQ(Scan(50.0f, 50.0f), (Lines{"Wall Exit"}));
    // A camera whose event mask is 0 takes no part in the physics hits.
    blind.SetEventMask(0);
    EXPECT_EQ(Scan(50.0f, 50.0f), (Lines{"Wall Enter", "Wall Over"}));
}
} // namespace
