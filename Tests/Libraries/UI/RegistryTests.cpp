// The canvas update registry's pass: layout phases outermost first, the
// refusal of graphic registrations during the graphic phases, destroyed
// elements' completion calls; and the graphic registry's per-canvas sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/SupportClasses.h"
#include "Libraries/UI/CanvasScaler.h"
#include "Libraries/UI/CanvasUpdateRegistry.h"
#include "Libraries/UI/Dropdown.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/EventTrigger.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/InputField.h"
#include "Libraries/UI/InputModules.h"
#include "Libraries/UI/Layout.h"
#include "Libraries/UI/LayoutFitters.h"
#include "Libraries/UI/MaskableGraphic.h"
#include "Libraries/UI/RawImage.h"
#include "Libraries/UI/Raycasters.h"
#include "Libraries/UI/ScrollRect.h"
#include "Libraries/UI/Scrollbar.h"
#include "Libraries/UI/Selectable.h"
#include "Libraries/UI/Slider.h"
#include "Libraries/UI/Text.h"
#include "Libraries/UI/Toggle.h"
#include "Libraries/UI/VertexHelper.h"
#include "Libraries/UI/Graphic.h"
#include "Platform/Trevix/Attributes.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/UI/UITestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::GameObject;
using NorvaUI::CanvasUpdateRegistry;
using UITests::Calls;
using UITests::RebuildRecorder;
using Strings = std::vector<std::string>;

namespace
{
// Runs the canvas update registry by hand and compares the calls its elements receive with an
// expected list. Recorders write each rebuild and completion, prefixed by their tag, to the shared
// list behind Calls(), so the order of the strings is the order of the pass. A test queues
// elements, calls PerformUpdate and reads the list, clearing it before a second pass that must
// find nothing. The later tests use no queue: they read the attributes held in the class metadata
// and compare menu entries, obsolete marks and tooltips with tables of exact texts.
class RegistryTest : public UITest
{
protected:
    // Adds a recorder to the object and gives it the tag that starts its lines in Calls(), so one
    // letter tells elements apart in the expected lists.
    RebuildRecorder* Element(GameObject* gameObject, const char* tag)
    {
        auto* element = Add<RebuildRecorder>(gameObject);
        element->tag = trx::String::FromUtf8(tag);
        return element;
    }
};

TEST_F(RegistryTest, LayoutPhasesRebuildOutermostFirstThenTheGraphicPhasesRun)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = Child("Child", root);
    GameObject* grandchild = Child("Grandchild", child);
    // Made and queued deepest first, the reverse of the expected order, so the result can only
    // come from sorting by depth and not from the order of registration.
    RebuildRecorder* g = Element(grandchild, "g");
    RebuildRecorder* c = Element(child, "c");
    RebuildRecorder* r = Element(root, "r");
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(g));
    // A second registration is refused with false and leaves a single entry, which is why g
    // appears once in each phase below.
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(g));
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(c);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(r);
    // Only c joins the graphic queue, so phases 3 and 4 and the graphic completion name c alone.
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(c);
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    // Each of the layout phases 0 to 2 visits all three elements before the next phase begins. The
    // layout completions come before the first graphic phase, so graphics are rebuilt against a
    // finished layout.
    EXPECT_EQ(Calls(), (Strings{"r rebuild 0", "c rebuild 0", "g rebuild 0", "r rebuild 1", "c rebuild 1", "g rebuild 1", "r rebuild 2",
                                "c rebuild 2", "g rebuild 2", "r layout complete", "c layout complete", "g layout complete", "c rebuild 3",
                                "c rebuild 4", "c graphic complete"}));
    // Both queues are empty after the pass.
    Calls().clear();
    // Without the clear above, the first pass's calls would hide whether this one made any.
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RegistryTest, GraphicRegistrationDuringTheGraphicPhasesIsRefused)
{
    RebuildRecorder* element = Element(NewGameObject("Greedy"), "e");
    // Makes the recorder ask for another graphic rebuild while the graphic phases are running, the
    // moment at which the registry takes no registrations.
    element->requeueInPreRender = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(element);
    {
        // The capture lives only for this block, so the count covers the messages of this one
        // pass.
        LogCapture log;
        CanvasUpdateRegistry::get_instance()->PerformUpdate();
        EXPECT_EQ(log.Count("for graphic rebuild while we are already inside a graphic rebuild loop"), 1u);
    }
    // An empty second pass shows that the refused request was dropped and not kept for later.
    Calls().clear();
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RegistryTest, ADestroyedElementGetsItsCompletionButNoRebuild)
{
    RebuildRecorder* element = Element(NewGameObject("Doomed"), "d");
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(element);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(element);
    // Destroyed while it waits in both queues. The pass must notice this and skip the rebuilds,
    // yet still report each queue's completion to the recorder.
    NorvaEngine::Object::DestroyImmediate(element);
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_EQ(Calls(), (Strings{"d layout complete", "d graphic complete"}));
}

