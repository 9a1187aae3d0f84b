/*
 * Turns pointer, selection and directional input into the visual state of a UI control, and finds
 * the next control in a given direction. The event handlers store flags for pointer inside,
 * pointer down and selected. One of the normal, highlighted or pressed states is worked out from
 * those flags, with disabled substituted at the last moment, and is shown as a tint, a sprite or
 * an animator trigger. Enabled controls register in one shared list, which the directional search
 * scans, so enabling and disabling must stay paired. The button adds a click event on top, raised
 * by a left click or a submit while it is active and interactable.
 */
#include "Libraries/UI/Selectable.h"

#include <cfloat>
#include <cmath>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/Graphic.h"
#include "Libraries/UI/Image.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
using NorvaEngine::Color;
using NorvaEngine::Object;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

// Shared by all selectables and null until get_allSelectables first creates it, so code here
// reaches it through that getter. OnEnable adds an entry and OnDisable removes it.
trx::List<Selectable*>* Selectable::s_List = nullptr;

namespace
{
// Former names under which the fields were stored, passed to FormerName as template arguments. A
// string literal cannot be a template argument, so each name needs an array with static storage.
// Editing a string changes which stored data is matched to its field.
constexpr char kFormerMode[] = "mode";
constexpr char kFormerUp[] = "selectOnUp";
constexpr char kFormerDown[] = "selectOnDown";
constexpr char kFormerLeft[] = "selectOnLeft";
constexpr char kFormerRight[] = "selectOnRight";
constexpr char kFormerNormal[] = "normalColor";
constexpr char kFormerHighlighted[] = "highlightedColor";
constexpr char kFormerSelectedColor[] = "m_SelectedColor";
constexpr char kFormerPressed[] = "pressedColor";
constexpr char kFormerDisabled[] = "disabledColor";
constexpr char kFormerFade[] = "fadeDuration";
constexpr char kFormerHighlightedSprite[] = "highlightedSprite";
constexpr char kFormerSelectedSprite[] = "m_SelectedSprite";
constexpr char kFormerPressedSprite[] = "pressedSprite";
constexpr char kFormerDisabledSprite[] = "disabledSprite";
constexpr char kFormerNormalTrigger[] = "normalTrigger";
constexpr char kFormerHighlightedTrigger[] = "highlightedTrigger";
constexpr char kFormerSelectedTrigger[] = "m_SelectedTrigger";
constexpr char kFormerPressedTrigger[] = "pressedTrigger";
constexpr char kFormerDisabledTrigger[] = "disabledTrigger";
constexpr char kFormerNavigation[] = "navigation";
constexpr char kFormerTransition[] = "transition";
constexpr char kFormerColors[] = "colors";
constexpr char kFormerSpriteState[] = "spriteState";
constexpr char kFormerAnimationTriggers[] = "animationTriggers";
constexpr char kFormerHighlightGraphic[] = "highlightGraphic";
constexpr char kFormerHighlightGraphicField[] = "m_HighlightGraphic";
constexpr char kFormerOnClick[] = "onClick";

bool ColorsEqual(Color a, Color b)
{
    return a == b;
}

// The trigger that shows a state; empty for a state that is none of the
// four.
trx::String* TriggerOf(AnimationTriggers* triggers, int32_t state)
{
    switch (state)
    {
    case kStateNormal: return triggers->m_NormalTrigger;
    case kStateHighlighted: return triggers->m_HighlightedTrigger;
    case kStatePressed: return triggers->m_PressedTrigger;
    case kStateDisabled: return triggers->m_DisabledTrigger;
    default: return trx::String::FromUtf8("");
    }
}
} // namespace

// ---- value records ---------------------------------------------------------

void Navigation::TrxFields(trx::ClassBuilder<Navigation> builder)
{
    builder.Field("m_Mode", &Navigation::m_Mode, trx::kFieldPublic, {FormerName<kFormerMode>()})
        .Field("m_SelectOnUp", &Navigation::m_SelectOnUp, trx::kFieldPublic, {FormerName<kFormerUp>()})
        .Field("m_SelectOnDown", &Navigation::m_SelectOnDown, trx::kFieldPublic, {FormerName<kFormerDown>()})
        .Field("m_SelectOnLeft", &Navigation::m_SelectOnLeft, trx::kFieldPublic, {FormerName<kFormerLeft>()})
        .Field("m_SelectOnRight", &Navigation::m_SelectOnRight, trx::kFieldPublic, {FormerName<kFormerRight>()});
}

