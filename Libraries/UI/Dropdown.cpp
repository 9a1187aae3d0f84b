/*
 * Runs a selectable that shows one option and opens a temporary list of them. Show prepares the
 * template through SetupTemplate on first use, copies it, fills the copy through AddItem, lays the
 * items out and puts a blocker behind the list. A change on an item's toggle reaches OnSelectItem,
 * which stores the index through set_value and calls Hide; Hide fades the list and leaves its
 * destruction to a coroutine. m_Dropdown is the shared sign that a list exists. Awake has to run
 * before Show, because it makes the item list and the tween runner.
 */
#include "Libraries/UI/Dropdown.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/Containers.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/Raycasters.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
using NorvaEngine::GameObject;
using NorvaEngine::RectTransform;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// Seconds for both the fade in and the fade out. Hide also passes it as the wait before
// destruction, so a longer fade keeps the list object alive for just as long.
constexpr float kFadeTime = 0.15f;
// Sorting order of the list's canvas. CreateBlocker takes one less, 29999, which puts the blocker
// directly under the list.
constexpr int32_t kListSortingOrder = 30000;
constexpr const char* kListName = "Dropdown List";
constexpr const char* kBlockerName = "Blocker";
constexpr const char* kItemPrefix = "Item ";
constexpr const char* kItemSeparator = ": ";

DropdownOption* NoOption()
{
    // One shared option with neither text nor image stands in when there are no options. It is
    // made on first use, and as callers get the same object, they must not write to it.
    static DropdownOption* s_None = nullptr;
    if (s_None == nullptr)
        s_None = DropdownOption::New(nullptr, nullptr);
    return s_None;
}

// The component of the given class at the place in copyRoot's tree that
// part has in sourceRoot's, or null.
NorvaEngine::Component* Counterpart(NorvaEngine::Component* part, NorvaEngine::Transform* sourceRoot, NorvaEngine::Transform* copyRoot,
                                    trx::SystemType* type)
{
    if (!Alive(part) || !Alive(sourceRoot) || !Alive(copyRoot))
        return nullptr;
    // Child indices are collected from the part up to the source root and then replayed backwards
    // from the copy root. A part that is child 2 of the root's child 0 gives {2, 0}, walked as 0
    // and then 2. A part on the root itself gives an empty path and so the copy root.
    std::vector<int32_t> path;
    NorvaEngine::Transform* at = part->get_transform();
    while (Alive(at) && NorvaEngine::Object::op_Inequality(at, sourceRoot))
    {
        NorvaEngine::Transform* parent = at->get_parent();
        // Running out of parents means the part does not lie under sourceRoot, so it has no
        // counterpart.
        if (!Alive(parent))
            return nullptr;
        int32_t index = -1;
        for (int32_t i = 0; i < parent->get_childCount() && index < 0; ++i)
            if (NorvaEngine::Object::op_Equality(parent->GetChild(i), at))
                index = i;
        path.push_back(index);
        at = parent;
    }
    NorvaEngine::Transform* copy = copyRoot;
    // An index that is -1 or past the copy's children ends the walk with null, so trees of
    // different shape give no result instead of a wrong one.
    for (auto it = path.rbegin(); it != path.rend() && Alive(copy); ++it)
        copy = *it >= 0 && *it < copy->get_childCount() ? copy->GetChild(*it) : nullptr;
    return Alive(copy) ? copy->get_gameObject()->GetComponent(type) : nullptr;
}

// A copied item points at its own toggle, text and image, found where the
// source item has them.
void RelinkItem(DropdownItem* copy, DropdownItem* source)
{
    NorvaEngine::Transform* sourceRoot = source->get_transform();
    NorvaEngine::Transform* copyRoot = copy->get_transform();
    // SetupTemplate puts the item behaviour on the toggle's own object, so the toggle is found
    // there directly. The text and image may sit deeper and need the path; a source without one
    // leaves the copy's pointer null.
    copy->m_Toggle = static_cast<Toggle*>(copy->get_gameObject()->GetComponent(TypeOf<Toggle>()));
    copy->m_RectTransform = AsRectTransform(copyRoot);
    copy->m_Text = static_cast<Text*>(Counterpart(source->m_Text, sourceRoot, copyRoot, TypeOf<Text>()));
    copy->m_Image = static_cast<UIImage*>(Counterpart(source->m_Image, sourceRoot, copyRoot, TypeOf<UIImage>()));
}

void LogErrorWith(const char* message, NorvaEngine::Object* context)
{
    NorvaEngine::Debug::LogErrorWithContext(trx::String::FromUtf8(message), context);
}
} // namespace