TEST_F(RegistryTest, UnregisteringCompletesAndLeavesBothQueues)
{
    RebuildRecorder* element = Element(NewGameObject("Leaving"), "l");
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(element);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(element);
    // Completion is reported from inside this call, one for each queue; no pass has run when the
    // list is compared.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(element);
    EXPECT_EQ(Calls(), (Strings{"l layout complete", "l graphic complete"}));
    Calls().clear();
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RegistryTest, ACanvasWithoutGraphicsHasAnEmptyList)
{
    // A null canvas yields an empty list and not a null pointer, so callers can read the count
    // without a test of their own.
    EXPECT_EQ(NorvaUI::GraphicRegistry::GetGraphicsForCanvas(nullptr)->get_Count(), 0);
}
} // namespace

namespace
{
// Every component of the library names its add-component menu entry; an
// order given places it among its neighbours.
using namespace NorvaUI;

TEST_F(RegistryTest, TheComponentsCarryTheirAddComponentMenuEntries)
{
    // One row for each component: its class, the full menu path and the order. The order need not
    // be unique, as Mask and RectMask2D both have 13.
    const struct
    {
        const trx::Class* klass;
        const char* entry;
        int32_t order;
    } cases[] = {
        {trx::ClassOf<EventSystem>(), "Event/Event System", 0},
        {trx::ClassOf<StandaloneInputModule>(), "Event/Standalone Input Module", 0},
        {trx::ClassOf<TouchInputModule>(), "Event/Touch Input Module", 0},
        {trx::ClassOf<PhysicsRaycaster>(), "Event/Physics Raycaster", 0},
        {trx::ClassOf<Physics2DRaycaster>(), "Event/Physics 2D Raycaster", 0},
        {trx::ClassOf<GraphicRaycaster>(), "Event/Graphic Raycaster", 0},
        {trx::ClassOf<EventTrigger>(), "Event/Event Trigger", 0},
        {trx::ClassOf<Shadow>(), "UI/Effects/Shadow", 14},
        {trx::ClassOf<Outline>(), "UI/Effects/Outline", 15},
        {trx::ClassOf<PositionAsUV1>(), "UI/Effects/Position As UV1", 16},
        {trx::ClassOf<Mask>(), "UI/Mask", 13},
        {trx::ClassOf<RectMask2D>(), "UI/Rect Mask 2D", 13},
        {trx::ClassOf<RawImage>(), "UI/Raw Image", 12},
        {trx::ClassOf<UIImage>(), "UI/Image", 0},
        {trx::ClassOf<Text>(), "UI/Text", 0},
        {trx::ClassOf<CanvasScaler>(), "Layout/Canvas Scaler", 0},
        {trx::ClassOf<Selectable>(), "UI/Selectable", 0},
        {trx::ClassOf<Button>(), "UI/Button", 0},
        {trx::ClassOf<Toggle>(), "UI/Toggle", 0},
        {trx::ClassOf<ToggleGroup>(), "UI/Toggle Group", 0},
        {trx::ClassOf<Slider>(), "UI/Slider", 0},
        {trx::ClassOf<Scrollbar>(), "UI/Scrollbar", 0},
        {trx::ClassOf<ScrollRect>(), "UI/Scroll Rect", 0},
        {trx::ClassOf<HorizontalLayoutGroup>(), "Layout/Horizontal Layout Group", 0},
        {trx::ClassOf<VerticalLayoutGroup>(), "Layout/Vertical Layout Group", 0},
        {trx::ClassOf<GridLayoutGroup>(), "Layout/Grid Layout Group", 0},
        {trx::ClassOf<LayoutElement>(), "Layout/Layout Element", 0},
        {trx::ClassOf<ContentSizeFitter>(), "Layout/Content Size Fitter", 0},
        {trx::ClassOf<AspectRatioFitter>(), "Layout/Aspect Ratio Fitter", 0},
        {trx::ClassOf<InputField>(), "UI/Input Field", 0},
        {trx::ClassOf<Dropdown>(), "UI/Dropdown", 0},
    };
    for (const auto& c : cases)
    {
        auto* menu = trx::FirstAttributeOfType<NorvaEngine::ComponentMenuAttribute>(c.klass);
        // Stops the test at the first class without an entry, since the lines below read through
        // the pointer; the rows after it are then not checked.
        ASSERT_NE(menu, nullptr) << c.entry;
        EXPECT_EQ(menu->m_AddComponentMenu->ToUtf8(), c.entry);
        EXPECT_EQ(menu->m_Ordering, c.order) << c.entry;
    }
}
} // namespace