// Two settings are equal when the mode and all four explicit neighbours match, even if the mode in
// use ignores those neighbours. The references are compared through Object::op_Equality, not as
// raw pointers.
bool operator==(const Navigation& a, const Navigation& b)
{
    return a.m_Mode == b.m_Mode && Object::op_Equality(a.m_SelectOnUp, b.m_SelectOnUp) && Object::op_Equality(a.m_SelectOnDown, b.m_SelectOnDown) &&
           Object::op_Equality(a.m_SelectOnLeft, b.m_SelectOnLeft) && Object::op_Equality(a.m_SelectOnRight, b.m_SelectOnRight);
}

void ColorBlock::TrxMore(trx::ClassBuilder<ColorBlock> builder)
{
    // The highlighted colour answers to two former names, so data stored under either one ends up
    // in the same field.
    builder.Field("m_NormalColor", &ColorBlock::m_NormalColor, trx::kFieldPublic, {FormerName<kFormerNormal>()})
        .Field("m_HighlightedColor", &ColorBlock::m_HighlightedColor, trx::kFieldPublic,
               {FormerName<kFormerHighlighted>(), FormerName<kFormerSelectedColor>()})
        .Field("m_PressedColor", &ColorBlock::m_PressedColor, trx::kFieldPublic, {FormerName<kFormerPressed>()})
        .Field("m_DisabledColor", &ColorBlock::m_DisabledColor, trx::kFieldPublic, {FormerName<kFormerDisabled>()})
        .Field("m_ColorMultiplier", &ColorBlock::m_ColorMultiplier)
        .Field("m_FadeDuration", &ColorBlock::m_FadeDuration, trx::kFieldPublic, {FormerName<kFormerFade>()});
}

// The multiplier and the fade duration are compared exactly, without a tolerance.
bool operator==(const ColorBlock& a, const ColorBlock& b)
{
    return ColorsEqual(a.m_NormalColor, b.m_NormalColor) && ColorsEqual(a.m_HighlightedColor, b.m_HighlightedColor) &&
           ColorsEqual(a.m_PressedColor, b.m_PressedColor) && ColorsEqual(a.m_DisabledColor, b.m_DisabledColor) &&
           a.m_ColorMultiplier == b.m_ColorMultiplier && a.m_FadeDuration == b.m_FadeDuration;
}

void SpriteState::TrxMore(trx::ClassBuilder<SpriteState> builder)
{
    builder.Field("m_HighlightedSprite", &SpriteState::m_HighlightedSprite, trx::kFieldPublic,
                  {FormerName<kFormerHighlightedSprite>(), FormerName<kFormerSelectedSprite>()})
        .Field("m_PressedSprite", &SpriteState::m_PressedSprite, trx::kFieldPublic, {FormerName<kFormerPressedSprite>()})
        .Field("m_DisabledSprite", &SpriteState::m_DisabledSprite, trx::kFieldPublic, {FormerName<kFormerDisabledSprite>()});
}

bool operator==(const SpriteState& a, const SpriteState& b)
{
    return Object::op_Equality(a.m_HighlightedSprite, b.m_HighlightedSprite) && Object::op_Equality(a.m_PressedSprite, b.m_PressedSprite) &&
           Object::op_Equality(a.m_DisabledSprite, b.m_DisabledSprite);
}

// Calls Construct explicitly, so a record made from native code starts with the same four default
// names as one made through the managed constructor.
AnimationTriggers* AnimationTriggers::New()
{
    auto* triggers = trx::New<AnimationTriggers>();
    triggers->Construct();
    return triggers;
}

// The stored-data reader makes the record through its managed constructor
// before it reads the fields, so data without them keeps these names.
void AnimationTriggers::Construct()
{
    m_NormalTrigger = trx::String::FromUtf8("Normal");
    m_HighlightedTrigger = trx::String::FromUtf8("Highlighted");
    m_PressedTrigger = trx::String::FromUtf8("Pressed");
    m_DisabledTrigger = trx::String::FromUtf8("Disabled");
}

void AnimationTriggers::TrxMore(trx::ClassBuilder<AnimationTriggers> builder)
{
    builder.Flags(trx::kTypeSerializable)
        .Field("m_NormalTrigger", &AnimationTriggers::m_NormalTrigger, trx::kFieldPrivate, {Stored(), FormerName<kFormerNormalTrigger>()})
        .Field("m_HighlightedTrigger", &AnimationTriggers::m_HighlightedTrigger, trx::kFieldPrivate,
               {Stored(), FormerName<kFormerHighlightedTrigger>(), FormerName<kFormerSelectedTrigger>()})
        .Field("m_PressedTrigger", &AnimationTriggers::m_PressedTrigger, trx::kFieldPrivate, {Stored(), FormerName<kFormerPressedTrigger>()})
        .Field("m_DisabledTrigger", &AnimationTriggers::m_DisabledTrigger, trx::kFieldPrivate, {Stored(), FormerName<kFormerDisabledTrigger>()})
        .Constructor(&AnimationTriggers::Construct);
}

