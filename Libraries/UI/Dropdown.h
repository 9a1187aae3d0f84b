/*
 * Ties three kinds of object together: DropdownOption records grouped in a DropdownOptionList, the
 * Dropdown that points at such a list, and the DropdownItem that sits on each row while the list
 * is open. Settings and option data outlast an opening, while the list object, its rows and the
 * blocker are made in Show and let go through Hide. Virtual create and destroy methods let a
 * subclass supply or reuse those temporary objects without touching the opening sequence.
 */
#pragma once
// Dropdown: a selectable showing the caption of its chosen option that,
// clicked or submitted, opens a list of every option made from an inactive
// template: each option is a copy of the template's item toggle, the list
// gets a sorting canvas above everything else and a transparent blocker
// over the whole canvas behind it closes the list on a click elsewhere.
// The list fades in and out; choosing an item raises onValueChanged with
// its index.
#include <cstdint>

#include "Libraries/NorvaEngine/Sprite.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/Selectable.h"
#include "Libraries/UI/Text.h"
#include "Libraries/UI/Toggle.h"
#include "Libraries/UI/Tweens.h"

namespace NorvaUI
{
// One entry of data with no link to the row that shows it. The setters only store, so changing an
// option already in use needs RefreshShownValue for the caption, and an open list keeps its old
// text.
class DropdownOption : public trx::Object
{
public:
    trx::String* m_Text = nullptr;
    NorvaEngine::Sprite* m_Image = nullptr;

    static DropdownOption* New(trx::String* text, NorvaEngine::Sprite* image);
    trx::String* get_text() { return m_Text; }
    void set_text(trx::String* value) { m_Text = value; }
    NorvaEngine::Sprite* get_image() { return m_Image; }
    void set_image(NorvaEngine::Sprite* value) { m_Image = value; }

    TRX_DECLARE_CLASS(DropdownOption, trx::Object)
    TRX_METHODS(get_text, set_text, get_image, set_image)
    static void TrxMore(trx::ClassBuilder<DropdownOption> builder);
};

// Wraps the list in an object of its own, which Dropdown stores as a single field. The getter
// replaces a null list with an empty one.
class DropdownOptionList : public trx::Object
{
public:
    trx::List<DropdownOption*>* m_Options = nullptr;

    static DropdownOptionList* New();
    trx::List<DropdownOption*>* get_options();
    void set_options(trx::List<DropdownOption*>* value) { m_Options = value; }

    TRX_DECLARE_CLASS(DropdownOptionList, trx::Object)
    TRX_METHODS(get_options, set_options)
    static void TrxMore(trx::ClassBuilder<DropdownOptionList> builder);
};

// Carries the chosen option's index as its argument, already clamped by set_value.
class DropdownValueEvent : public NorvaEngine::ScriptEventOf<int32_t>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};

// The behaviour on each item of the open list.
class DropdownItem : public BaseUIBehaviour, public IPointerEnterHandler, public ICancelHandler
{
public:
    // SetupTemplate fills these four for the template's item, and RelinkItem sets them again for
    // each copy. Text and image stay null when the dropdown has none assigned.
    Text* m_Text = nullptr;
    UIImage* m_Image = nullptr;
    NorvaEngine::RectTransform* m_RectTransform = nullptr;
    Toggle* m_Toggle = nullptr;

    void OnPointerEnter(PointerEventData* eventData) override;
    void OnCancel(BaseEventData* eventData) override;

