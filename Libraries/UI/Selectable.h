#pragma once
// Selectable: the base of every interactive control. It keeps whether the
// control may be used (its own switch and the canvas groups above it), a
// visual state derived from pointer and selection events, the transition
// that shows it (a colour tint of its target graphic or a sprite swap on
// its target image), navigation to
// neighbouring controls, and the list of every enabled control the
// navigation search walks. Button raises its click event on a left click or
// a submit.
#include <cstdint>

#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Libraries/NorvaEngine/Sprite.h"
#include "Libraries/UI/EventHandlers.h"
#include "Libraries/UI/UIBehaviour.h"
#include "Platform/Trevix/Coroutine.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaUI
{
class Graphic;
class Selectable;

// Assignment helpers: true, and the field assigned, only when the value
// changed.
struct SetPropertyUtility
{
    static bool SetColor(NorvaEngine::Color& current, NorvaEngine::Color value)
    {
        if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a)
            return false;
        current = value;
        return true;
    }
    template<class T>
    static bool SetStruct(T& current, T value)
    {
        if (current == value)
            return false;
        current = value;
        return true;
    }
    template<class T>
    static bool SetClass(T*& current, T* value)
    {
        if ((current == nullptr && value == nullptr) || (current != nullptr && current == value))
            return false;
        current = value;
        return true;
    }
};

enum NavigationMode : int32_t
{
    kNavigationNone = 0,
    kNavigationHorizontal = 1,
    kNavigationVertical = 2,
    kNavigationAutomatic = 3,
    kNavigationExplicit = 4,
};

struct Navigation
{
    int32_t m_Mode = kNavigationAutomatic;
    Selectable* m_SelectOnUp = nullptr;
    Selectable* m_SelectOnDown = nullptr;
    Selectable* m_SelectOnLeft = nullptr;
    Selectable* m_SelectOnRight = nullptr;

    static Navigation defaultNavigation() { return Navigation(); }

    TRX_DECLARE_STRUCT(Navigation)
    UI_LATE_FIELDS()
};
// Same mode and the same neighbours under engine-object equality.
bool operator==(const Navigation& a, const Navigation& b);

struct ColorBlock
{
    NorvaEngine::Color m_NormalColor{1.0f, 1.0f, 1.0f, 1.0f};
    NorvaEngine::Color m_HighlightedColor{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f};
    NorvaEngine::Color m_PressedColor{200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f};
    NorvaEngine::Color m_DisabledColor{200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 128.0f / 255.0f};
    float m_ColorMultiplier = 1.0f;
    float m_FadeDuration = 0.1f;

    static ColorBlock defaultColorBlock() { return ColorBlock(); }

    TRX_DECLARE_STRUCT(ColorBlock)
    static void TrxMore(trx::ClassBuilder<ColorBlock> builder);
};
bool operator==(const ColorBlock& a, const ColorBlock& b);

struct SpriteState
{
    NorvaEngine::Sprite* m_HighlightedSprite = nullptr;
    NorvaEngine::Sprite* m_PressedSprite = nullptr;
    NorvaEngine::Sprite* m_DisabledSprite = nullptr;

    TRX_DECLARE_STRUCT(SpriteState)
    static void TrxMore(trx::ClassBuilder<SpriteState> builder);
};
bool operator==(const SpriteState& a, const SpriteState& b);

class AnimationTriggers : public trx::Object
{
public:
    trx::String* m_NormalTrigger = nullptr;
    trx::String* m_HighlightedTrigger = nullptr;
    trx::String* m_PressedTrigger = nullptr;
    trx::String* m_DisabledTrigger = nullptr;

    static AnimationTriggers* New();
    void Construct();

    TRX_DECLARE_CLASS(AnimationTriggers, trx::Object)
    static void TrxMore(trx::ClassBuilder<AnimationTriggers> builder);
};

enum SelectionState : int32_t
{
    kStateNormal = 0,
    kStateHighlighted = 1,
    kStatePressed = 2,
    kStateDisabled = 3,
};

enum Transition : int32_t
{
    kTransitionNone = 0,
    kTransitionColorTint = 1,
    kTransitionSpriteSwap = 2,
    kTransitionAnimation = 3,
};