// ---- Selectable -------------------------------------------------------------

void Selectable::TrxMore(trx::ClassBuilder<Selectable> builder)
{
    // Static because the array is a template argument of ComponentMenu, which rules out a local
    // with automatic storage.
    static constexpr char kMenuEntry[] = "UI/Selectable";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    static constexpr char kPressedWith[] = "Is Pressed no longer requires eventData";
    static constexpr char kInteractable[] = "Can the Selectable be interacted with?";
    // Registers IsPressedWith under the managed name IsPressed, so scripts that still pass event
    // data keep finding a method of that name, marked obsolete.
    builder.Method("IsPressed", &Selectable::IsPressedWith, trx::kMethodPublic, {Obsolete<kPressedWith>()})
        .Method("get_animator", &Selectable::get_animator)
        .Field("m_Navigation", &Selectable::m_Navigation, trx::kFieldPrivate, {Stored(), FormerName<kFormerNavigation>()})
        .Field("m_Transition", &Selectable::m_Transition, trx::kFieldPrivate, {Stored(), FormerName<kFormerTransition>()})
        .Field("m_Colors", &Selectable::m_Colors, trx::kFieldPrivate, {Stored(), FormerName<kFormerColors>()})
        .Field("m_SpriteState", &Selectable::m_SpriteState, trx::kFieldPrivate, {Stored(), FormerName<kFormerSpriteState>()})
        .Field("m_AnimationTriggers", &Selectable::m_AnimationTriggers, trx::kFieldPrivate, {Stored(), FormerName<kFormerAnimationTriggers>()})
        .Field("m_Interactable", &Selectable::m_Interactable, trx::kFieldPrivate, {Stored(), Tooltip<kInteractable>()})
        .Field("m_TargetGraphic", &Selectable::m_TargetGraphic, trx::kFieldPrivate,
               {Stored(), FormerName<kFormerHighlightGraphic>(), FormerName<kFormerHighlightGraphicField>()})
        .StaticField("s_List", &Selectable::s_List, trx::kFieldPrivate)
        .Implements<IMoveHandler>()
        .Implements<IPointerDownHandler>()
        .Implements<IPointerUpHandler>()
        .Implements<IPointerEnterHandler>()
        .Implements<IPointerExitHandler>()
        .Implements<ISelectHandler>()
        .Implements<IDeselectHandler>();
}

UI_PRIVATE_FIELDS_OF(Selectable, m_GroupsAllowInteraction, m_CurrentSelectionState, m_IsPointerInside, m_IsPointerDown, m_HasSelection,
                     m_CanvasGroupCache)
UI_METHODS_OF(Selectable, get_allSelectables, get_navigation, set_navigation, get_transition, set_transition, get_colors, set_colors,
              get_spriteState, set_spriteState, get_animationTriggers, set_animationTriggers, get_targetGraphic, set_targetGraphic,
              get_interactable, set_interactable, IsInteractable, InstantClearState, DoStateTransition, FindSelectableOnLeft,
              FindSelectableOnRight, FindSelectableOnUp, FindSelectableOnDown, FindSelectable, OnMove, OnPointerDown, OnPointerUp,
              OnPointerEnter, OnPointerExit, OnSelect, OnDeselect, Select)

trx::List<Selectable*>* Selectable::get_allSelectables()
{
    if (s_List == nullptr)
        s_List = trx::List<Selectable*>::New();
    return s_List;
}

void Selectable::set_navigation(Navigation value)
{
    // OnSetProperty runs only when the utility reports that the value changed, so assigning the
    // present value causes no refresh. The other setters follow the same pattern.
    if (SetPropertyUtility::SetStruct(m_Navigation, value))
        OnSetProperty();
}

void Selectable::set_transition(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_Transition, value))
        OnSetProperty();
}

void Selectable::set_colors(ColorBlock value)
{
    if (SetPropertyUtility::SetStruct(m_Colors, value))
        OnSetProperty();
}

void Selectable::set_spriteState(SpriteState value)
{
    if (SetPropertyUtility::SetStruct(m_SpriteState, value))
        OnSetProperty();
}