namespace
{
using namespace NorvaUI;

// The obsolete mark of one class or member, null without one.
trx::ObsoleteAttribute* ObsoleteMarkOf(const trx::Class* klass, const std::string& member, size_t& marked)
{
    // Holds the attribute array the result is read from, while marked counts how many members
    // carried a mark. With several marked overloads the last one visited supplies the returned
    // text.
    trx::ArrayBase* found = nullptr;
    marked = 0;
    // An empty member name asks for the mark on the class itself; marked is then 1 or 0.
    if (member.empty())
    {
        found = trx::GetCustomAttributes(klass, trx::ClassOf<trx::ObsoleteAttribute>(), false);
        marked = found != nullptr && found->Length() > 0 ? 1 : 0;
    }
    // Ignores members without a mark, so an unmarked overload cannot replace the array of a marked
    // one. For two overloads of which one is marked, found is that one's array and marked is 1.
    auto take = [&](trx::ArrayBase* own) {
        if (own->Length() > 0)
        {
            found = own;
            ++marked;
        }
    };
    // Overloads share a name, so the loop goes on after a match. The owner test keeps out entries
    // that belong to another class, so a mark is credited only to the class that declares the
    // member.
    for (const trx::Method* method : klass->methods)
        if (method->klass == klass && method->name == member)
            take(trx::GetCustomAttributes(method, trx::ClassOf<trx::ObsoleteAttribute>()));
    // Fields are searched under the same name as methods, which lets a table row name either kind.
    for (const trx::Field* field : klass->fields)
        if (field->parent == klass && field->name == member)
            take(trx::GetCustomAttributes(field, trx::ClassOf<trx::ObsoleteAttribute>()));
    // Null covers three cases: no mark on the class, no mark on the members of that name, and no
    // member of that name. A null result therefore does not prove that the member exists.
    if (found == nullptr || found->Length() == 0)
        return nullptr;
    // The array's raw data is a run of object pointers, and the length test above guarantees a
    // first one.
    return static_cast<trx::ObsoleteAttribute*>(static_cast<trx::Object**>(found->RawData())[0]);
}
} // namespace