class Selectable : public BaseUIBehaviour,
                   public IMoveHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler
{
public:
    Navigation m_Navigation;
    int32_t m_Transition = kTransitionColorTint;
    ColorBlock m_Colors;
    SpriteState m_SpriteState;
    AnimationTriggers* m_AnimationTriggers = nullptr;
    bool m_Interactable = true;
    Graphic* m_TargetGraphic = nullptr;
    bool m_GroupsAllowInteraction = true;
    int32_t m_CurrentSelectionState = kStateNormal;
    bool m_IsPointerInside = false;
    bool m_IsPointerDown = false;
    bool m_HasSelection = false;
    trx::List<NorvaEngine::Component*>* m_CanvasGroupCache = nullptr;

    static trx::List<Selectable*>* s_List;
    static trx::List<Selectable*>* get_allSelectables();

    Navigation get_navigation() { return m_Navigation; }
    void set_navigation(Navigation value);
    int32_t get_transition() { return m_Transition; }
    void set_transition(int32_t value);
    ColorBlock get_colors() { return m_Colors; }
    void set_colors(ColorBlock value);
    SpriteState get_spriteState() { return m_SpriteState; }
    void set_spriteState(SpriteState value);
    AnimationTriggers* get_animationTriggers();
    void set_animationTriggers(AnimationTriggers* value);
    Graphic* get_targetGraphic() { return m_TargetGraphic; }
    void set_targetGraphic(Graphic* value);
    bool get_interactable() { return m_Interactable; }
    void set_interactable(bool value);
    int32_t get_currentSelectionState() { return m_CurrentSelectionState; }

    virtual bool IsInteractable() { return m_GroupsAllowInteraction && m_Interactable; }
    virtual void InstantClearState();
    virtual void DoStateTransition(int32_t state, bool instant);
    virtual Selectable* FindSelectableOnLeft();
    virtual Selectable* FindSelectableOnRight();
    virtual Selectable* FindSelectableOnUp();
    virtual Selectable* FindSelectableOnDown();
    Selectable* FindSelectable(NorvaEngine::Vector3 dir);
    static NorvaEngine::Vector3 GetPointOnRectEdge(NorvaEngine::RectTransform* rect, NorvaEngine::Vector2 dir);
    void OnMove(AxisEventData* eventData) override;
    void OnPointerDown(PointerEventData* eventData) override;
    void OnPointerUp(PointerEventData* eventData) override;
    void OnPointerEnter(PointerEventData* eventData) override;
    void OnPointerExit(PointerEventData* eventData) override;
    void OnSelect(BaseEventData* eventData) override;
    void OnDeselect(BaseEventData* eventData) override;
    virtual void Select();

    bool IsPressed();
    // Kept for scripts of the older form: "Is Pressed no longer requires
    // eventData".
    bool IsPressedWith(BaseEventData*) { return IsPressed(); }
    // The animator component on this object, looked up at each call; null
    // where the engine offers none.
    NorvaEngine::Behaviour* get_animator();
    bool IsHighlighted(BaseEventData* eventData);
    void UpdateSelectionState(BaseEventData* eventData);
    void EvaluateAndTransitionToSelectionState(BaseEventData* eventData);
    void InternalEvaluateAndTransitionToSelectionState(bool instant);
    void OnSetProperty() { InternalEvaluateAndTransitionToSelectionState(false); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override { OnSetProperty(); }
    void OnCanvasGroupChanged() override;

protected:
    void StartColorTween(NorvaEngine::Color targetColor, bool instant);
    // Shows the sprite on the target image instead of its own (null: its own).
    void DoSpriteSwap(NorvaEngine::Sprite* newSprite);
    // Resets the four state triggers of the animator and sets this one.
    void TriggerAnimation(trx::String* trigger);
    static void Navigate(AxisEventData* eventData, Selectable* target);
    // A move along a valued control's axis with no neighbour that way steps
    // its value toward the end the move names (the other way when reversed):
    // true with value stepped; false when the move is not the control's own.
    bool StepAlongAxis(int32_t moveDir, bool horizontal, bool reverse, float step, float& value);

public:
    TRX_DECLARE_CLASS(Selectable, BaseUIBehaviour)
    UI_LATE_PRIVATE_FIELDS()
    UI_LATE_METHODS()
    static void TrxMore(trx::ClassBuilder<Selectable> builder);
};

class ButtonClickEvent : public NorvaEngine::ScriptEvent
{
public:
    static ButtonClickEvent* New();

    TRX_DECLARE_CLASS(ButtonClickEvent, NorvaEngine::ScriptEvent)
    static void TrxMore(trx::ClassBuilder<ButtonClickEvent> builder) { builder.Flags(trx::kTypeSerializable); }
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler
{
public:
    ButtonClickEvent* m_OnClick = nullptr;

    ButtonClickEvent* get_onClick();
    void set_onClick(ButtonClickEvent* value) { m_OnClick = value; }
    void OnPointerClick(PointerEventData* eventData) override;
    void OnSubmit(BaseEventData* eventData) override;

private:
    void Press();
    trx::Ref<trx::IEnumerator> OnFinishSubmit();

public:
    TRX_DECLARE_CLASS(Button, Selectable)
    TRX_METHODS(get_onClick, set_onClick, OnPointerClick, OnSubmit)
    static void TrxMore(trx::ClassBuilder<Button> builder);
};
} // namespace NorvaUI