AnimationTriggers* Selectable::get_animationTriggers()
{
    // Created on first use, because the field can still be null here. InstantClearState and the
    // animation path go through this getter and so can read the trigger names without a null
    // check.
    if (m_AnimationTriggers == nullptr)
        m_AnimationTriggers = AnimationTriggers::New();
    return m_AnimationTriggers;
}

void Selectable::set_animationTriggers(AnimationTriggers* value)
{
    if (SetPropertyUtility::SetClass(m_AnimationTriggers, value))
        OnSetProperty();
}

void Selectable::set_targetGraphic(Graphic* value)
{
    if (SetPropertyUtility::SetClass(m_TargetGraphic, value))
        OnSetProperty();
}

// Making the control non-interactable also drops the selection if this object holds it. The field
// is written first, so code that runs during the deselection already sees the new value, and
// OnSetProperty comes last.
void Selectable::set_interactable(bool value)
{
    if (!SetPropertyUtility::SetStruct(m_Interactable, value))
        return;
    EventSystem* system = EventSystem::get_current();
    if (!value && Alive(system) && system->get_currentSelectedGameObject() == get_gameObject())
        system->SetSelected(nullptr);
    OnSetProperty();
}

void Selectable::Awake()
{
    // A graphic that has already been assigned is kept; otherwise the one on the same object
    // becomes the target of tints and sprite swaps.
    if (m_TargetGraphic == nullptr)
        m_TargetGraphic = GetComponentOf<Graphic>(this);
}

// Recomputes whether the canvas groups above permit interaction, walking from this object up to
// the root. The walk ends at the first object with a group that blocks interaction or ignores its
// parents. For example, an interactable group that ignores its parents, placed below a blocked
// root group, leaves the result true because the root is never reached.
void Selectable::OnCanvasGroupChanged()
{
    bool allow = true;
    // The list is kept between calls, so repeated changes do not allocate a new one each time.
    if (m_CanvasGroupCache == nullptr)
        m_CanvasGroupCache = trx::List<NorvaEngine::Component*>::New();
    for (NorvaEngine::Transform* t = get_transform(); t != nullptr; t = t->get_parent())
    {
        t->GetComponentsIntoList(TypeOf<NorvaEngine::CanvasGroup>(), m_CanvasGroupCache);
        bool shouldBreak = false;
        // All groups on one object are examined before the walk stops, so a group that ignores its
        // parents does not hide a blocking group beside it.
        for (int32_t i = 0; i < m_CanvasGroupCache->get_Count(); ++i)
        {
            auto* group = static_cast<NorvaEngine::CanvasGroup*>(m_CanvasGroupCache->get_Item(i));
            if (!group->get_interactable())
            {
                allow = false;
                shouldBreak = true;
            }
            if (group->get_ignoreParentGroups())
                shouldBreak = true;
        }
        if (shouldBreak)
            break;
    }
    // Emptied so that the cached list does not keep references to the groups between calls.
    m_CanvasGroupCache->Clear();
    // Only a real change of the combined result triggers a refresh; a change in a group that
    // leaves the outcome the same costs no transition.
    if (allow != m_GroupsAllowInteraction)
    {
        m_GroupsAllowInteraction = allow;
        OnSetProperty();
    }
}

// Registration makes the control a candidate for FindSelectable. The pointer flags play no part in
// the starting state, which depends on the selection alone, and it is applied instantly so that
// the control does not fade in from an old look.
void Selectable::OnEnable()
{
    get_allSelectables()->Add(this);
    m_CurrentSelectionState = m_HasSelection ? kStateHighlighted : kStateNormal;
    InternalEvaluateAndTransitionToSelectionState(true);
}

void Selectable::OnDisable()
{
    get_allSelectables()->Remove(this);
    InstantClearState();
}

// Forgets all interaction flags and removes the visual effect at once. Tint mode returns to plain
// white rather than the normal colour, and sprite mode drops the override. It does not touch
// m_CurrentSelectionState, which OnEnable sets again.
void Selectable::InstantClearState()
{
    trx::String* normalTrigger = get_animationTriggers()->m_NormalTrigger;
    m_IsPointerInside = false;
    m_IsPointerDown = false;
    m_HasSelection = false;
    if (m_Transition == kTransitionColorTint)
        StartColorTween(Color::white(), true);
    else if (m_Transition == kTransitionSpriteSwap)
        DoSpriteSwap(nullptr);
    else if (m_Transition == kTransitionAnimation)
        TriggerAnimation(normalTrigger);
}