// ---- options ----------------------------------------------------------------------

DropdownOption* DropdownOption::New(trx::String* text, NorvaEngine::Sprite* image)
{
    DropdownOption* option = trx::New<DropdownOption>();
    option->m_Text = text;
    option->m_Image = image;
    return option;
}

void DropdownOption::TrxMore(trx::ClassBuilder<DropdownOption> builder)
{
    builder.Flags(trx::kTypeSerializable)
        .Field("m_Text", &DropdownOption::m_Text, trx::kFieldPrivate, {Stored()})
        .Field("m_Image", &DropdownOption::m_Image, trx::kFieldPrivate, {Stored()});
}

DropdownOptionList* DropdownOptionList::New()
{
    DropdownOptionList* list = trx::New<DropdownOptionList>();
    list->m_Options = trx::List<DropdownOption*>::New();
    return list;
}

trx::List<DropdownOption*>* DropdownOptionList::get_options()
{
    // A null list is replaced here, so callers can use the result without a null check, even after
    // set_options was given null.
    if (m_Options == nullptr)
        m_Options = trx::List<DropdownOption*>::New();
    return m_Options;
}

void DropdownOptionList::TrxMore(trx::ClassBuilder<DropdownOptionList> builder)
{
    builder.Flags(trx::kTypeSerializable).Field("m_Options", &DropdownOptionList::m_Options, trx::kFieldPrivate, {Stored()});
}

void DropdownValueEvent::TrxDescribeInstance(trx::Class* klass)
{
    DescribeNamedSubclass<DropdownValueEvent, NorvaEngine::ScriptEventOf<int32_t>>(klass, "DropdownEvent");
}

// ---- items --------------------------------------------------------------------------

void DropdownItem::TrxMore(trx::ClassBuilder<DropdownItem> builder)
{
    builder.Field("m_Text", &DropdownItem::m_Text, trx::kFieldPrivate, {Stored()})
        .Field("m_Image", &DropdownItem::m_Image, trx::kFieldPrivate, {Stored()})
        .Field("m_RectTransform", &DropdownItem::m_RectTransform, trx::kFieldPrivate, {Stored()})
        .Field("m_Toggle", &DropdownItem::m_Toggle, trx::kFieldPrivate, {Stored()})
        .Implements<IPointerEnterHandler>()
        .Implements<ICancelHandler>();
}

void DropdownItem::OnPointerEnter(PointerEventData*)
{
    // Hovering moves the selection, so the pointer and the keyboard or pad act on the same item.
    if (EventSystem* system = EventSystem::get_current(); Alive(system))
        system->SetSelected(get_gameObject());
}

void DropdownItem::OnCancel(BaseEventData*)
{
    // The open list hangs under the template's parent, so a search up the tree meets the dropdown
    // when the template lies beneath it. Without one, cancel does nothing.
    auto* dropdown = static_cast<Dropdown*>(get_gameObject()->GetComponentInParent(TypeOf<Dropdown>()));
    if (Alive(dropdown))
        dropdown->Hide();
}

// ---- dropdown -----------------------------------------------------------------------

void Dropdown::TrxMore(trx::ClassBuilder<Dropdown> builder)
{
    static constexpr char kMenuEntry[] = "UI/Dropdown";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    // The fields from m_Dropdown on carry no Stored() mark: they describe the open list and are
    // filled again by Awake, SetupTemplate and Show.
    builder.Field("m_Template", &Dropdown::m_Template, trx::kFieldPrivate, {Stored()})
        .Field("m_CaptionText", &Dropdown::m_CaptionText, trx::kFieldPrivate, {Stored()})
        .Field("m_CaptionImage", &Dropdown::m_CaptionImage, trx::kFieldPrivate, {Stored()})
        .Field("m_ItemText", &Dropdown::m_ItemText, trx::kFieldPrivate, {Stored()})
        .Field("m_ItemImage", &Dropdown::m_ItemImage, trx::kFieldPrivate, {Stored()})
        .Field("m_Value", &Dropdown::m_Value, trx::kFieldPrivate, {Stored()})
        .Field("m_Options", &Dropdown::m_Options, trx::kFieldPrivate, {Stored()})
        .Field("m_OnValueChanged", &Dropdown::m_OnValueChanged, trx::kFieldPrivate, {Stored()})
        .Field("m_Dropdown", &Dropdown::m_Dropdown, trx::kFieldPrivate)
        .Field("m_Blocker", &Dropdown::m_Blocker, trx::kFieldPrivate)
        .Field("m_Items", &Dropdown::m_Items, trx::kFieldPrivate)
        .Field("m_AlphaTweenRunner", &Dropdown::m_AlphaTweenRunner, trx::kFieldPrivate)
        .Field("validTemplate", &Dropdown::validTemplate, trx::kFieldPrivate)
        .Implements<IPointerClickHandler>()
        .Implements<ISubmitHandler>()
        .Implements<ICancelHandler>();
}

