/*
 * Assembles each control in the same stages: CreateRoot and CreateChild make bare objects with
 * rectangle transforms, AddImage and AddText put graphics on them, and the control component goes
 * on the root and is pointed at its parts. Child rectangles are given by anchors and offsets
 * relative to their parent, so the root sizes below set the scale for everything inside.
 * CreateDropdown and CreateScrollView also build on CreateScrollbar, attaching its finished
 * hierarchy to their own. Nothing is kept between calls: each one makes a new tree and hands its
 * root to the caller.
 */
#include "Libraries/UI/DefaultControls.h"

#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/Dropdown.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/InputField.h"
#include "Libraries/UI/MaskableGraphic.h"
#include "Libraries/UI/RawImage.h"
#include "Libraries/UI/ScrollRect.h"
#include "Libraries/UI/Scrollbar.h"
#include "Libraries/UI/Slider.h"
#include "Libraries/UI/Text.h"
#include "Libraries/UI/Toggle.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
using NorvaEngine::Color;
using NorvaEngine::GameObject;
using NorvaEngine::RectTransform;
using NorvaEngine::Vector2;

namespace
{
// Root sizes only. The insets in the functions below are chosen against these, so changing a size
// here shifts the proportions of every control that uses it.
constexpr Vector2 kThickElementSize{160.0f, 30.0f};
constexpr Vector2 kThinElementSize{160.0f, 20.0f};
constexpr Vector2 kImageElementSize{100.0f, 100.0f};
constexpr Color kDefaultSelectableColor{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kPanelColor{1.0f, 1.0f, 1.0f, 0.392f};
// 50 / 255 is about 0.196, a dark grey. The input field's hint is derived from this colour as
// well.
constexpr Color kTextColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
// These five go to their setters as plain integers, so the compiler cannot catch a wrong one: each
// must stay equal to the number the receiving component uses for that choice.
constexpr int32_t kAlignMiddleLeft = 3;
constexpr int32_t kAlignMiddleCenter = 4;
constexpr int32_t kFontStyleItalic = 2;
constexpr int32_t kClamped = 2;
constexpr int32_t kAutoHideAndExpandViewport = 2;

// Relies on the object having been given its RectTransform, which CreateRoot and CreateChild both
// do before they return it.
RectTransform* RectOf(GameObject* gameObject)
{
    return AsRectTransform(gameObject->get_transform());
}

// The cast is unchecked and rests on AddComponent answering a component of exactly the type asked
// for.
template<class T>
T* AddTo(GameObject* gameObject)
{
    return static_cast<T*>(gameObject->AddComponent(TypeOf<T>()));
}

// The size is stored as a sizeDelta, so it is the real size only while the anchors coincide;
// stretching the anchors later turns it into an addition to the parent's size.
GameObject* CreateRoot(const char* name, Vector2 size)
{
    auto* root = trx::New<GameObject>();
    root->ConstructWithName(trx::String::FromUtf8(name));
    AddTo<RectTransform>(root)->set_sizeDelta(size);
    return root;
}

// Sets the object first, then descends depth first, so the recursion goes as deep as the hierarchy
// does.
void SetLayerRecursively(GameObject* gameObject, int32_t layer)
{
    gameObject->set_layer(layer);
    NorvaEngine::Transform* transform = gameObject->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetLayerRecursively(transform->GetChild(i)->get_gameObject(), layer);
}

// Does nothing when either object is null. The parent's layer is copied to the whole subtree, not
// just to the child, because a scrollbar arrives here with its sliding area and handle already
// beneath it.
void AttachChild(GameObject* child, GameObject* parent)
{
    if (child == nullptr || parent == nullptr)
        return;
    child->get_transform()->SetParentKeeping(parent->get_transform(), false);
    SetLayerRecursively(child, parent->get_layer());
}

// The new object has no size or anchors of its own choosing yet: the caller must lay it out. Calls
// made for the same parent fix the order of the siblings.
GameObject* CreateChild(const char* name, GameObject* parent)
{
    auto* child = trx::New<GameObject>();
    child->ConstructWithName(trx::String::FromUtf8(name));
    AddTo<RectTransform>(child);
    AttachChild(child, parent);
    return child;
}

// With the anchors on the parent's corners, a sizeDelta of zero means exactly the parent's size.
// The position is left alone, and any offsets must be set after this call, since it would
// overwrite the size they produce.
void Stretch(RectTransform* rect)
{
    rect->set_anchorMin(Vector2{0.0f, 0.0f});
    rect->set_anchorMax(Vector2{1.0f, 1.0f});
    rect->set_sizeDelta(Vector2{0.0f, 0.0f});
}

// Leaves sizeDelta and position as they are, but changes what they mean: along an axis where min
// and max differ, sizeDelta is added to the anchored span; where they are equal, it is the size
// itself.
void SetAnchors(RectTransform* rect, Vector2 min, Vector2 max)
{
    rect->set_anchorMin(min);
    rect->set_anchorMax(max);
}

void ApplyTextDefaults(Text* text)
{
    text->set_color(kTextColor);
    text->UseDefaultFont();
}

// The sprite may be null. When sliced is false, the image keeps the type it was created with; the
// colour is likewise left for the caller.
UIImage* AddImage(GameObject* gameObject, NorvaEngine::Sprite* sprite, bool sliced)
{
    UIImage* image = AddTo<UIImage>(gameObject);
    image->set_sprite(sprite);
    if (sliced)
        image->set_type(kImageSliced);
    return image;
}

// Colour and font are the shared defaults; alignment, style and rich text are left to the caller,
// who changes them on the returned component.
Text* AddText(GameObject* gameObject, const char* content)
{
    Text* text = AddTo<Text>(gameObject);
    text->set_text(trx::String::FromUtf8(content));
    ApplyTextDefaults(text);
    return text;
}

// The scrollbar's fixed name, as CreateScrollbar gives it.
constexpr const char* kScrollbarName = "Scrollbar";
} // namespace

GameObject* DefaultControls::CreatePanel(Resources resources)
{
    GameObject* panel = CreateRoot("Panel", kThickElementSize);
    // Stretching replaces the size given to CreateRoot, so the panel fills whatever parent it is
    // later put under.
    RectTransform* rect = RectOf(panel);
    Stretch(rect);
    rect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    AddImage(panel, resources.background, true)->set_color(kPanelColor);
    return panel;
}

GameObject* DefaultControls::CreateButton(Resources resources)
{
    GameObject* button = CreateRoot("Button", kThickElementSize);
    GameObject* label = CreateChild("Text", button);
    UIImage* image = AddImage(button, resources.standard, true);
    image->set_color(kDefaultSelectableColor);
    // The image on the root is the button's target graphic; the label is a separate child
    // stretched over it.
    AddTo<Button>(button)->set_targetGraphic(image);
    Text* text = AddText(label, "Button");
    text->set_alignment(kAlignMiddleCenter);
    Stretch(RectOf(label));
    return button;
}

// The sprites are not used here, nor in the next two functions; the parameter keeps the signature
// the same for all the public builders.
GameObject* DefaultControls::CreateText(Resources)
{
    GameObject* root = CreateRoot("Text", kThickElementSize);
    AddText(root, "New Text");
    return root;
}

GameObject* DefaultControls::CreateImage(Resources)
{
    GameObject* root = CreateRoot("Image", kImageElementSize);
    AddTo<UIImage>(root);
    return root;
}

GameObject* DefaultControls::CreateRawImage(Resources)
{
    GameObject* root = CreateRoot("RawImage", kImageElementSize);
    AddTo<RawImage>(root);
    return root;
}

GameObject* DefaultControls::CreateSlider(Resources resources)
{
    // Children are created from back to front: track, fill, then handle. Fill and handle each sit
    // in an area of their own, which bounds their travel.
    GameObject* root = CreateRoot("Slider", kThinElementSize);
    GameObject* background = CreateChild("Background", root);
    GameObject* fillArea = CreateChild("Fill Area", root);
    GameObject* fill = CreateChild("Fill", fillArea);
    GameObject* handleArea = CreateChild("Handle Slide Area", root);
    GameObject* handle = CreateChild("Handle", handleArea);

    AddImage(background, resources.background, true);
    RectTransform* backgroundRect = RectOf(background);
    // Anchors from a quarter to three quarters of the height make the track half as high as the
    // root: 10 of 20.
    SetAnchors(backgroundRect, Vector2{0.0f, 0.25f}, Vector2{1.0f, 0.75f});
    backgroundRect->set_sizeDelta(Vector2{0.0f, 0.0f});

    RectTransform* fillAreaRect = RectOf(fillArea);
    SetAnchors(fillAreaRect, Vector2{0.0f, 0.25f}, Vector2{1.0f, 0.75f});
    // With centred pivots and a root 160 wide, the area is 160 - 20 = 140 wide and runs from 5 to
    // 145. The fill adds 10 to its share, so a full one runs from 0 to 150, ending under the
    // centre of the handle at its far stop.
    fillAreaRect->set_anchoredPosition(Vector2{-5.0f, 0.0f});
    fillAreaRect->set_sizeDelta(Vector2{-20.0f, 0.0f});

    AddImage(fill, resources.standard, true);
    RectOf(fill)->set_sizeDelta(Vector2{10.0f, 0.0f});

    RectTransform* handleAreaRect = RectOf(handleArea);
    // The area is narrower by one handle width: the handle's centre moves from 10 to 150, and its
    // 20 units reach the root's edges at 0 and 160 without passing them.
    handleAreaRect->set_sizeDelta(Vector2{-20.0f, 0.0f});
    SetAnchors(handleAreaRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});