void Selectable::DoSpriteSwap(NorvaEngine::Sprite* newSprite)
{
    // The cast yields null for a missing target as well as for a graphic that is not an image, so
    // sprite swapping does nothing in both cases.
    if (auto* image = dynamic_cast<UIImage*>(m_TargetGraphic); image != nullptr && Alive(image))
        image->set_overrideSprite(newSprite);
}

// Shows a state without storing it, which lets OnSubmit flash the pressed look while
// m_CurrentSelectionState stays as it was. Only the output selected by m_Transition is used,
// although colour and sprite are both looked up first.
void Selectable::DoStateTransition(int32_t state, bool instant)
{
    Color tintColor;
    NorvaEngine::Sprite* transitionSprite = nullptr;
    switch (state)
    {
    // No sprite is set for the normal state, so the swap passes null and clears the override,
    // bringing back the image's own sprite.
    case kStateNormal: tintColor = m_Colors.m_NormalColor; break;
    case kStateHighlighted:
        tintColor = m_Colors.m_HighlightedColor;
        transitionSprite = m_SpriteState.m_HighlightedSprite;
        break;
    case kStatePressed:
        tintColor = m_Colors.m_PressedColor;
        transitionSprite = m_SpriteState.m_PressedSprite;
        break;
    case kStateDisabled:
        tintColor = m_Colors.m_DisabledColor;
        transitionSprite = m_SpriteState.m_DisabledSprite;
        break;
    default: tintColor = Color::black(); break;
    }
    // An object that is inactive in the hierarchy starts no tween, swap or trigger.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    if (m_Transition == kTransitionColorTint)
        StartColorTween(tintColor * m_Colors.m_ColorMultiplier, instant);
    else if (m_Transition == kTransitionSpriteSwap)
        DoSpriteSwap(transitionSprite);
    else if (m_Transition == kTransitionAnimation)
        TriggerAnimation(TriggerOf(get_animationTriggers(), state));
}

NorvaEngine::Behaviour* Selectable::get_animator()
{
    // Found by name: the animator's script class comes with the animation
    // module, and without it no object has one.
    const trx::Class* animatorClass = trx::FindClassAnywhere("NorvaEngine", "Animator");
    if (animatorClass == nullptr)
        return nullptr;
    NorvaEngine::Component* animator = GetComponent(trx::GetTypeObject(animatorClass));
    return animator != nullptr && trx::IsInstanceOf(animator, trx::ClassOf<NorvaEngine::Behaviour>())
               ? static_cast<NorvaEngine::Behaviour*>(animator)
               : nullptr;
}

// Drives the animator by looking its methods up by name, since its class may be absent at run
// time. It gives up quietly when the trigger is empty, the animator is missing or disabled, one of
// the three methods cannot be found, or no controller is assigned.
void Selectable::TriggerAnimation(trx::String* trigger)
{
    if (m_Transition != kTransitionAnimation || trigger == nullptr || trigger->Length() == 0)
        return;
    NorvaEngine::Behaviour* animator = get_animator();
    if (!Alive(animator) || !animator->get_isActiveAndEnabled())
        return;
    const trx::Class* klass = animator->GetClass();
    const trx::Method* controller = trx::FindMethod(klass, "get_runtimeAnimatorController", 0);
    const trx::Method* reset = trx::FindMethod(klass, "ResetTrigger", 1);
    const trx::Method* set = trx::FindMethod(klass, "SetTrigger", 1);
    if (controller == nullptr || reset == nullptr || set == nullptr)
        return;
    trx::Exception* exception = nullptr;
    // Invokes one method on the animator. A null name means a call without arguments, as the
    // controller getter needs. An exception from the invoked method is raised again here instead
    // of being lost.
    auto call = [&](const trx::Method* method, trx::String* name) {
        void* args[1] = {name};
        trx::Object* result = trx::Invoke(method, animator, name != nullptr ? args : nullptr, &exception);
        if (exception != nullptr)
            trx::Raise(exception);
        return result;
    };
    if (!Alive(static_cast<NorvaEngine::Object*>(call(controller, nullptr))))
        return;
    AnimationTriggers* triggers = get_animationTriggers();
    // A trigger stays set until the animator consumes it, so all four are reset before the new one
    // is set. Otherwise a leftover trigger from a quick earlier change could fire later and show
    // the wrong state.
    for (trx::String* name : {triggers->m_NormalTrigger, triggers->m_PressedTrigger, triggers->m_HighlightedTrigger, triggers->m_DisabledTrigger})
        call(reset, name);
    call(set, trigger);
}