UI_METHODS_OF(Dropdown, get_template, set_template, get_captionText, set_captionText, get_captionImage, set_captionImage, get_itemText,
              set_itemText, get_itemImage, set_itemImage, get_options, set_options, get_onValueChanged, set_onValueChanged, get_value,
              set_value, RefreshShownValue, AddOptions, AddOptionTexts, AddOptionImages, ClearOptions, Show, Hide, OnPointerClick, OnSubmit,
              OnCancel)

void Dropdown::set_template(RectTransform* value)
{
    m_Template = value;
    RefreshShownValue();
}

void Dropdown::set_captionText(Text* value)
{
    m_CaptionText = value;
    RefreshShownValue();
}

void Dropdown::set_captionImage(UIImage* value)
{
    m_CaptionImage = value;
    RefreshShownValue();
}

void Dropdown::set_itemText(Text* value)
{
    m_ItemText = value;
    RefreshShownValue();
}

void Dropdown::set_itemImage(UIImage* value)
{
    m_ItemImage = value;
    RefreshShownValue();
}

trx::List<DropdownOption*>* Dropdown::get_options()
{
    // The holder is made on demand, as its inner list is, so the methods here can read the count
    // without testing for null.
    if (m_Options == nullptr)
        m_Options = DropdownOptionList::New();
    return m_Options->get_options();
}

void Dropdown::set_options(trx::List<DropdownOption*>* value)
{
    if (m_Options == nullptr)
        m_Options = DropdownOptionList::New();
    // The caller's list is kept by pointer. Later changes made straight to that list show in the
    // caption only after another RefreshShownValue.
    m_Options->set_options(value);
    RefreshShownValue();
}

DropdownValueEvent* Dropdown::get_onValueChanged()
{
    if (m_OnValueChanged == nullptr)
    {
        // Made on first use and constructed before it is handed out, so set_value can invoke it
        // even if nobody has added a listener.
        m_OnValueChanged = trx::New<DropdownValueEvent>();
        m_OnValueChanged->Construct();
    }
    return m_OnValueChanged;
}

void Dropdown::set_value(int32_t value)
{
    trx::List<DropdownOption*>* options = get_options();
    // While playing, an unchanged value or an empty option list ends here, with no event raised.
    // Outside play mode the call goes on, so the caption is brought up to date even for the same
    // value.
    if (NorvaEngine::Application::get_isPlaying() && (value == m_Value || options->get_Count() == 0))
        return;
    // With three options, 7 becomes 2 and -4 becomes 0. The inner max keeps the upper bound at 0
    // for an empty list, since clamp needs a low bound no greater than the high one.
    m_Value = std::clamp(value, 0, std::max(0, options->get_Count() - 1));
    // The caption is refreshed before the event goes out, so listeners already see the new choice
    // on screen.
    RefreshShownValue();
    get_onValueChanged()->Invoke(m_Value);
}

void Dropdown::RefreshShownValue()
{
    trx::List<DropdownOption*>* options = get_options();
    DropdownOption* shown = NoOption();
    // The index is clamped for display and m_Value stays as it is: with m_Value 4 and two options,
    // option 1 is shown. An empty list keeps the blank option chosen above.
    if (options->get_Count() > 0)
        shown = options->get_Item(std::clamp(m_Value, 0, options->get_Count() - 1));
    if (Alive(m_CaptionText))
        m_CaptionText->set_text(shown != nullptr && shown->m_Text != nullptr ? shown->m_Text : trx::String::Empty());
    if (Alive(m_CaptionImage))
    {
        NorvaEngine::Sprite* sprite = shown != nullptr ? shown->m_Image : nullptr;
        m_CaptionImage->set_sprite(sprite);
        // The image is switched off when there is no sprite, so that no empty graphic is drawn in
        // the caption.
        m_CaptionImage->set_enabled(Alive(sprite));
    }
}

void Dropdown::AddOptions(trx::List<DropdownOption*>* options)
{
    if (options == nullptr)
        return;
    trx::List<DropdownOption*>* list = get_options();
    // The option objects themselves are added, not copies, so a later change to one affects both
    // lists.
    for (int32_t i = 0; i < options->get_Count(); ++i)
        list->Add(options->get_Item(i));
    RefreshShownValue();
}

