#pragma once
// The UI library's tests: the scripting host with the UI image, game objects
// made through the script API, and small scripts that record the UI events
// they receive, a raycaster that hits scripted objects and an input source
// that reports scripted touches.
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/UI/CanvasUpdateRegistry.h"
#include "Libraries/UI/EventHandlers.h"
#include "Libraries/UI/InputModules.h"
#include "Libraries/UI/Raycasters.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

namespace UITests
{
TRX_MANAGED_IMAGE("TestScripts.dll", "UITests");

// What the scripts heard, in order: "<object> <event>".
std::vector<std::string>& Calls();
std::string NameOf(NorvaEngine::Object* object);

class PressRecorder : public NorvaEngine::ManagedBehaviour,
                      public NorvaUI::IPointerEnterHandler,
                      public NorvaUI::IPointerExitHandler,
                      public NorvaUI::IPointerDownHandler,
                      public NorvaUI::IPointerUpHandler,
                      public NorvaUI::IPointerClickHandler
{
public:
    bool raise = false;
    void OnPointerEnter(NorvaUI::PointerEventData*) override;
    void OnPointerExit(NorvaUI::PointerEventData*) override;
    void OnPointerDown(NorvaUI::PointerEventData* eventData) override;
    void OnPointerUp(NorvaUI::PointerEventData*) override;
    void OnPointerClick(NorvaUI::PointerEventData* eventData) override;

    TRX_DECLARE_CLASS(PressRecorder, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(raise)
    TRX_METHODS(OnPointerEnter, OnPointerExit, OnPointerDown, OnPointerUp, OnPointerClick)
};

class DragRecorder : public NorvaEngine::ManagedBehaviour,
                     public NorvaUI::IInitializePotentialDragHandler,
                     public NorvaUI::IBeginDragHandler,
                     public NorvaUI::IDragHandler,
                     public NorvaUI::IEndDragHandler
{
public:
    void OnInitializePotentialDrag(NorvaUI::PointerEventData*) override;
    void OnBeginDrag(NorvaUI::PointerEventData*) override;
    void OnDrag(NorvaUI::PointerEventData*) override;
    void OnEndDrag(NorvaUI::PointerEventData*) override;

    TRX_DECLARE_CLASS(DragRecorder, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnInitializePotentialDrag, OnBeginDrag, OnDrag, OnEndDrag)
};

// Selecting from inside a select handler is refused by the event system.
class GreedySelectHandler : public NorvaEngine::ManagedBehaviour, public NorvaUI::ISelectHandler
{
public:
    NorvaEngine::GameObject* other = nullptr;
    void OnSelect(NorvaUI::BaseEventData*) override;

    TRX_DECLARE_CLASS(GreedySelectHandler, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(other)
    TRX_METHODS(OnSelect)
};

// A canvas element recording its registry calls under a fixed tag (its
// object may be destroyed by the time it is called).
class RebuildRecorder : public NorvaEngine::ManagedBehaviour, public NorvaUI::ICanvasElement
{
public:
    trx::String* tag = nullptr;
    bool requeueInPreRender = false;
    void Rebuild(int32_t phase) override;
    NorvaEngine::Transform* get_transform() override { return NorvaEngine::Component::get_transform(); }
    void LayoutComplete() override;
    void GraphicUpdateComplete() override;
    bool IsDestroyed() override { return !NorvaEngine::Object::op_Implicit(this); }

    TRX_DECLARE_CLASS(RebuildRecorder, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(tag, requeueInPreRender)
    TRX_METHODS(Rebuild, LayoutComplete, GraphicUpdateComplete)
};

// Hits every scripted target whose x range holds the pointer, the later
// listed one drawn on top.
class ScriptedRaycaster : public NorvaUI::BaseRaycaster
{
public:
    struct Target
    {
        NorvaEngine::GameObject* gameObject;
        float xMin, xMax;
    };
    static std::vector<Target>& Targets();
    void Raycast(NorvaUI::PointerEventData* eventData, trx::List<NorvaUI::RaycastResult>* results) override;
    NorvaEngine::Camera* get_eventCamera() override { return nullptr; }

    TRX_DECLARE_CLASS(ScriptedRaycaster, NorvaUI::BaseRaycaster)
    TRX_METHODS(Raycast, get_eventCamera)
};

// Touch support and no mouse, as on the phone; the touches of this frame
// come from Touches().
class ScriptedInput : public NorvaUI::BaseInput
{
public:
    static std::vector<NorvaEngine::ScriptTouch>& Touches();
    bool get_mousePresent() override { return false; }
    bool get_touchSupported() override { return true; }
    int32_t get_touchCount() override { return int32_t(Touches().size()); }
    NorvaEngine::ScriptTouch GetTouch(int32_t index) override { return Touches().at(size_t(index)); }
    bool GetButtonDown(trx::String*) override { return false; }
    float GetAxisRaw(trx::String*) override { return 0.0f; }
    bool GetMouseButtonDown(int32_t) override { return false; }
    bool GetMouseButtonUp(int32_t) override { return false; }
    bool GetMouseButton(int32_t) override { return false; }
    NorvaEngine::Vector2 get_mousePosition() override { return {}; }

    TRX_DECLARE_CLASS(ScriptedInput, NorvaUI::BaseInput)
    TRX_METHODS(get_mousePresent, get_touchSupported, get_touchCount, GetTouch, GetButtonDown, GetAxisRaw)
};

// Listener methods the event trigger's entries name.
class TriggerListener : public NorvaEngine::ManagedBehaviour
{
public:
    void Heard(NorvaUI::BaseEventData* eventData);
    void HeardAgain(NorvaUI::BaseEventData* eventData);
    void Fail(NorvaUI::BaseEventData* eventData);

    TRX_DECLARE_CLASS(TriggerListener, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Heard, HeardAgain, Fail)
};
} // namespace UITests

class UITest : public EngineApiTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    template<class T>
    T* Add(NorvaEngine::GameObject* gameObject)
    {
        return static_cast<T*>(gameObject->AddComponent(trx::GetTypeObject(trx::ClassOf<T>())));
    }
    NorvaEngine::GameObject* Child(const char* name, NorvaEngine::GameObject* parent);
};