void Selectable::StartColorTween(Color targetColor, bool instant)
{
    if (m_TargetGraphic == nullptr)
        return;
    // A duration of zero makes the change immediate; otherwise the fade time of the colour block
    // applies.
    m_TargetGraphic->CrossFadeColor(targetColor, instant ? 0.0f : m_Colors.m_FadeDuration, true, true);
}

bool Selectable::IsPressed()
{
    // Holding the button down is not enough: once the pointer slides off, the control is no longer
    // pressed, and sliding back on while still holding makes it pressed again.
    return IsActive() && m_IsPointerInside && m_IsPointerDown;
}

// Pressed takes precedence, so this is false while IsPressed holds. Otherwise the selected control
// is highlighted whatever the pointer does, and the event decides the remaining cases.
bool Selectable::IsHighlighted(BaseEventData* eventData)
{
    if (!IsActive() || IsPressed())
        return false;
    bool selected = m_HasSelection;
    if (eventData != nullptr && trx::IsInstanceOf(eventData, trx::ClassOf<PointerEventData>()))
    {
        NorvaEngine::GameObject* press = static_cast<PointerEventData*>(eventData)->get_pointerPress();
        NorvaEngine::GameObject* me = get_gameObject();
        // Three pointer cases count as highlighted: a press that began here and has moved outside,
        // the pointer inside after a press on this object was released, and the pointer inside
        // with no press at all. A pointer that arrives while another object is pressed does not
        // highlight this one.
        selected |= (m_IsPointerDown && !m_IsPointerInside && press == me) || (!m_IsPointerDown && m_IsPointerInside && press == me) ||
                    (!m_IsPointerDown && m_IsPointerInside && press == nullptr);
    }
    else
        selected |= m_IsPointerInside;
    return selected;
}

// Never stores the disabled state. That state is substituted only when shown, so the stored one is
// still there when the control becomes interactable again.
void Selectable::UpdateSelectionState(BaseEventData* eventData)
{
    if (IsPressed())
        m_CurrentSelectionState = kStatePressed;
    else if (IsHighlighted(eventData))
        m_CurrentSelectionState = kStateHighlighted;
    else
        m_CurrentSelectionState = kStateNormal;
}

// The handlers set their flag before calling this, so the flags stay up to date even when an
// inactive or non-interactable control returns early without a new state.
void Selectable::EvaluateAndTransitionToSelectionState(BaseEventData* eventData)
{
    if (!IsActive() || !IsInteractable())
        return;
    UpdateSelectionState(eventData);
    InternalEvaluateAndTransitionToSelectionState(false);
}

void Selectable::InternalEvaluateAndTransitionToSelectionState(bool instant)
{
    int32_t state = m_CurrentSelectionState;
    // Disabled overrides the stored state in a local copy only.
    if (IsActive() && !IsInteractable())
        state = kStateDisabled;
    DoStateTransition(state, instant);
}