void Dropdown::AddOptionTexts(trx::List<trx::String*>* options)
{
    if (options == nullptr)
        return;
    trx::List<DropdownOption*>* list = get_options();
    // Each text gets its own option with no image; a null text is accepted and shown as an empty
    // string.
    for (int32_t i = 0; i < options->get_Count(); ++i)
        list->Add(DropdownOption::New(options->get_Item(i), nullptr));
    RefreshShownValue();
}

void Dropdown::AddOptionImages(trx::List<NorvaEngine::Sprite*>* options)
{
    if (options == nullptr)
        return;
    trx::List<DropdownOption*>* list = get_options();
    for (int32_t i = 0; i < options->get_Count(); ++i)
        list->Add(DropdownOption::New(nullptr, options->get_Item(i)));
    RefreshShownValue();
}

void Dropdown::ClearOptions()
{
    // m_Value is kept. The caption goes blank now, and options added later show the old index
    // again, clamped to the new count.
    get_options()->Clear();
    RefreshShownValue();
}

void Dropdown::Awake()
{
    Selectable::Awake();
    // Show clears and fills this list without a null test, so it must exist before the first
    // opening.
    if (m_Items == nullptr)
        m_Items = trx::List<DropdownItem*>::New();
    // The runner has to be tied to this component before any fade starts; without a runner
    // AlphaFadeListFrom returns at once and the list gets no fade.
    m_AlphaTweenRunner = TweenRunner<FloatTween>::New();
    m_AlphaTweenRunner->Init(this);
    if (Alive(m_CaptionImage))
        m_CaptionImage->set_enabled(Alive(m_CaptionImage->get_sprite()));
    // The template is only a pattern for copies and stays hidden except while SetupTemplate or
    // Show works on it.
    if (Alive(m_Template))
        m_Template->get_gameObject()->SetActive(false);
}

void Dropdown::OnPointerClick(PointerEventData*)
{
    Show();
}

void Dropdown::OnSubmit(BaseEventData*)
{
    Show();
}

void Dropdown::OnCancel(BaseEventData*)
{
    Hide();
}

NorvaEngine::Component* Dropdown::GetOrAddComponent(GameObject* gameObject, trx::SystemType* type)
{
    NorvaEngine::Component* found = gameObject->GetComponent(type);
    return Alive(found) ? found : gameObject->AddComponent(type);
}

void Dropdown::SetupTemplate()
{
    // Set to true only at the very end, so a failed attempt leaves it false and the next Show
    // tries, and reports, again.
    validTemplate = false;
    if (!Alive(m_Template))
    {
        LogErrorWith("The dropdown template is not assigned. The template needs to be assigned and must have a child GameObject with a Toggle component serving as the item.", this);
        return;
    }
    GameObject* templateObject = m_Template->get_gameObject();
    // The template is active while its toggle is searched for and its components are added, and
    // goes back to inactive on both ways out.
    templateObject->SetActive(true);
    auto* itemToggle = static_cast<Toggle*>(templateObject->GetComponentInChildren(TypeOf<Toggle>()));
    const char* problem = nullptr;
    // The order of the tests matters: the later ones use itemToggle and are reached only when it
    // exists. A toggle on the template root is refused because the item has to be a child that can
    // be repeated.
    if (!Alive(itemToggle) || NorvaEngine::Object::op_Equality(itemToggle->get_transform(), m_Template))
        problem = "The dropdown template is not valid. The template must have a child GameObject with a Toggle component serving as the item.";
    else if (AsRectTransform(itemToggle->get_transform()->get_parent()) == nullptr)
        problem = "The dropdown template is not valid. The child GameObject with a Toggle component (the item) must have a RectTransform on its parent.";
    else if (Alive(m_ItemText) && !m_ItemText->get_transform()->IsChildOf(itemToggle->get_transform()))
        problem = "The dropdown template is not valid. The Item Text must be on the item GameObject or children of it.";
    else if (Alive(m_ItemImage) && !m_ItemImage->get_transform()->IsChildOf(itemToggle->get_transform()))
        problem = "The dropdown template is not valid. The Item Image must be on the item GameObject or children of it.";
    if (problem != nullptr)
    {
        LogErrorWith(problem, m_Template);
        // An invalid template is hidden again before leaving, or the pattern would stay visible in
        // the scene.
        templateObject->SetActive(false);
        return;
    }
    // The item behaviour is added to the template itself, so each copied list already contains
    // one. This happens once per successful setup, because Show skips SetupTemplate after that.
    auto* item = static_cast<DropdownItem*>(itemToggle->get_gameObject()->AddComponent(TypeOf<DropdownItem>()));
    item->m_Text = m_ItemText;
    item->m_Image = m_ItemImage;
    item->m_Toggle = itemToggle;
    item->m_RectTransform = AsRectTransform(itemToggle->get_transform());
    auto* canvas = static_cast<NorvaEngine::Canvas*>(GetOrAddComponent(templateObject, TypeOf<NorvaEngine::Canvas>()));
    // An order of its own lets the list be drawn over its surroundings and not at its place in the
    // parent canvas.
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(kListSortingOrder);
    GetOrAddComponent(templateObject, TypeOf<GraphicRaycaster>());
    // SetAlpha fades the list through this group, so one value covers the background and all the
    // items.
    GetOrAddComponent(templateObject, TypeOf<NorvaEngine::CanvasGroup>());
    templateObject->SetActive(false);
    validTemplate = true;
}