// Members kept for older scripts say what replaces them, as warnings or
// (for those nothing may call) errors; a property marks both accessors.
TEST_F(RegistryTest, ObsoleteMembersCarryTheTextsOlderScriptsAreShown)
{
    const struct
    {
        const trx::Class* klass;
        // The name as the metadata holds it, so a property is asked for by accessor: get_delegates
        // and set_delegates have a row each.
        const char* member;
        // How many members of exactly that name must be marked. Where a method has a current and
        // an old form, 1 means that only one of them is.
        size_t accessors;
        // Compared character for character, spaces included: the two ModifyMesh texts differ in
        // the first letters of neither, but one has two spaces before its last word.
        const char* text;
        // True where using the member is an error, false where it is only a warning.
        bool error;
    } cases[] = {
        {trx::ClassOf<EventSystem>(), "get_lastSelectedGameObject", 1, "lastSelectedGameObject is no longer supported", false},
        {trx::ClassOf<PointerEventData>(), "worldPosition", 1, "Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition",
         false},
        {trx::ClassOf<PointerEventData>(), "worldNormal", 1, "Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal", false},
        {trx::ClassOf<TouchInputModule>(), "", 1, "TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.",
         false},
        {trx::ClassOf<StandaloneInputModule>(), "get_allowActivationOnMobileDevice", 1,
         "allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (NorvaUpgradable) -> forceModuleActive", false},
        {trx::ClassOf<StandaloneInputModule>(), "set_allowActivationOnMobileDevice", 1,
         "allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (NorvaUpgradable) -> forceModuleActive", false},
        {trx::ClassOf<StandaloneInputModule>(), "get_inputMode", 1,
         "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.", false},
        {trx::ClassOf<StandaloneInputModule::InputMode>(), "", 1,
         "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.", false},
        {trx::ClassOf<TouchInputModule>(), "set_allowActivationOnStandalone", 1,
         "allowActivationOnStandalone has been deprecated. Use forceModuleActive instead (NorvaUpgradable) -> forceModuleActive", false},
        {trx::ClassOf<BaseRaycaster>(), "get_priority", 1, "Please use sortOrderPriority and renderOrderPriority", false},
        {trx::ClassOf<EventTrigger>(), "get_delegates", 1, "Please use triggers instead (NorvaUpgradable) -> triggers", false},
        {trx::ClassOf<EventTrigger>(), "set_delegates", 1, "Please use triggers instead (NorvaUpgradable) -> triggers", false},
        {trx::ClassOf<Graphic>(), "OnPopulateMeshObject", 1, "Use OnPopulateMesh(VertexHelper vh) instead.", false},
        {trx::ClassOf<Graphic>(), "OnFillVBO", 1, "Use OnPopulateMesh instead.", true},
        {trx::ClassOf<IMeshModifier>(), "ModifyMeshObject", 1, "use IMeshModifier.ModifyMesh (VertexHelper verts) instead", false},
        {trx::ClassOf<BaseVertexEffect>(), "", 1, "Use BaseMeshEffect instead", true},
        {trx::ClassOf<BaseVertexEffect>(), "ModifyVertices", 1, "Use BaseMeshEffect.ModifyMeshes instead", true},
        {trx::ClassOf<IVertexModifier>(), "", 1, "Use IMeshModifier instead", true},
        {trx::ClassOf<IVertexModifier>(), "ModifyVertices", 1, "use IMeshModifier.ModifyMesh (VertexHelper verts)  instead", true},
        {trx::ClassOf<Mask>(), "MaskEnabled", 1, "Not used anymore.", false},
        {trx::ClassOf<Mask>(), "OnSiblingGraphicEnabledDisabled", 1, "Not used anymore.", true},
        {trx::ClassOf<MaskableGraphic>(), "ParentMaskStateChanged", 1, "Not used anymore.", true},
        // Only the two-argument form of Add.
        {trx::ClassOf<StencilMaterial>(), "Add", 1, "Use Material.Add instead.", false},
        {trx::ClassOf<UIImage>(), "set_eventAlphaThreshold", 1,
         "eventAlphaThreshold has been deprecated. Use eventMinimumAlphaThreshold instead (NorvaUpgradable) -> alphaHitTestMinimumThreshold", false},
        // Only the form that takes the event record.
        {trx::ClassOf<Selectable>(), "IsPressed", 1, "Is Pressed no longer requires eventData", false},
        {trx::ClassOf<InputField>(), "get_onValueChange", 1, "onValueChange has been renamed to onValueChanged", false},
        {trx::ClassOf<InputField>(), "ScreenToLocal", 1,
         "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() instead.", false},
    };
    for (const auto& c : cases)
    {
        size_t marked = 0;
        trx::ObsoleteAttribute* mark = ObsoleteMarkOf(c.klass, c.member, marked);
        // Ends the test before the text and error flag are read through a null mark.
        ASSERT_NE(mark, nullptr) << c.klass->name << "." << c.member;
        // Fails if the mark spreads to another overload: with both forms of Add marked the count
        // would be 2.
        EXPECT_EQ(marked, c.accessors) << c.klass->name << "." << c.member;
        EXPECT_EQ(mark->get_Message()->ToUtf8(), c.text) << c.klass->name << "." << c.member;
        EXPECT_EQ(mark->get_IsError(), c.error) << c.klass->name << "." << c.member;
    }
    // The current forms carry no mark.
    size_t marked = 0;
    EXPECT_EQ(ObsoleteMarkOf(trx::ClassOf<StandaloneInputModule>(), "get_forceModuleActive", marked), nullptr);
    EXPECT_EQ(ObsoleteMarkOf(trx::ClassOf<EventTrigger>(), "get_triggers", marked), nullptr);
    // Names are matched whole, so the mark on OnPopulateMeshObject is not mistaken for one on
    // OnPopulateMesh.
    EXPECT_EQ(ObsoleteMarkOf(trx::ClassOf<Graphic>(), "OnPopulateMesh", marked), nullptr);
    EXPECT_EQ(ObsoleteMarkOf(trx::ClassOf<StandaloneInputModule>(), "", marked), nullptr);
}

// Two stored fields carry the hint an editor shows beside them.
TEST_F(RegistryTest, InteractableAndIsOnCarryTheirEditingTooltips)
{
    const struct
    {
        const trx::Class* klass;
        // The stored field's own name, not the property's, because the tooltip sits on the field.
        const char* field;
        const char* text;
    } cases[] = {
        {trx::ClassOf<Selectable>(), "m_Interactable", "Can the Selectable be interacted with?"},
        {trx::ClassOf<Toggle>(), "m_IsOn", "Is the toggle currently on or off?"},
    };
    for (const auto& c : cases)
    {
        const trx::Field* field = nullptr;
        // Finds the field by name alone. There is no early exit, so if two fields shared the name
        // the later one would be used.
        for (const trx::Field* candidate : c.klass->fields)
            if (candidate->name == c.field)
                field = candidate;
        ASSERT_NE(field, nullptr) << c.field;
        trx::ArrayBase* found = trx::GetCustomAttributes(field, trx::ClassOf<NorvaEngine::FieldTooltipAttribute>());
        // Exactly one tooltip is required, which also makes reading element 0 below valid.
        ASSERT_EQ(found->Length(), 1) << c.field;
        auto* tooltip = static_cast<NorvaEngine::FieldTooltipAttribute*>(static_cast<trx::Object**>(found->RawData())[0]);
        EXPECT_EQ(tooltip->tooltip->ToUtf8(), c.text);
    }
}