void Selectable::OnPointerDown(PointerEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    if (eventData->button != kPointerLeft)
        return;
    EventSystem* system = EventSystem::get_current();
    // With navigation mode none a press does not select the control, yet the press itself is still
    // recorded below.
    if (IsInteractable() && m_Navigation.m_Mode != kNavigationNone && Alive(system))
        system->SetSelectedGameObject(get_gameObject(), eventData);
    m_IsPointerDown = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerUp(PointerEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    if (eventData->button != kPointerLeft)
        return;
    m_IsPointerDown = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerEnter(PointerEventData* eventData)
{
    m_IsPointerInside = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerExit(PointerEventData* eventData)
{
    m_IsPointerInside = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnSelect(BaseEventData* eventData)
{
    m_HasSelection = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnDeselect(BaseEventData* eventData)
{
    m_HasSelection = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::Select()
{
    EventSystem* system = EventSystem::get_current();
    // A request made while the event system is already changing the selection is dropped, not
    // queued, which prevents nested selection changes.
    if (!Alive(system) || system->get_alreadySelecting())
        return;
    system->SetSelected(get_gameObject());
}

// ---- navigation ---------------------------------------------------------------

Vector3 Selectable::GetPointOnRectEdge(NorvaEngine::RectTransform* rect, Vector2 dir)
{
    // Without a rect there is no edge to find, so the local origin is used.
    if (rect == nullptr)
        return Vector3::zero();
    // Dividing by the larger component pushes the direction out to the border of a square with
    // half-side 1. In a 200 by 100 rect centred on the origin, (0.5, -0.25) becomes (1, -0.5) and
    // gives the point (100, -25). A zero direction skips the division and gives the centre.
    if (dir.x != 0.0f || dir.y != 0.0f)
        dir = dir / std::max(std::fabs(dir.x), std::fabs(dir.y));
    const NorvaEngine::Rect r = rect->get_rect();
    const Vector2 center = r.get_center();
    return {center.x + r.width * dir.x * 0.5f, center.y + r.height * dir.y * 0.5f, 0.0f};
}

// Searches the shared list for the best control in a world-space direction, measuring from this
// control's edge to each candidate's centre. Returns null when nothing usable lies ahead.
Selectable* Selectable::FindSelectable(Vector3 dir)
{
    dir = dir.get_normalized();
    NorvaEngine::Transform* transform = get_transform();
    // The edge point is computed in local space, so the world direction is rotated back first;
    // TransformPoint then returns the result to world space.
    const Vector3 localDir = NorvaEngine::Quaternion::Inverse(transform->get_rotation()) * dir;
    const Vector3 pos = transform->TransformPoint(GetPointOnRectEdge(AsRectTransform(transform), {localDir.x, localDir.y}));
    float maxScore = -INFINITY;
    Selectable* bestPick = nullptr;
    trx::List<Selectable*>* all = get_allSelectables();
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        Selectable* candidate = all->get_Item(i);
        if (candidate == this || !Alive(candidate))
            continue;
        if (!candidate->IsInteractable() || candidate->m_Navigation.m_Mode == kNavigationNone)
            continue;
        NorvaEngine::Transform* candidateTransform = candidate->get_transform();
        NorvaEngine::RectTransform* candidateRect = AsRectTransform(candidateTransform);
        Vector3 center;
        if (candidateRect != nullptr)
        {
            const Vector2 c = candidateRect->get_rect().get_center();
            center = {c.x, c.y, 0.0f};
        }
        const Vector3 myVector = candidateTransform->TransformPoint(center) - pos;
        const float dot = Vector3::Dot(dir, myVector);
        // Rejects candidates behind or exactly sideways. It also catches a centre that coincides
        // with the start point, which would otherwise divide by zero below.
        if (dot <= 0.0f)
            continue;
        // This is the cosine of the angle divided by the distance, so near and well-aligned
        // candidates win. Moving right, a centre at offset (100, 0) scores 100 / 10000 = 0.01,
        // while one at (50, 20) scores 50 / 2900, about 0.017, and is preferred. On a tie the
        // earlier entry in the list stays.
        const float score = dot / myVector.get_sqrMagnitude();
        if (score > maxScore)
        {
            maxScore = score;
            bestPick = candidate;
        }
    }
    return bestPick;
}

namespace
{
// Explicit mode returns the assigned neighbour even when it is null and never falls back to a
// search. In the other modes the search runs only if the mode includes the bit of this axis. The
// local direction is turned by the control's rotation, so left means the control's own left.
Selectable* Neighbour(Selectable* self, Selectable* explicitNeighbour, int32_t axisBit, Vector3 localDirection)
{
    if (self->m_Navigation.m_Mode == kNavigationExplicit)
        return explicitNeighbour;
    if ((self->m_Navigation.m_Mode & axisBit) != 0)
        return self->FindSelectable(self->get_transform()->get_rotation() * localDirection);
    return nullptr;
}
} // namespace

Selectable* Selectable::FindSelectableOnLeft()
{
    return Neighbour(this, m_Navigation.m_SelectOnLeft, kNavigationHorizontal, Vector3::left());
}

Selectable* Selectable::FindSelectableOnRight()
{
    return Neighbour(this, m_Navigation.m_SelectOnRight, kNavigationHorizontal, Vector3::right());
}

Selectable* Selectable::FindSelectableOnUp()
{
    return Neighbour(this, m_Navigation.m_SelectOnUp, kNavigationVertical, Vector3::up());
}

Selectable* Selectable::FindSelectableOnDown()
{
    return Neighbour(this, m_Navigation.m_SelectOnDown, kNavigationVertical, Vector3::down());
}

void Selectable::Navigate(AxisEventData* eventData, Selectable* target)
{
    // If there is no live, active target, the event's selected object is left alone and the
    // selection stays where it is.
    if (Alive(target) && target->IsActive())
        eventData->set_selectedObject(target->get_gameObject());
}

// Turns a move into a change of value, but only along the control's own axis and only if no
// neighbour lies that way, since a neighbour takes the move as navigation. Returns false with the
// value untouched otherwise. The result is not clamped here.
bool Selectable::StepAlongAxis(int32_t moveDir, bool horizontal, bool reverse, float step, float& value)
{
    float sign = 0.0f;
    switch (moveDir)
    {
    case kMoveLeft:
        if (!horizontal || FindSelectableOnLeft() != nullptr)
            return false;
        sign = -1.0f;
        break;
    case kMoveRight:
        if (!horizontal || FindSelectableOnRight() != nullptr)
            return false;
        sign = 1.0f;
        break;
    case kMoveUp:
        if (horizontal || FindSelectableOnUp() != nullptr)
            return false;
        sign = 1.0f;
        break;
    case kMoveDown:
        if (horizontal || FindSelectableOnDown() != nullptr)
            return false;
        sign = -1.0f;
        break;
    default: return false;
    }
    // Right and up add the step and left and down subtract it, unless reversed. With value 0.5 and
    // step 0.1, a left move gives 0.4, or 0.6 when reverse is set.
    value = (sign > 0.0f) != reverse ? value + step : value - step;
    return true;
}

void Selectable::OnMove(AxisEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    // The finders are virtual, so a derived control can withhold a neighbour in some direction and
    // thereby keep the selection on itself for that move.
    switch (eventData->moveDir)
    {
    case kMoveRight: Navigate(eventData, FindSelectableOnRight()); break;
    case kMoveUp: Navigate(eventData, FindSelectableOnUp()); break;
    case kMoveLeft: Navigate(eventData, FindSelectableOnLeft()); break;
    case kMoveDown: Navigate(eventData, FindSelectableOnDown()); break;
    default: break;
    }
}

// ---- Button -----------------------------------------------------------------

ButtonClickEvent* ButtonClickEvent::New()
{
    auto* event = trx::New<ButtonClickEvent>();
    event->Construct();
    return event;
}

void Button::TrxMore(trx::ClassBuilder<Button> builder)
{
    static constexpr char kMenuEntry[] = "UI/Button";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Field("m_OnClick", &Button::m_OnClick, trx::kFieldPrivate, {Stored(), FormerName<kFormerOnClick>()})
        .Implements<IPointerClickHandler>()
        .Implements<ISubmitHandler>();
}

ButtonClickEvent* Button::get_onClick()
{
    // Created on demand, so listeners can be added and Press can invoke the event even if none was
    // stored.
    if (m_OnClick == nullptr)
        m_OnClick = ButtonClickEvent::New();
    return m_OnClick;
}

void Button::Press()
{
    if (!IsActive() || !IsInteractable())
        return;
    get_onClick()->Invoke();
}

void Button::OnPointerClick(PointerEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    if (eventData->button != kPointerLeft)
        return;
    Press();
}

// A submit has no pointer press to show, so the pressed look is played by hand and a coroutine
// ends it after the fade time.
void Button::OnSubmit(BaseEventData*)
{
    Press();
    // Checked again because a listener run by Press may have deactivated or disabled this button,
    // in which case neither the flash nor the coroutine should start.
    if (!IsActive() || !IsInteractable())
        return;
    DoStateTransition(kStatePressed, false);
    StartCoroutine(OnFinishSubmit().Get());
}

trx::Ref<trx::IEnumerator> Button::OnFinishSubmit()
{
    const float fadeTime = m_Colors.m_FadeDuration;
    float elapsedTime = 0.0f;
    while (elapsedTime < fadeTime)
    {
        // Unscaled time lets the flash end even while the game's time scale is zero. With a fade
        // of 0.1 and frames of 0.04, the sum reaches 0.04, 0.08 and 0.12, so the loop yields three
        // times. A fade of zero skips the wait entirely.
        elapsedTime += NorvaEngine::Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    // The state is read after the wait, not before it, so a pointer or selection change during the
    // flash is respected.
    DoStateTransition(m_CurrentSelectionState, false);
}
} // namespace NorvaUI

// These lines stand outside the namespace, which is why every class name is qualified.
TRX_DEFINE_CLASS(NorvaUI::Navigation)
TRX_DEFINE_CLASS(NorvaUI::ColorBlock)
TRX_DEFINE_CLASS(NorvaUI::SpriteState)
TRX_DEFINE_CLASS(NorvaUI::AnimationTriggers)
TRX_DEFINE_CLASS(NorvaUI::Selectable)
TRX_DEFINE_CLASS(NorvaUI::ButtonClickEvent)
TRX_DEFINE_CLASS(NorvaUI::Button)