void Dropdown::Show()
{
    // A list that is still fading out counts as open, since m_Dropdown is cleared only when the
    // coroutine ends. A click during those 0.15 seconds therefore opens nothing.
    if (!IsActive() || !IsInteractable() || Alive(m_Dropdown))
        return;
    if (!validTemplate)
    {
        SetupTemplate();
        if (!validTemplate)
            return;
    }
    NorvaEngine::Canvas* rootCanvas = nullptr;
    {
        trx::Array<NorvaEngine::Component*>* canvases = get_gameObject()->GetComponentsInParent(TypeOf<NorvaEngine::Canvas>());
        // With no canvas above the dropdown there is nothing to hold the blocker or to bound the
        // list, so nothing is opened.
        if (canvases == nullptr || canvases->Length() == 0)
            return;
        // The first canvas found serves both as the bounds for the flip test and as the parent of
        // the blocker.
        rootCanvas = static_cast<NorvaEngine::Canvas*>((*canvases)[0]);
    }
    m_Template->get_gameObject()->SetActive(true);
    // m_Dropdown is set before the rest of the work because the fade and CreateBlocker read it.
    m_Dropdown = CreateDropdownList(m_Template->get_gameObject());
    m_Dropdown->set_name(trx::String::FromUtf8(kListName));
    m_Dropdown->SetActive(true);
    RectTransform* dropdownRect = AsRectTransform(m_Dropdown->get_transform());
    // Sharing the template's parent puts the copy in the same layout space, so the template's
    // anchors and position hold for it too.
    dropdownRect->SetParentKeeping(m_Template->get_transform()->get_parent(), false);

    auto* itemTemplate = static_cast<DropdownItem*>(m_Dropdown->GetComponentInChildren(TypeOf<DropdownItem>()));
    if (!Alive(itemTemplate))
        return;
    // The copied behaviour is pointed at the parts inside the new list; otherwise, later writes
    // could land on the template's text and image.
    if (auto* sourceItem = static_cast<DropdownItem*>(m_Template->get_gameObject()->GetComponentInChildren(TypeOf<DropdownItem>())))
        RelinkItem(itemTemplate, sourceItem);
    RectTransform* content = AsRectTransform(itemTemplate->m_RectTransform->get_parent());
    itemTemplate->m_RectTransform->get_gameObject()->SetActive(true);
    // The gaps around the item pattern are measured before anything moves. Take content with y
    // from -28 to 0 and an item with y from -10 to 10 at local y -14: offsetMin.y is -10 + 28 - 14
    // = 4 and offsetMax.y is 10 - 0 - 14 = -4, a gap of 4 on each side.
    const NorvaEngine::Rect contentRect = content->get_rect();
    const NorvaEngine::Rect itemRect = itemTemplate->m_RectTransform->get_rect();
    const Vector3 itemLocal = itemTemplate->m_RectTransform->get_localPosition();
    const Vector2 offsetMin{itemRect.get_min().x - contentRect.get_min().x + itemLocal.x, itemRect.get_min().y - contentRect.get_min().y + itemLocal.y};
    const Vector2 offsetMax{itemRect.get_max().x - contentRect.get_max().x + itemLocal.x, itemRect.get_max().y - contentRect.get_max().y + itemLocal.y};
    const Vector2 itemSize = itemRect.get_size();

    // Item names and the layout below depend on this count, so entries from an earlier opening
    // must go first.
    m_Items->Clear();
    Toggle* previous = nullptr;
    trx::List<DropdownOption*>* options = get_options();
    for (int32_t i = 0; i < options->get_Count(); ++i)
    {
        DropdownItem* item = AddItem(options->get_Item(i), itemTemplate);
        // An item that could not be made is left out, and the neighbours on either side are linked
        // to each other.
        if (!Alive(item))
            continue;
        Toggle* toggle = item->m_Toggle;
        // The state is set before the listener is added, so marking the current choice does not
        // reach OnSelectItem and close the list again.
        toggle->set_isOn(m_Value == i);
        Dropdown* self = this;
        toggle->get_onValueChanged()->AddListener(
            trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<bool>>([self, toggle](bool) { self->OnSelectItem(toggle); }));
        // Selecting the current choice makes keyboard or pad movement start from it.
        if (toggle->get_isOn())
            toggle->Select();
        if (previous != nullptr)
        {
            // Navigation is read into locals, changed and written back for both toggles. With
            // three items, down from 0 leads to 1 and up from 1 leads to 0, and the next pass
            // links 1 and 2 alike. A lone item keeps the template's navigation.
            Navigation previousNavigation = previous->get_navigation();
            Navigation navigation = toggle->get_navigation();
            previousNavigation.m_Mode = kNavigationExplicit;
            navigation.m_Mode = kNavigationExplicit;
            previousNavigation.m_SelectOnDown = toggle;
            previousNavigation.m_SelectOnRight = toggle;
            navigation.m_SelectOnLeft = previous;
            navigation.m_SelectOnUp = previous;
            previous->set_navigation(previousNavigation);
            toggle->set_navigation(navigation);
        }
        previous = toggle;
    }

    Vector2 sizeDelta = content->get_sizeDelta();
    // With the gaps of 4 from above and three items 20 high, this gives 4 + 20 * 3 + 4 = 68.
    // offsetMax.y is subtracted because the upper gap comes out negative. The result is the full
    // height when the content's vertical anchors coincide.
    sizeDelta.y = offsetMin.y + itemSize.y * float(m_Items->get_Count()) - offsetMax.y;
    content->set_sizeDelta(sizeDelta);
    const float extra = dropdownRect->get_rect().height - content->get_rect().height;
    // A list 150 high around content 68 high has 82 to spare and shrinks to 68. Content taller
    // than the list leaves the list's size alone.
    if (extra > 0.0f)
    {
        Vector2 listSize = dropdownRect->get_sizeDelta();
        listSize.y -= extra;
        dropdownRect->set_sizeDelta(listSize);
    }

    // A list that would leave its canvas opens the other way.
    trx::Array<Vector3>* corners = trx::Array<Vector3>::New(4);
    dropdownRect->GetWorldCorners(corners);
    RectTransform* canvasRect = AsRectTransform(rootCanvas->get_transform());
    const NorvaEngine::Rect rootRect = canvasRect->get_rect();
    // Axis 0 is horizontal and axis 1 vertical. They are tested apart, so a list that sticks out
    // at the bottom is flipped vertically and keeps its horizontal side.
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        bool outside = false;
        for (int64_t i = 0; i < 4; ++i)
        {
            // Corners are brought into the canvas's local space, where its rect is an upright box
            // even if the canvas is scaled or rotated in the world.
            const Vector3 corner = canvasRect->InverseTransformPoint((*corners)[i]);
            const float value = axis == 0 ? corner.x : corner.y;
            const float low = axis == 0 ? rootRect.get_min().x : rootRect.get_min().y;
            const float high = axis == 0 ? rootRect.get_max().x : rootRect.get_max().y;
            if (value < low || value > high)
            {
                outside = true;
                break;
            }
        }
        if (outside)
            NorvaEngine::RectTransformUtility::FlipLayoutOnAxis(dropdownRect, axis, false, false);
    }

    const int32_t count = m_Items->get_Count();
    for (int32_t k = 0; k < count; ++k)
    {
        RectTransform* itemRectTransform = m_Items->get_Item(k)->m_RectTransform;
        Vector2 anchorMin = itemRectTransform->get_anchorMin();
        Vector2 anchorMax = itemRectTransform->get_anchorMax();
        // Both vertical anchors go to the content's bottom edge, which makes position.y a distance
        // from that edge and sizeDelta.y the plain height.
        anchorMin.y = 0.0f;
        anchorMax.y = 0.0f;
        itemRectTransform->set_anchorMin(anchorMin);
        itemRectTransform->set_anchorMax(anchorMax);
        Vector2 position = itemRectTransform->get_anchoredPosition();
        // Places count from the bottom, so the first option ends up on top. With three items 20
        // high, a gap of 4 and a pivot of 0.5, item 0 lands at 4 + 40 + 10 = 54 and item 2 at 4 +
        // 0 + 10 = 14.
        position.y = offsetMin.y + itemSize.y * float(count - 1 - k) + itemSize.y * itemRectTransform->get_pivot().y;
        itemRectTransform->set_anchoredPosition(position);
        Vector2 size = itemRectTransform->get_sizeDelta();
        size.y = itemSize.y;
        itemRectTransform->set_sizeDelta(size);
    }

    AlphaFadeListFrom(kFadeTime, 0.0f, 1.0f);
    // Both patterns are hidden only now that the items have been copied from them. The item
    // template stays in the list as an inactive child, which OnSelectItem counts on.
    m_Template->get_gameObject()->SetActive(false);
    itemTemplate->get_gameObject()->SetActive(false);
    // Comes after the list is complete, because the blocker takes its layer and order from the
    // list's canvas.
    m_Blocker = CreateBlocker(rootCanvas);
}