    UIImage* handleImage = AddImage(handle, resources.knob, false);
    RectOf(handle)->set_sizeDelta(Vector2{20.0f, 0.0f});

    Slider* slider = AddTo<Slider>(root);
    slider->set_fillRect(RectOf(fill));
    slider->set_handleRect(RectOf(handle));
    slider->set_targetGraphic(handleImage);
    slider->set_direction(kLeftToRight);
    return root;
}

GameObject* DefaultControls::CreateScrollbar(Resources resources)
{
    GameObject* root = CreateRoot(kScrollbarName, kThinElementSize);
    GameObject* slidingArea = CreateChild("Sliding Area", root);
    GameObject* handle = CreateChild("Handle", slidingArea);
    AddImage(root, resources.background, true);
    UIImage* handleImage = AddImage(handle, resources.standard, true);

    RectTransform* slidingRect = RectOf(slidingArea);
    // The area gives up 20 on both axes and the handle adds 20 back. On a 160 by 20 root the area
    // is 140 by 0, and a handle whose anchors span a fifth of its length is 28 + 20 = 48 long and
    // 20 high. Equal values on both axes let the same numbers serve a vertical bar.
    slidingRect->set_sizeDelta(Vector2{-20.0f, -20.0f});
    SetAnchors(slidingRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    RectOf(handle)->set_sizeDelta(Vector2{20.0f, 20.0f});

    Scrollbar* scrollbar = AddTo<Scrollbar>(root);
    scrollbar->set_handleRect(RectOf(handle));
    scrollbar->set_targetGraphic(handleImage);
    return root;
}

// A scrollbar running bottom to top along the right edge of parent.
Scrollbar* DefaultControls::CreateVerticalScrollbar(Resources resources, const char* name, GameObject* parent)
{
    GameObject* scrollbarObject = CreateScrollbar(resources);
    scrollbarObject->set_name(trx::String::FromUtf8(name));
    AttachChild(scrollbarObject, parent);
    // CreateScrollbar answers only the game object, so the component it put on that root is looked
    // up again.
    auto* scrollbar = static_cast<Scrollbar*>(scrollbarObject->GetComponent(TypeOf<Scrollbar>()));
    scrollbar->SetDirection(kScrollbarBottomToTop, true);
    RectTransform* rect = RectOf(scrollbarObject);
    SetAnchors(rect, Vector2{1.0f, 0.0f}, Vector2{1.0f, 1.0f});
    rect->set_pivot(Vector2{1.0f, 1.0f});
    // The width is read back after SetDirection, so whatever that call left is kept. The height
    // becomes zero because the anchors already span the parent's full height.
    rect->set_sizeDelta(Vector2{rect->get_sizeDelta().x, 0.0f});
    return scrollbar;
}

GameObject* DefaultControls::CreateToggle(Resources resources)
{
    GameObject* root = CreateRoot("Toggle", kThinElementSize);
    GameObject* background = CreateChild("Background", root);
    // The checkmark is a child of the box, not of the root, so it stays centred in the box
    // wherever that is moved.
    GameObject* checkmark = CreateChild("Checkmark", background);
    GameObject* label = CreateChild("Label", root);

    Toggle* toggle = AddTo<Toggle>(root);
    toggle->set_isOn(true);
    UIImage* backgroundImage = AddImage(background, resources.standard, true);
    backgroundImage->set_color(kDefaultSelectableColor);
    UIImage* checkmarkImage = AddImage(checkmark, resources.checkmark, false);
    AddText(label, "Toggle");
    toggle->graphic = checkmarkImage;
    toggle->set_targetGraphic(backgroundImage);

    RectTransform* backgroundRect = RectOf(background);
    SetAnchors(backgroundRect, Vector2{0.0f, 1.0f}, Vector2{0.0f, 1.0f});
    // Measured from the root's top left corner, a 20 by 20 box centred at (10, -10) fills the
    // first 20 units of the row.
    backgroundRect->set_anchoredPosition(Vector2{10.0f, -10.0f});
    backgroundRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    RectTransform* checkmarkRect = RectOf(checkmark);
    SetAnchors(checkmarkRect, Vector2{0.5f, 0.5f}, Vector2{0.5f, 0.5f});
    checkmarkRect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    checkmarkRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    RectTransform* labelRect = RectOf(label);
    SetAnchors(labelRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    // The label starts at 23, 3 past the box, and ends 5 short of the right edge: 132 of 160 units
    // wide.
    labelRect->set_offsetMin(Vector2{23.0f, 1.0f});
    labelRect->set_offsetMax(Vector2{-5.0f, -2.0f});
    return root;
}

GameObject* DefaultControls::CreateInputField(Resources resources)
{
    GameObject* root = CreateRoot("InputField", kThickElementSize);
    GameObject* placeholder = CreateChild("Placeholder", root);
    GameObject* textObject = CreateChild("Text", root);

    UIImage* image = AddImage(root, resources.inputField, true);
    image->set_color(kDefaultSelectableColor);
    InputField* field = AddTo<InputField>(root);
    field->set_targetGraphic(image);

    Text* text = AddText(textObject, "");
    text->set_supportRichText(false);
    Text* hint = AddText(placeholder, "Enter text...");
    hint->set_fontStyle(kFontStyleItalic);
    // Copied from the typed text's colour after its defaults were applied, so the hint follows
    // that colour at half its alpha: 1.0 becomes 0.5.
    Color hintColor = text->get_color();
    hintColor.a *= 0.5f;
    hint->set_color(hintColor);

    // Both texts get the same rectangle, so the hint lies exactly where typed text appears. In a
    // 160 by 30 field that is 140 by 17.
    for (GameObject* child : {textObject, placeholder})
    {
        RectTransform* rect = RectOf(child);
        Stretch(rect);
        rect->set_offsetMin(Vector2{10.0f, 6.0f});
        rect->set_offsetMax(Vector2{-10.0f, -7.0f});
    }
    field->set_textComponent(text);
    field->set_placeholder(hint);
    return root;
}

GameObject* DefaultControls::CreateDropdown(Resources resources)
{
    // Two branches hang off the root: the visible caption with its arrow, and the template that
    // holds the list with a single sample item.
    GameObject* root = CreateRoot("Dropdown", kThickElementSize);
    GameObject* label = CreateChild("Label", root);
    GameObject* arrow = CreateChild("Arrow", root);
    GameObject* templateObject = CreateChild("Template", root);
    GameObject* viewport = CreateChild("Viewport", templateObject);
    GameObject* content = CreateChild("Content", viewport);
    GameObject* item = CreateChild("Item", content);
    GameObject* itemBackground = CreateChild("Item Background", item);
    GameObject* itemCheckmark = CreateChild("Item Checkmark", item);
    GameObject* itemLabel = CreateChild("Item Label", item);

    // The template's vertical scrollbar.
    Scrollbar* scrollbar = CreateVerticalScrollbar(resources, kScrollbarName, templateObject);

    // The item.
    Toggle* itemToggle = AddTo<Toggle>(item);
    itemToggle->set_isOn(true);
    // No sprite here: the row background is a plain light grey fill.
    UIImage* itemBackgroundImage = AddImage(itemBackground, nullptr, false);
    itemBackgroundImage->set_color(NorvaEngine::Color32{245, 245, 245, 255}.ToColor());
    UIImage* itemCheckmarkImage = AddImage(itemCheckmark, resources.checkmark, false);
    Text* itemLabelText = AddText(itemLabel, "Option A");
    itemLabelText->set_alignment(kAlignMiddleLeft);
    itemToggle->set_targetGraphic(itemBackgroundImage);
    itemToggle->graphic = itemCheckmarkImage;

    // The template and its viewport.
    AddImage(templateObject, resources.standard, true);
    ScrollRect* scrollRect = AddTo<ScrollRect>(templateObject);
    // Only vertical scrolling is wanted, as the content is anchored to the viewport's full width.
    // The scrollbar is a child of the template rather than of the viewport, which keeps it outside
    // the masked branch.
    scrollRect->set_content(RectOf(content));
    scrollRect->set_viewport(RectOf(viewport));
    scrollRect->set_horizontal(false);
    scrollRect->set_movementType(kClamped);
    scrollRect->set_verticalScrollbar(scrollbar);
    scrollRect->set_verticalScrollbarVisibility(kAutoHideAndExpandViewport);
    scrollRect->set_verticalScrollbarSpacing(-3.0f);
    // The mask takes its shape from the image added next to the same object; that image itself is
    // not shown.
    AddTo<Mask>(viewport)->set_showMaskGraphic(false);
    AddImage(viewport, resources.mask, true);

    // The caption and the arrow.
    Text* labelText = AddText(label, "Option A");
    labelText->set_alignment(kAlignMiddleLeft);
    AddImage(arrow, resources.dropdown, false);
    UIImage* rootImage = AddImage(root, resources.standard, true);
    rootImage->set_color(kDefaultSelectableColor);
    Dropdown* dropdown = AddTo<Dropdown>(root);
    dropdown->set_targetGraphic(rootImage);
    dropdown->set_template(RectOf(templateObject));
    dropdown->set_captionText(labelText);
    // This text belongs to the sample item inside the template, while the caption text above sits
    // on the root.
    dropdown->set_itemText(itemLabelText);
    for (const char* option : {"Option A", "Option B", "Option C"})
        dropdown->get_options()->Add(DropdownOption::New(trx::String::FromUtf8(option), nullptr));
    // The options were added straight to the list, so the caption is brought up to date by hand
    // once all three are in.
    dropdown->RefreshShownValue();

    RectTransform* labelRect = RectOf(label);
    SetAnchors(labelRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    labelRect->set_offsetMin(Vector2{10.0f, 6.0f});
    // The label stops 25 from the right edge, which is where the arrow begins: 20 wide and centred
    // 15 from that edge, it covers 25 to 5.
    labelRect->set_offsetMax(Vector2{-25.0f, -7.0f});
    RectTransform* arrowRect = RectOf(arrow);
    SetAnchors(arrowRect, Vector2{1.0f, 0.5f}, Vector2{1.0f, 0.5f});
    arrowRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    arrowRect->set_anchoredPosition(Vector2{-15.0f, 0.0f});
    RectTransform* templateRect = RectOf(templateObject);
    SetAnchors(templateRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
    // With its top edge as pivot and anchored to the root's bottom edge, the list hangs downward.
    // The offset of 2 makes it overlap the root slightly, leaving 148 of its 150 units below.
    templateRect->set_pivot(Vector2{0.5f, 1.0f});
    templateRect->set_anchoredPosition(Vector2{0.0f, 2.0f});
    templateRect->set_sizeDelta(Vector2{0.0f, 150.0f});
    RectTransform* viewportRect = RectOf(viewport);
    SetAnchors(viewportRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    // Leaves a strip 18 wide at the right; the pivot at the top left keeps that corner fixed.
    viewportRect->set_sizeDelta(Vector2{-18.0f, 0.0f});
    viewportRect->set_pivot(Vector2{0.0f, 1.0f});
    RectTransform* contentRect = RectOf(content);
    SetAnchors(contentRect, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f});
    contentRect->set_pivot(Vector2{0.5f, 1.0f});
    contentRect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    // The content is 28 high and the item 20, centred, which leaves 4 above and 4 below it.
    contentRect->set_sizeDelta(Vector2{0.0f, 28.0f});
    RectTransform* itemRect = RectOf(item);
    SetAnchors(itemRect, Vector2{0.0f, 0.5f}, Vector2{1.0f, 0.5f});
    itemRect->set_sizeDelta(Vector2{0.0f, 20.0f});
    Stretch(RectOf(itemBackground));
    RectTransform* checkmarkRect = RectOf(itemCheckmark);
    SetAnchors(checkmarkRect, Vector2{0.0f, 0.5f}, Vector2{0.0f, 0.5f});
    checkmarkRect->set_sizeDelta(Vector2{20.0f, 20.0f});
    checkmarkRect->set_anchoredPosition(Vector2{10.0f, 0.0f});
    RectTransform* itemLabelRect = RectOf(itemLabel);
    SetAnchors(itemLabelRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
    // The text starts at 20, just where the checkmark ends: that is 20 wide and centred at 10.
    itemLabelRect->set_offsetMin(Vector2{20.0f, 1.0f});
    itemLabelRect->set_offsetMax(Vector2{-10.0f, -2.0f});

    // Deactivating the template hides its whole branch, scrollbar included; caption and arrow are
    // its siblings and stay visible.
    templateObject->SetActive(false);
    return root;
}

GameObject* DefaultControls::CreateScrollView(Resources resources)
{
    GameObject* root = CreateRoot("Scroll View", Vector2{200.0f, 200.0f});
    GameObject* viewport = CreateChild("Viewport", root);
    GameObject* content = CreateChild("Content", viewport);

    GameObject* horizontalObject = CreateScrollbar(resources);
    horizontalObject->set_name(trx::String::FromUtf8("Scrollbar Horizontal"));
    AttachChild(horizontalObject, root);
    RectTransform* horizontalRect = RectOf(horizontalObject);
    SetAnchors(horizontalRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
    horizontalRect->set_pivot(Vector2{0.0f, 0.0f});
    // The width is now the root's, through the anchors; the height of 20 from CreateScrollbar is
    // kept.
    horizontalRect->set_sizeDelta(Vector2{0.0f, horizontalRect->get_sizeDelta().y});

    Scrollbar* vertical = CreateVerticalScrollbar(resources, "Scrollbar Vertical", root);

    RectTransform* viewportRect = RectOf(viewport);
    Stretch(viewportRect);
    viewportRect->set_pivot(Vector2{0.0f, 1.0f});
    RectTransform* contentRect = RectOf(content);
    SetAnchors(contentRect, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f});
    // 300 high in a view of 200, so a new scroll view has 100 units to scroll. Anchored and
    // pivoted at the top, the content grows downward when its height is raised.
    contentRect->set_sizeDelta(Vector2{0.0f, 300.0f});
    contentRect->set_pivot(Vector2{0.0f, 1.0f});

    AddImage(root, resources.background, true)->set_color(kPanelColor);
    ScrollRect* scrollRect = AddTo<ScrollRect>(root);
    scrollRect->set_content(contentRect);
    scrollRect->set_viewport(viewportRect);
    // The vertical bar's component came from its helper, but this bar was built directly, so its
    // component is fetched from the object.
    scrollRect->set_horizontalScrollbar(static_cast<Scrollbar*>(horizontalObject->GetComponent(TypeOf<Scrollbar>())));
    scrollRect->set_verticalScrollbar(vertical);
    scrollRect->set_horizontalScrollbarVisibility(kAutoHideAndExpandViewport);
    scrollRect->set_verticalScrollbarVisibility(kAutoHideAndExpandViewport);
    scrollRect->set_horizontalScrollbarSpacing(-3.0f);
    scrollRect->set_verticalScrollbarSpacing(-3.0f);
    AddTo<Mask>(viewport)->set_showMaskGraphic(false);
    AddImage(viewport, resources.mask, true);
    return root;
}
} // namespace NorvaUI

// The nested struct has a definition of its own beside the class, matching the two declaration
// macros in the header.
TRX_DEFINE_CLASS(NorvaUI::DefaultControls::Resources)
TRX_DEFINE_CLASS(NorvaUI::DefaultControls)