    TRX_DECLARE_CLASS(DropdownItem, BaseUIBehaviour)
    TRX_METHODS(OnPointerEnter, OnCancel)
    static void TrxMore(trx::ClassBuilder<DropdownItem> builder);
};

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler
{
public:
    // The template must hold a child with a Toggle, and the item text and image, if assigned, must
    // lie on that child or below it. SetupTemplate checks this on opening.
    NorvaEngine::RectTransform* m_Template = nullptr;
    Text* m_CaptionText = nullptr;
    UIImage* m_CaptionImage = nullptr;
    Text* m_ItemText = nullptr;
    UIImage* m_ItemImage = nullptr;
    // Zero-based option index. Changes to the options do not adjust it, so it can lie past the end
    // until set_value stores a new one.
    int32_t m_Value = 0;
    DropdownOptionList* m_Options = nullptr;
    DropdownValueEvent* m_OnValueChanged = nullptr;

    // The open list, non-null from Show until the delayed destruction has finished.
    NorvaEngine::GameObject* m_Dropdown = nullptr;
    NorvaEngine::GameObject* m_Blocker = nullptr;
    // The rows of the open list in option order; emptied when the list is destroyed and again at
    // the next Show.
    trx::List<DropdownItem*>* m_Items = nullptr;
    TweenRunner<FloatTween>* m_AlphaTweenRunner = nullptr;
    // Tells Show that the template already has its item behaviour, canvas, raycaster and group, so
    // they are not added at each opening.
    bool validTemplate = false;

    NorvaEngine::RectTransform* get_template() { return m_Template; }
    void set_template(NorvaEngine::RectTransform* value);
    Text* get_captionText() { return m_CaptionText; }
    void set_captionText(Text* value);
    UIImage* get_captionImage() { return m_CaptionImage; }
    void set_captionImage(UIImage* value);
    Text* get_itemText() { return m_ItemText; }
    void set_itemText(Text* value);
    UIImage* get_itemImage() { return m_ItemImage; }
    void set_itemImage(UIImage* value);
    trx::List<DropdownOption*>* get_options();
    void set_options(trx::List<DropdownOption*>* value);
    DropdownValueEvent* get_onValueChanged();
    // Replaces the whole event, along with its listeners. After null, the getter builds a new,
    // empty one.
    void set_onValueChanged(DropdownValueEvent* value) { m_OnValueChanged = value; }
    int32_t get_value() { return m_Value; }
    void set_value(int32_t value);

    void RefreshShownValue();
    void AddOptions(trx::List<DropdownOption*>* options);
    void AddOptionTexts(trx::List<trx::String*>* options);
    void AddOptionImages(trx::List<NorvaEngine::Sprite*>* options);
    void ClearOptions();
    void Show();
    void Hide();
    // Stays true during the fade out, until the list object is really gone.
    bool IsExpanded() { return Alive(m_Dropdown); }

    void Awake() override;
    void OnPointerClick(PointerEventData* eventData) override;
    void OnSubmit(BaseEventData* eventData) override;
    void OnCancel(BaseEventData* eventData) override;
    // Called by Show as its last step, when m_Dropdown is already set. An override should return
    // an object that DestroyBlocker can dispose of, since Hide passes it there.
    virtual NorvaEngine::GameObject* CreateBlocker(NorvaEngine::Canvas* rootCanvas);
    virtual void DestroyBlocker(NorvaEngine::GameObject* blocker);
    virtual NorvaEngine::GameObject* CreateDropdownList(NorvaEngine::GameObject* templateObject);
    virtual void DestroyDropdownList(NorvaEngine::GameObject* dropdownList);
    virtual DropdownItem* CreateItem(DropdownItem* itemTemplate);
    // Empty because the rows are children of the list and go with it; an override that pools rows
    // can take them out here.
    virtual void DestroyItem(DropdownItem*) {}

private:
    void SetupTemplate();
    DropdownItem* AddItem(DropdownOption* option, DropdownItem* itemTemplate);
    void OnSelectItem(Toggle* toggle);
    void AlphaFadeList(float duration, float alpha);
    void AlphaFadeListFrom(float duration, float start, float end);
    void SetAlpha(float alpha);
    // A coroutine that must be started on this component to have any effect; the delay is in
    // unscaled seconds.
    trx::Ref<trx::IEnumerator> DelayedDestroyDropdownList(float delay);
    static NorvaEngine::Component* GetOrAddComponent(NorvaEngine::GameObject* gameObject, trx::SystemType* type);

public:
    TRX_DECLARE_CLASS(Dropdown, Selectable)
    UI_LATE_METHODS()
    static void TrxMore(trx::ClassBuilder<Dropdown> builder);
};
} // namespace NorvaUI