DropdownItem* Dropdown::AddItem(DropdownOption* option, DropdownItem* itemTemplate)
{
    DropdownItem* item = CreateItem(itemTemplate);
    // CreateItem can be overridden, so its result is tested before use.
    if (!Alive(item))
        return nullptr;
    // Done before the toggle, text and image are written, so that the writes below reach this
    // copy's own parts.
    RelinkItem(item, itemTemplate);
    item->m_RectTransform->SetParentKeeping(itemTemplate->m_RectTransform->get_parent(), false);
    GameObject* itemObject = item->get_gameObject();
    itemObject->SetActive(true);
    // The count before the item is added is its index, giving names such as "Item 0: Red", or just
    // "Item 0" for an option without text.
    std::string name = kItemPrefix + std::to_string(m_Items->get_Count());
    if (option != nullptr && option->m_Text != nullptr)
        name += kItemSeparator + option->m_Text->ToUtf8();
    itemObject->set_name(trx::String::FromUtf8(name));
    // Starts each copy switched off, whatever the template's toggle shows; Show then turns on the
    // one that matches m_Value.
    if (Alive(item->m_Toggle))
        item->m_Toggle->set_isOn(false);
    if (Alive(item->m_Text))
        item->m_Text->set_text(option != nullptr && option->m_Text != nullptr ? option->m_Text : trx::String::Empty());
    if (Alive(item->m_Image))
    {
        NorvaEngine::Sprite* sprite = option != nullptr ? option->m_Image : nullptr;
        item->m_Image->set_sprite(sprite);
        item->m_Image->set_enabled(Alive(sprite));
    }
    m_Items->Add(item);
    return item;
}

