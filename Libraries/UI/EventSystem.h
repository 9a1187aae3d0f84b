#pragma once
// EventSystem: the hub of UI input. Once a frame the current event system
// lets its game object's input modules refresh, picks the active one and
// lets it process input; it holds the selection and sends deselect and
// select when it changes, and raycasts a pointer through every enabled
// raycaster, ordering the hits so the first is the object under the pointer.
#include <cstdint>

#include "Libraries/UI/EventData.h"
#include "Libraries/UI/UIBehaviour.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaUI
{
class BaseInputModule;

class EventSystem : public BaseUIBehaviour
{
public:
    trx::List<BaseInputModule*>* m_SystemInputModules = nullptr;
    BaseInputModule* m_CurrentInputModule = nullptr;
    NorvaEngine::GameObject* m_FirstSelected = nullptr;
    bool m_sendNavigationEvents = true;
    int32_t m_DragThreshold = 5;
    NorvaEngine::GameObject* m_CurrentSelected = nullptr;
    bool m_Paused = false;
    bool m_SelectionGuard = false;
    BaseEventData* m_DummyData = nullptr;

    static EventSystem* s_Current;

    static EventSystem* get_current() { return s_Current; }
    static void set_current(EventSystem* value) { s_Current = value; }

    BaseInputModule* get_currentInputModule() { return m_CurrentInputModule; }
    NorvaEngine::GameObject* get_firstSelectedGameObject() { return m_FirstSelected; }
    void set_firstSelectedGameObject(NorvaEngine::GameObject* value) { m_FirstSelected = value; }
    bool get_sendNavigationEvents() { return m_sendNavigationEvents; }
    void set_sendNavigationEvents(bool value) { m_sendNavigationEvents = value; }
    int32_t get_pixelDragThreshold() { return m_DragThreshold; }
    void set_pixelDragThreshold(int32_t value) { m_DragThreshold = value; }
    NorvaEngine::GameObject* get_currentSelectedGameObject() { return m_CurrentSelected; }
    // No longer kept: always none, for scripts written against it.
    NorvaEngine::GameObject* get_lastSelectedGameObject() { return nullptr; }
    bool get_alreadySelecting() { return m_SelectionGuard; }

    void UpdateModules();
    void SetSelectedGameObject(NorvaEngine::GameObject* selected, BaseEventData* pointer);
    void SetSelected(NorvaEngine::GameObject* selected);
    void RaycastAll(PointerEventData* eventData, trx::List<RaycastResult>* raycastResults);
    static int32_t RaycastComparer(const RaycastResult& left, const RaycastResult& right);
    bool IsPointerOverGameObject() { return IsPointerOverGameObjectWithId(-1); }
    bool IsPointerOverGameObjectWithId(int32_t pointerId);

    void OnEnable() override;
    void OnDisable() override;
    void Update();
    void OnApplicationFocus(bool hasFocus);
    trx::String* ToString();

private:
    void TickModules();
    void ChangeEventModule(BaseInputModule* module);
    BaseEventData* DummyData();

public:
    TRX_DECLARE_CLASS(EventSystem, BaseUIBehaviour)
    UI_LATE_PRIVATE_FIELDS()
    UI_LATE_METHODS()
    static void TrxMore(trx::ClassBuilder<EventSystem> builder);
};
} // namespace NorvaUI