DropdownItem* Dropdown::CreateItem(DropdownItem* itemTemplate)
{
    return static_cast<DropdownItem*>(NorvaEngine::Object::Instantiate(itemTemplate));
}

GameObject* Dropdown::CreateDropdownList(GameObject* templateObject)
{
    return static_cast<GameObject*>(NorvaEngine::Object::Instantiate(templateObject));
}

void Dropdown::DestroyDropdownList(GameObject* dropdownList)
{
    NorvaEngine::Object::Destroy(dropdownList);
}

GameObject* Dropdown::CreateBlocker(NorvaEngine::Canvas* rootCanvas)
{
    auto* blocker = trx::New<GameObject>();
    blocker->ConstructWithName(trx::String::FromUtf8(kBlockerName));
    auto* rect = static_cast<RectTransform*>(blocker->AddComponent(TypeOf<RectTransform>()));
    rect->SetParentKeeping(rootCanvas->get_transform(), false);
    // Anchors at opposite corners with a zero size difference stretch the blocker over its whole
    // parent canvas.
    rect->set_anchorMin(Vector2{0.0f, 0.0f});
    rect->set_anchorMax(Vector2{1.0f, 1.0f});
    rect->set_sizeDelta(Vector2{0.0f, 0.0f});
    auto* canvas = static_cast<NorvaEngine::Canvas*>(blocker->AddComponent(TypeOf<NorvaEngine::Canvas>()));
    canvas->set_overrideSorting(true);
    auto* listCanvas = static_cast<NorvaEngine::Canvas*>(m_Dropdown->GetComponent(TypeOf<NorvaEngine::Canvas>()));
    if (Alive(listCanvas))
    {
        // Using the list's own layer matters because the layer is compared before the order; one
        // step lower in the same layer keeps the items clickable above the blocker.
        canvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
        canvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
    }
    blocker->AddComponent(TypeOf<GraphicRaycaster>());
    auto* image = static_cast<UIImage*>(blocker->AddComponent(TypeOf<UIImage>()));
    // Fully transparent, but still a graphic that the raycaster can hit, which the button needs to
    // receive clicks.
    image->set_color(NorvaEngine::Color{0.0f, 0.0f, 0.0f, 0.0f});
    auto* button = static_cast<Button*>(blocker->AddComponent(TypeOf<Button>()));
    Dropdown* self = this;
    button->get_onClick()->AddListener(trx::MakeClosureDelegate<NorvaEngine::ScriptAction>([self]() { self->Hide(); }));
    return blocker;
}

void Dropdown::DestroyBlocker(GameObject* blocker)
{
    NorvaEngine::Object::Destroy(blocker);
}

void Dropdown::OnSelectItem(Toggle* toggle)
{
    // Picking the option that is already chosen switches its toggle off. It is turned back on, so
    // the click counts as choosing that option again.
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    NorvaEngine::Transform* parent = toggle->get_transform()->get_parent();
    int32_t selected = -1;
    if (parent != nullptr)
        for (int32_t i = 0; i < parent->get_childCount(); ++i)
            if (NorvaEngine::Object::op_Equality(parent->GetChild(i), toggle->get_transform()))
            {
                selected = i;
                break;
            }
    // Index 0 among the item's siblings is the item template.
    if (selected <= 0)
        return;
    // The template takes up one place, so the item at sibling index 4 stands for option 3. This
    // holds as long as the items keep the order in which Show added them.
    set_value(selected - 1);
    Hide();
}

void Dropdown::Hide()
{
    if (Alive(m_Dropdown))
    {
        // The list stays in place while it fades; the coroutine removes it once the same time has
        // passed.
        AlphaFadeList(kFadeTime, 0.0f);
        if (IsActive())
            StartCoroutine(DelayedDestroyDropdownList(kFadeTime).Get());
    }
    // The blocker goes at once and not after the fade, so the rest of the interface takes clicks
    // again straight away.
    if (Alive(m_Blocker))
        DestroyBlocker(m_Blocker);
    m_Blocker = nullptr;
    // The selection returns to the dropdown, since the item that held it is about to disappear.
    Select();
}

trx::Ref<trx::IEnumerator> Dropdown::DelayedDestroyDropdownList(float delay)
{
    // Unscaled time matches the fade, which ignores the time scale, so the list also closes while
    // the game is paused with a time scale of 0.
    const float until = NorvaEngine::Time::get_unscaledTime() + delay;
    while (NorvaEngine::Time::get_unscaledTime() < until)
        co_yield nullptr;
    // Items are offered to DestroyItem before the list goes, so an override can take them back
    // while they still exist.
    for (int32_t i = 0; i < m_Items->get_Count(); ++i)
        if (DropdownItem* item = m_Items->get_Item(i); Alive(item))
            DestroyItem(item);
    m_Items->Clear();
    if (Alive(m_Dropdown))
        DestroyDropdownList(m_Dropdown);
    // From here on Show accepts a new opening.
    m_Dropdown = nullptr;
}

void Dropdown::AlphaFadeList(float duration, float alpha)
{
    if (!Alive(m_Dropdown))
        return;
    auto* group = static_cast<NorvaEngine::CanvasGroup*>(m_Dropdown->GetComponent(TypeOf<NorvaEngine::CanvasGroup>()));
    // Starting from the current alpha avoids a jump when the list is closed during its fade in: at
    // 0.4 it fades from 0.4 to 0. Without a group, 1 is assumed.
    AlphaFadeListFrom(duration, Alive(group) ? group->get_alpha() : 1.0f, alpha);
}

void Dropdown::AlphaFadeListFrom(float duration, float start, float end)
{
    // Equal ends need no tween, so nothing is started and the alpha stays as it is.
    if (end == start || m_AlphaTweenRunner == nullptr)
        return;
    FloatTween tween;
    tween.m_Duration = duration;
    tween.m_StartValue = start;
    tween.m_TargetValue = end;
    tween.m_IgnoreTimeScale = true;
    Dropdown* self = this;
    tween.AddOnChangedCallback(trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<float>>([self](float alpha) { self->SetAlpha(alpha); }));
    m_AlphaTweenRunner->StartTween(tween);
}

void Dropdown::SetAlpha(float alpha)
{
    // The tween may still report a value after the list is gone, so the list and its group are
    // looked up afresh on each call.
    if (!Alive(m_Dropdown))
        return;
    auto* group = static_cast<NorvaEngine::CanvasGroup*>(m_Dropdown->GetComponent(TypeOf<NorvaEngine::CanvasGroup>()));
    if (Alive(group))
        group->set_alpha(alpha);
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::DropdownOption)
TRX_DEFINE_CLASS(NorvaUI::DropdownOptionList)
TRX_DEFINE_CLASS(NorvaUI::DropdownItem)
TRX_DEFINE_CLASS(NorvaUI::Dropdown)
