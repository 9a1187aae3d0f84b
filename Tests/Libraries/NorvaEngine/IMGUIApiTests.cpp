// The managed immediate-mode GUI classes over the native GUI state: style
// defaults and sizes, skins and their style cache, GUIContent's scratch
// objects, GUISettings and GUIUtility's pass hooks and queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Event.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/GUILayoutUtility.h"
#include "Libraries/NorvaEngine/IMGUI.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/imgui/GUIManager.h"
#include "Runtime/imgui/GUIStyle.h"
#include "Runtime/imgui/IMGUIDrawing.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"


using NorvaEngine::GUISkin;
using NorvaEngine::GUIUtility;

namespace GUITargetScripts
{
// A script whose OnGUI carries no attribute: the case in which the mask lookup has to fall back to
// its default.
class Plain : public NorvaEngine::ManagedBehaviour
{
public:
    void OnGUI() {}
};
// A script whose OnGUI is registered with a GUITargetAttribute, so that the lookup has a stored
// value to find.
class OnSecondAndThird : public NorvaEngine::ManagedBehaviour
{
public:
    void OnGUI() {}
};

void Register()
{
    trx::RegisterClass<Plain>(TestScripts::kTestScriptsImage, "GUITarget", "Plain")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("OnGUI", &Plain::OnGUI);
    // OnGUI is registered as private here, so the mask lookup must find non-public methods as
    // well.
    trx::RegisterClass<OnSecondAndThird>(TestScripts::kTestScriptsImage, "GUITarget", "OnSecondAndThird")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Method("OnGUI", &OnSecondAndThird::OnGUI, trx::kMethodPrivate,
                {trx::AttributeWith<NorvaEngine::GUITargetAttribute>([]() -> trx::Object* {
                    // The attribute is built by a function and not stored, so an instance comes
                    // into being only when this function is called. The 6 given to Construct is
                    // the mask that the lookup must return.
                    auto* attribute = trx::New<NorvaEngine::GUITargetAttribute>();
                    attribute->Construct(6);
                    return attribute;
                })});
}
// The initialiser of this constant hands Register over at program start, so no test has to call
// it. The value itself is not read.
const bool kRegistered = trx::AddImageRegistration(&Register);
} // namespace GUITargetScripts

namespace
{
trx::String* Text(const char* text)
{
    return trx::String::FromUtf8(text);
}

// What a test made that owns a native record; released at tear-down, as
// the collector may keep an unreachable object past the test.
std::vector<trx::Object*> s_Owners;

// Makes a style together with its native record and enters it in s_Owners. A style made without
// this has to be entered by hand, or nothing in the test releases its record on time.
NorvaEngine::GUIStyle* NewStyle()
{
    auto* style = trx::New<NorvaEngine::GUIStyle>();
    style->Construct();
    s_Owners.push_back(style);
    return style;
}

// The kind of owner is found by dynamic cast, and a type without a branch is skipped silently, so
// a new kind of owner needs a branch of its own. For a layout group it is the margin object that
// is released.
void ReleaseOwners()
{
    for (trx::Object* owner : s_Owners)
    {
        if (auto* style = dynamic_cast<NorvaEngine::GUIStyle*>(owner))
            style->Finalize();
        else if (auto* state = dynamic_cast<NorvaEngine::GUIStyleState*>(owner))
            state->Finalize();
        else if (auto* offset = dynamic_cast<NorvaEngine::RectOffset*>(owner))
            offset->Finalize();
        else if (auto* group = dynamic_cast<NorvaEngine::LayoutGroup*>(owner))
            group->m_Margin->Finalize();
    }
    // Emptied so that the next test does not finalise the same objects again.
    s_Owners.clear();
}

::GUIStyle& Record(NorvaEngine::GUIStyle* style)
{
    // Gives the engine's record itself and not a copy: what the managed setters write shows here
    // at once, and a write through it is seen by the managed getters. The handle must not be zero.
    return *reinterpret_cast<::GUIStyle*>(style->nativeHandle);
}

// Resets the GUI state shared between tests: the static skins and styles, the pass depth and the
// native records behind managed objects. Tests that change other state, such as the master event,
// the focused control or the mouse tooltip, put it back themselves.
class IMGUIApiTest : public EngineApiTest
{
protected:
    void TearDown() override
    {
        // The collector may keep an unreachable style past the test, so
        // its record is released here rather than by its finaliser.
        for (GUISkin* skin : m_Skins)
        {
            // A skin that was never rebuilt can still have empty slots, hence the null check. The
            // styles are finalised before their skin is destroyed, while the skin can still lead
            // to them.
            for (int32_t k = 0; k < GUISkin::kSlotCount; ++k)
                if (skin->Slot(k) != nullptr)
                    skin->Slot(k)->Finalize();
            NorvaEngine::Object::DestroyImmediate(skin);
        }
        // These two styles are kept in statics and made on demand, so either may still be null if
        // the test did not touch it.
        for (NorvaEngine::GUIStyle* style : {GUISkin::s_Error, NorvaEngine::GUIStyle::s_None})
            if (style != nullptr)
                style->Finalize();
        // The fallback skin exists only if a test asked for the skin without having set one. It is
        // not in m_Skins, so it gets its own pass here.
        if (GUIUtility::s_PlainSkin != nullptr)
        {
            for (int32_t k = 0; k < GUISkin::kSlotCount; ++k)
                GUIUtility::s_PlainSkin->Slot(k)->Finalize();
            NorvaEngine::Object::DestroyImmediate(GUIUtility::s_PlainSkin);
        }
        // Statics hold their records for the whole run; a test's run ends here.
        GUIUtility::s_PlainSkin = nullptr;
        // Left set, this pointer would lead the next test to a style whose record has already been
        // released.
        GUISkin::s_Error = nullptr;
        NorvaEngine::GUIStyle::s_None = nullptr;
        // Several tests raise the depth to 1 to stand inside a GUI pass. Others expect an error
        // outside of one, so it must not carry over.
        GetGUIState(0).guiDepth = 0;
        m_Skins.clear();
        ReleaseOwners();
        // The order matters: collecting finds the dead objects, waiting lets their finalisers end,
        // and only then are the queued native releases run, so that releases queued by those
        // finalisers are included.
        trx::CollectGarbage();
        trx::WaitForPendingFinalizers();
        RunQueuedNativeReleases();
        GUISkin::s_ActiveSkin = nullptr;
        NorvaEngine::GUI::s_Skin = nullptr;
        EngineApiTest::TearDown();
    }

    // Each skin made here is remembered, so TearDown can release its styles and destroy it. A test
    // should call RebuildStyles before it looks styles up by name.
    GUISkin* NewSkin()
    {
        GUISkin* skin = NorvaEngine::CreateInstance<GUISkin>();
        m_Skins.push_back(skin);
        return skin;
    }
    std::vector<GUISkin*> m_Skins;

    // Lists the names in the order of the skin's style list. The list is read without a null
    // check, so the skin must have been rebuilt first.
    static std::vector<std::string> Names(GUISkin* skin)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < skin->m_Styles->get_Count(); ++i)
            names.push_back(skin->m_Styles->get_Item(i)->get_name()->ToUtf8());
        return names;
    }
};
} // namespace

TEST_F(IMGUIApiTest, ANewStyleStretchesWidthWithRichTextAndBlackTextInEveryState)
{
    NorvaEngine::GUIStyle* style = NewStyle();
    EXPECT_TRUE(style->get_stretchWidth());
    EXPECT_FALSE(style->get_stretchHeight());
    EXPECT_TRUE(style->get_richText());
    // The states are read from the native record, so the defaults are checked in the engine's data
    // and not just through a managed getter.
    for (const GUIStyleState& state : Record(style).m_States)
    {
        EXPECT_EQ(state.m_TextColor.r, 0.0f);
        EXPECT_EQ(state.m_TextColor.a, 1.0f);
    }
}

TEST_F(IMGUIApiTest, CalcScreenSizeAddsThePaddingRoundsUpAndHonoursFixedSizes)
{
    NorvaEngine::GUIStyle* style = NewStyle();
    NorvaEngine::RectOffset* padding = style->get_padding();
    padding->set_left(1);
    padding->set_right(2);
    padding->set_top(3);
    padding->set_bottom(4);
    // The padding object is a view onto the style's own record: setting a side on it changes the
    // style with no assignment back.
    EXPECT_EQ(Record(style).GetPadding().m_Top, 3);
    NorvaEngine::Vector2 size = style->CalcScreenSize({10.2f, 5.0f});
    // Width: 10.2 + 1 + 2 = 13.2, rounded up to 14. Height: 5 + 3 + 4 = 12, already whole.
    EXPECT_EQ(size.x, 14.0f);
    EXPECT_EQ(size.y, 12.0f);
    style->set_fixedWidth(50.0f);
    size = style->CalcScreenSize({10.2f, 5.0f});
    // A fixed width replaces the computed one outright, with no padding added, while the height is
    // still computed.
    EXPECT_EQ(size.x, 50.0f);
    EXPECT_EQ(size.y, 12.0f);
    EXPECT_FALSE(style->get_heightDependsOnWidth());
    style->set_wordWrap(true);
    EXPECT_TRUE(style->get_heightDependsOnWidth());
}

// Halves go to the even neighbour: 12.5 becomes 12 and 13.5 becomes 14. Rounding halves up would
// give 13 for the first.
TEST_F(IMGUIApiTest, LineHeightsRoundHalvesToTheEvenNeighbour)
{
    EXPECT_EQ(NorvaEngine::RoundLineHeight(12.5f), 12.0f);
    EXPECT_EQ(NorvaEngine::RoundLineHeight(13.5f), 14.0f);
    EXPECT_EQ(NorvaEngine::RoundLineHeight(13.4f), 13.0f);
}

TEST_F(IMGUIApiTest, SkinStylesAreFoundIgnoringCaseInRegistrationOrder)
{
    GUISkin* skin = NewSkin();
    ASSERT_NE(skin, nullptr);
    skin->RebuildStyles();
    const std::vector<std::string> names = Names(skin);
    ASSERT_EQ(names.size(), 20u);
    // Only the first seven of the twenty names are pinned, which is enough to fix the order at the
    // front of the list.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 7),
              (std::vector<std::string>{"box", "button", "toggle", "label", "window", "textfield", "textarea"}));
    // The lookup ignores case and returns the slot's own style, not a copy.
    EXPECT_EQ(skin->GetStyle(Text("BUTTON")), skin->get_button());
    EXPECT_EQ(skin->FindStyle(Text("nothing")), nullptr);
    // An unknown name is answered with null, whereas a null name is an error of the caller and
    // raises.
    EXPECT_EQ(RaisedBy([&] { skin->FindStyle(nullptr); }).className, "System.ArgumentNullException");
}

TEST_F(IMGUIApiTest, ACustomStyleNamedLikeASlotHidesItAfterTheNextRebuild)
{
    GUISkin* skin = NewSkin();
    skin->RebuildStyles();
    NorvaEngine::GUIStyle* slot = skin->get_label();
    NorvaEngine::GUIStyle* custom = NewStyle();
    custom->set_name(Text("Label"));
    // Writes straight into the array, so the skin is not told of the change. That is why the next
    // lookup still gives the slot's style.
    skin->m_CustomStyles->Data()[0] = custom;
    EXPECT_EQ(skin->FindStyle(Text("label")), slot);
    skin->RebuildStyles();
    EXPECT_EQ(skin->FindStyle(Text("label")), custom);
    // Label stands at index 3 of the list. The custom style takes that place instead of being
    // appended, so the count stays at 20 and the order of the others is kept.
    EXPECT_EQ(skin->m_Styles->get_Item(3), custom);
    EXPECT_EQ(skin->m_Styles->get_Count(), 20);
}

TEST_F(IMGUIApiTest, AnEmptySlotOfAStoredSkinIsFilledAndTheErrorStyleIsRed)
{
    GUISkin* skin = NewSkin();
    NorvaEngine::GUIStyle* window = NewStyle();
    // Puts a style into one slot by hand, like a skin that was stored with only some of its
    // styles. It has no name given by the test yet.
    skin->m_window = window;
    skin->RebuildStyles();
    EXPECT_EQ(skin->get_window(), window);
    // The rebuild keeps the style it finds but gives it the name of its slot, since lookups go by
    // name.
    EXPECT_EQ(window->get_name()->ToUtf8(), "window");
    EXPECT_NE(skin->m_textField, nullptr);
    ::GUIStyle& error = Record(GUISkin::get_error());
    EXPECT_TRUE(error.m_StretchHeight);
    EXPECT_EQ(error.m_States[0].m_TextColor.r, 1.0f);
    EXPECT_EQ(error.m_States[0].m_TextColor.g, 0.0f);
}

// The skin property may be used only while a GUI pass runs, which the code recognises by a depth
// above zero. The test first reads it outside a pass, then raises the depth by hand.
TEST_F(IMGUIApiTest, TheGUISkinAndItsActivationNeedARunningGUIPass)
{
    EXPECT_EQ(RaisedBy([] { NorvaEngine::GUI::get_skin(); }).className, "System.ArgumentException");
    GetGUIState(0).guiDepth = 1;
    GUISkin* skin = NewSkin();
    NorvaEngine::GUI::set_skin(skin);
    EXPECT_EQ(NorvaEngine::GUI::get_skin(), skin);
    // Setting the skin also makes it the active one, so both statics have to be cleared in
    // TearDown.
    EXPECT_EQ(GUISkin::s_ActiveSkin, skin);
    // Without a built-in skin the default is a plain one, made once.
    NorvaEngine::GUI::set_skin(nullptr);
    // Null does not leave the GUI without a skin: the next read supplies the fallback.
    GUISkin* fallback = NorvaEngine::GUI::get_skin();
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(fallback, skin);
    NorvaEngine::GUI::set_skin(nullptr);
    // The second reset gives the same object again, so the fallback is kept and not built anew
    // each time.
    EXPECT_EQ(NorvaEngine::GUI::get_skin(), fallback);
}

// The scratch content is one shared object, so a result is good only until the next call: after
// the second call a and b are the same object and both read "b". Code that needs to keep a content
// must make its own.
TEST_F(IMGUIApiTest, ScratchContentsAreReusedAndClearedKeepingTheTextImageTooltip)
{
    NorvaEngine::GUIContent* a = NorvaEngine::GUIContent::Scratch(Text("a"));
    NorvaEngine::GUIContent* b = NorvaEngine::GUIContent::Scratch(Text("b"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->m_Text->ToUtf8(), "b");
    NorvaEngine::GUIContent::s_TextImageScratch->m_Tooltip = Text("tip");
    NorvaEngine::GUIContent::ClearScratch();
    EXPECT_EQ(b->m_Text, nullptr);
    EXPECT_EQ(NorvaEngine::GUIContent::s_TextImageScratch->m_Tooltip->ToUtf8(), "tip");
    // This scratch object is static and outlives the test, so the tooltip set above is replaced
    // before another test can see it.
    NorvaEngine::GUIContent::s_TextImageScratch->m_Tooltip = Text("");
    EXPECT_EQ(NorvaEngine::GUIContent::get_none()->m_Text->ToUtf8(), "");
}

TEST_F(IMGUIApiTest, CursorFlashSpeedFallsBackToThePlatformsOnlyWhenNegative)
{
    auto* settings = trx::New<NorvaEngine::GUISettings>();
    settings->Construct();
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    // Zero is a setting of its own and must come back as 0, not be taken for a missing value and
    // turned into the default of 2.
    settings->cursorFlashSpeed = 0.0f;
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 0.0f);
}

// The result tells the caller whether the exception was a request to leave the pass. Null and
// ordinary exceptions must give false, so that real errors are not swallowed.
TEST_F(IMGUIApiTest, OnlyAGUIExitExceptionEndsAPassSilently)
{
    auto* exit = trx::New<NorvaEngine::GUIExitException>();
    EXPECT_TRUE(GUIUtility::EndGUIFromException(exit));
    EXPECT_FALSE(GUIUtility::EndGUIFromException(nullptr));
    // CatchAsManaged turns the raised error into a managed exception object, which the function
    // under test takes as its argument.
    trx::Exception* argument = trx::CatchAsManaged([] { trx::RaiseArgumentException("plain"); });
    ASSERT_NE(argument, nullptr);
    EXPECT_FALSE(GUIUtility::EndGUIFromException(argument));
}

TEST_F(IMGUIApiTest, TheCopyBufferReadsBackWhatWasStoredAndNullAsEmpty)
{
    GUIUtility::set_systemCopyBuffer(Text("copied"));
    EXPECT_EQ(GUIUtility::get_systemCopyBuffer()->ToUtf8(), "copied");
    GUIUtility::set_systemCopyBuffer(nullptr);
    // Storing null does not make the getter return null: it still gives a string object, so
    // callers can use it without a check.
    EXPECT_EQ(GUIUtility::get_systemCopyBuffer()->ToUtf8(), "");
    EXPECT_EQ(GUIUtility::get_pixelsPerPoint(), 1.0f);
}

namespace
{
using NorvaEngine::LayoutEntry;
using NorvaEngine::LayoutGroup;
using NorvaEngine::LayoutOption;

// Builds the managed array in the order of the braces. The order must be kept, because entries
// apply their options one after the other.
trx::Array<LayoutOption*>* Options(std::initializer_list<LayoutOption*> options)
{
    auto* array = trx::Array<LayoutOption*>::New(int32_t(options.size()));
    int32_t i = 0;
    for (LayoutOption* option : options)
        array->Data()[i++] = option;
    return array;
}

// Width limits are up to the caller; the height is fixed at 10 and no style is given, so only the
// widths matter in the tests using it.
LayoutEntry* NewEntry(float minW, float maxW)
{
    LayoutEntry* entry = trx::New<LayoutEntry>();
    entry->Init(minW, maxW, 10.0f, 10.0f, nullptr);
    return entry;
}
} // namespace

// Each limit pushes the other out of its way, so the later option wins. Maximum 50, then minimum
// 80: the minimum lifts the maximum to 80. Minimum 80, then maximum 50: the maximum pulls the
// minimum down to 50.
TEST_F(IMGUIApiTest, WidthLimitsFollowTheOrderOfTheOptions)
{
    LayoutEntry* entry = NewEntry(0.0f, 0.0f);
    entry->TakeOptions(Options({LayoutOption::Make(LayoutOption::kMaxWidth, 50.0f), LayoutOption::Make(LayoutOption::kMinWidth, 80.0f)}));
    EXPECT_EQ(entry->minWidth, 80.0f);
    EXPECT_EQ(entry->maxWidth, 80.0f);
    entry = NewEntry(0.0f, 0.0f);
    entry->TakeOptions(Options({LayoutOption::Make(LayoutOption::kMinWidth, 80.0f), LayoutOption::Make(LayoutOption::kMaxWidth, 50.0f)}));
    EXPECT_EQ(entry->minWidth, 50.0f);
    EXPECT_EQ(entry->maxWidth, 50.0f);
    EXPECT_EQ(entry->stretchWidth, 0);
}

TEST_F(IMGUIApiTest, AHorizontalGroupPlacesEntriesAtRoundedPositionsAndAdvancesUnrounded)
{
    LayoutGroup* group = LayoutGroup::Make();
    s_Owners.push_back(group);
    group->isVertical = false;
    LayoutEntry* first = NewEntry(20.5f, 20.5f);
    LayoutEntry* second = NewEntry(10.0f, 10.0f);
    // Stretching is switched off so that the entries keep their exact widths and only the placing
    // is tested.
    first->stretchWidth = second->stretchWidth = 0;
    group->entries->Add(first);
    group->entries->Add(second);
    group->MeasureWidth();
    // The group needs the sum of its entries: 20.5 + 10 = 30.5.
    EXPECT_EQ(group->minWidth, 30.5f);
    group->PlaceHorizontal(10.5f, 30.5f);
    // Halves round to even, so position 10.5 becomes 10 and width 20.5 becomes 20. Had the group
    // advanced by these rounded values, the second entry would start at 30.
    EXPECT_EQ(first->rect.x, 10.0f);
    EXPECT_EQ(first->rect.width, 20.0f);
    // 10.5 + 20.5 = 31.0 unrounded.
    EXPECT_EQ(second->rect.x, 31.0f);
    EXPECT_EQ(second->rect.width, 10.0f);
}

// The group has no entries, so its measured minimum is 0. The width given as an option must still
// survive the layout, which is why the group remembers that the option was given.
TEST_F(IMGUIApiTest, AnEmptyGroupFixedAtAWidthKeepsItWhenLaidOutAlone)
{
    LayoutGroup* group = LayoutGroup::Make();
    s_Owners.push_back(group);
    group->TakeOptions(Options({LayoutOption::Width(300.0f)}));
    EXPECT_TRUE(group->widthOptionGiven);
    NorvaEngine::GUILayoutUtility::LayoutGroupAlone(group);
    EXPECT_EQ(group->minWidth, 0.0f);
    EXPECT_EQ(group->rect.width, 300.0f);
}

TEST_F(IMGUIApiTest, TheGUITargetMaskIsTheOnGUIAttributesOrMinusOne)
{
    // Looks the mask up by class and method name in the registered test classes.
    auto mask = [](const char* name, const char* method) {
        return NorvaEngine::GUITargetAttribute::GetGUITargetAttrValue(trx::GetTypeObject(TestClass("GUITarget", name)),
                                                                     Text(method));
    };
    EXPECT_EQ(mask("Plain", "OnGUI"), -1);
    EXPECT_EQ(mask("OnSecondAndThird", "OnGUI"), 6);
    // The class has no method of this name, which is answered like a method without the attribute.
    EXPECT_EQ(mask("OnSecondAndThird", "Update"), -1);
    EXPECT_EQ(NorvaEngine::GUITargetAttribute::GetGUITargetAttrValue(nullptr, Text("OnGUI")), -1);
}

namespace
{
using NorvaEngine::Event;
using NorvaEngine::WindowCallback;

// What the window function saw when it ran. It lives in a static, as the recording closure
// captures nothing.
struct WindowCall
{
    int32_t id = 0;
    GUISkin* skin = nullptr;
};
WindowCall s_WindowCall;

WindowCallback* RecordingWindow()
{
    // The skin is read during the call, not afterwards, because the caller puts the old skin back
    // when the function returns. Reading it needs a running GUI pass.
    return trx::MakeClosureDelegate<WindowCallback>([](int32_t id) {
        s_WindowCall.id = id;
        s_WindowCall.skin = NorvaEngine::GUI::get_skin();
    });
}

// The master event as the current one, with the given stored type.
void MakeEventCurrent(int32_t type)
{
    // The master event has to be made current first; only then does get_current return it. The
    // type is written straight into its native record.
    Event::Internal_MakeMasterEventCurrent(0);
    reinterpret_cast<GUIEvent*>(Event::get_current()->nativeHandle)->type = type;
}

// Undoes MakeEventCurrent, and may be called only after it, since the master event is used without
// a null check. The GUI state lets go of the event before its record is released, so it never
// points at a freed one.
void ReleaseMasterEvent()
{
    GetGUIState(0).currentEvent = nullptr;
    Event::s_MasterEvent->Finalize();
    Event::s_MasterEvent = Event::s_Current = nullptr;
}
} // namespace

TEST_F(IMGUIApiTest, AWindowFunctionRunsInItsSkinAndLayoutRecordAndTheSkinIsRestored)
{
    GetGUIState(0).guiDepth = 1;
    GUISkin* outer = NewSkin();
    GUISkin* inner = NewSkin();
    NorvaEngine::GUI::set_skin(outer);
    NorvaEngine::GUIStyle* windowStyle = NewStyle();
    windowStyle->get_padding()->set_left(3);
    // The event's type, whether the size is forced, the width the root must then have, and whether
    // the window's style is expected on the root.
    struct Case
    {
        int32_t eventType;
        int32_t forceRect;
        float rootWidth;
        bool styled;
    };
    // The layout event begins the window with its style (forced to the
    // window's size when asked); other events with the empty style.
    for (const Case& c : {Case{8, 1, 120.0f, true}, Case{8, 0, 0.0f, true}, Case{0, 1, 0.0f, false}})
    {
        MakeEventCurrent(c.eventType);
        // Cleared for each case, so a window function that was not called cannot pass with the
        // values of the case before.
        s_WindowCall = WindowCall();
        NorvaEngine::GUI::CallWindowDelegate(RecordingWindow(), 7, inner, c.forceRect, 120.0f, 80.0f, windowStyle);
        EXPECT_EQ(s_WindowCall.id, 7) << c.eventType;
        EXPECT_EQ(s_WindowCall.skin, inner) << c.eventType;
        EXPECT_EQ(NorvaEngine::GUI::get_skin(), outer) << c.eventType;
        // The layout record is read after the call and must still be the window's own, as its
        // window ID shows.
        NorvaEngine::LayoutGroup* root = NorvaEngine::GUILayoutUtility::get_current()->root;
        if (c.styled)
        {
            EXPECT_EQ(root->windowID, 7);
            EXPECT_EQ(root->get_style(), windowStyle);
            // Forced, the root takes the window's width of 120; not forced, it is still 0 at this
            // point.
            EXPECT_EQ(root->rect.width, c.rootWidth) << c.forceRect;
        }
        else
            EXPECT_EQ(root->windowID, 7);
    }
    // A missing function fails after the window's skin was selected.
    MakeEventCurrent(0);
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::GUI::CallWindowDelegate(nullptr, 7, inner, 0, 0.0f, 0.0f, windowStyle); }).className,
              "System.NullReferenceException");
    EXPECT_EQ(NorvaEngine::GUI::get_skin(), inner);
    ReleaseMasterEvent();
}

// A bar appears when the content is larger than the view in that direction. It takes its thickness
// and margin from the other direction, while the group's own rectangle stays at the size it was
// given.
TEST_F(IMGUIApiTest, AScrollGroupShowsTheBarsItsContentNeedsAndKeepsItsOwnSize)
{
    // The content's size and what the group must make of it: the horizontal bar, its own minimum
    // width and the size of the inner view.
    struct Case
    {
        float contentWidth, contentHeight;
        bool horizontalBar;
        float minWidth, viewWidth, viewHeight;
    };
    // Bars: the horizontal one 15 high with a top margin of 1, the
    // vertical one 15 wide with a left margin of 2; the view is 100 x 100.
    const Case cases[] = {
        {50.0f, 20.0f, false, 32.0f, 100.0f, 100.0f},
        {200.0f, 20.0f, true, 32.0f, 200.0f, 84.0f},
        {50.0f, 300.0f, false, 32.0f, 83.0f, 300.0f},
    };
    NorvaEngine::GUIStyle* horizontalBar = NewStyle();
    horizontalBar->set_fixedHeight(15.0f);
    horizontalBar->get_margin()->set_top(1);
    NorvaEngine::GUIStyle* verticalBar = NewStyle();
    verticalBar->set_fixedWidth(15.0f);
    verticalBar->get_margin()->set_left(2);
    for (const Case& c : cases)
    {
        NorvaEngine::ScrollLayoutGroup* group = NorvaEngine::ScrollLayoutGroup::Make();
        s_Owners.push_back(group);
        group->horizontalBarStyle = horizontalBar;
        group->verticalBarStyle = verticalBar;
        LayoutEntry* content = trx::New<LayoutEntry>();
        content->Init(c.contentWidth, c.contentWidth, c.contentHeight, c.contentHeight, nullptr);
        group->entries->Add(content);
        // The four steps must run in this order: widths are measured and placed before heights are
        // measured, and placing the heights comes last.
        group->MeasureWidth();
        // The content's minimum is kept apart from the group's. The group reports 32 for every
        // row, so wide content does not force the area around it to grow.
        EXPECT_EQ(group->measuredMinWidth, c.contentWidth);
        EXPECT_EQ(group->minWidth, c.minWidth);
        group->PlaceHorizontal(0.0f, 100.0f);
        group->MeasureHeight();
        group->PlaceVertical(0.0f, 100.0f);
        EXPECT_EQ(group->showsHorizontalBar, c.horizontalBar) << c.contentWidth;
        EXPECT_EQ(group->viewWidth, c.viewWidth) << c.contentWidth << "x" << c.contentHeight;
        EXPECT_EQ(group->viewHeight, c.viewHeight) << c.contentWidth << "x" << c.contentHeight;
        EXPECT_EQ(group->rect.width, 100.0f);
        EXPECT_EQ(group->rect.height, 100.0f);
    }
    // A scroll group without the bar style it needs fails like a group
    // without a style.
    NorvaEngine::ScrollLayoutGroup* bare = NorvaEngine::ScrollLayoutGroup::Make();
    s_Owners.push_back(bare);
    LayoutEntry* tall = trx::New<LayoutEntry>();
    tall->Init(10.0f, 10.0f, 300.0f, 300.0f, nullptr);
    bare->entries->Add(tall);
    bare->MeasureWidth();
    bare->PlaceHorizontal(0.0f, 100.0f);
    bare->MeasureHeight();
    // Content 300 high in a space of 100 needs the vertical bar, whose style is missing. The three
    // steps before run outside RaisedBy, so the failure must come from this last one.
    EXPECT_EQ(RaisedBy([&] { bare->PlaceVertical(0.0f, 100.0f); }).className, "System.NullReferenceException");
}

// Assigning a state or an offset copies its values into the style's record. The managed object the
// style hands out stays the same, and the object assigned stays independent, so changing it later
// has no effect on the style.
TEST_F(IMGUIApiTest, AssignedStatesAndOffsetsAreCopiedIntoTheStylesOwnRecord)
{
    NorvaEngine::GUIStyle* style = NewStyle();
    NorvaEngine::GUIStyleState* normal = style->get_normal();
    EXPECT_EQ(style->get_normal(), normal);
    auto* red = trx::New<NorvaEngine::GUIStyleState>();
    red->Construct();
    s_Owners.push_back(red);
    red->set_textColor(NorvaEngine::Color{1.0f, 0.0f, 0.0f, 1.0f});
    style->set_normal(red);
    // The getter still returns its first object, not red: only the values were taken over.
    EXPECT_EQ(style->get_normal(), normal);
    EXPECT_EQ(Record(style).m_States[0].m_TextColor.r, 1.0f);
    // The assigned state stays apart from the style.
    red->set_textColor(NorvaEngine::Color{0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(Record(style).m_States[0].m_TextColor.r, 1.0f);
    style->set_onHover(red);
    // The onHover state is entry 5 of the record. It is green because red was recoloured before
    // this second assignment.
    EXPECT_EQ(Record(style).m_States[5].m_TextColor.g, 1.0f);

    auto* inset = trx::New<NorvaEngine::RectOffset>();
    inset->Construct();
    s_Owners.push_back(inset);
    inset->set_left(-2);
    inset->set_right(5);
    style->set_border(inset);
    // Changed after the assignment, so the -2 read back next proves that the border holds a copy.
    inset->set_left(9);
    EXPECT_EQ(style->get_border()->get_left(), -2);
    // The horizontal sum is left plus right: -2 + 5 = 3. Negative sides are allowed and simply
    // subtract.
    EXPECT_EQ(style->get_border()->get_horizontal(), 3);
    style->get_overflow()->set_top(4);
    // The overflow is entry 3 of the record's offsets, and writing to the object the style handed
    // out changes the record directly.
    EXPECT_EQ(Record(style).m_Offsets[3].m_Top, 4);

    EXPECT_EQ(RaisedBy([&] { style->set_hover(nullptr); }).className, "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { style->set_margin(nullptr); }).className, "System.NullReferenceException");
}

TEST_F(IMGUIApiTest, ACopiedStyleHasItsOwnRecordWithTheSourcesValues)
{
    NorvaEngine::GUIStyle* source = NewStyle();
    source->set_name(Text("source"));
    source->set_fontSize(14);
    source->set_Internal_clipOffset(NorvaEngine::Vector2{3.0f, 4.0f});
    auto* copy = trx::New<NorvaEngine::GUIStyle>();
    // The copy makes its own record, so it has to be entered in s_Owners beside its source.
    copy->ConstructCopy(source);
    s_Owners.push_back(copy);
    EXPECT_EQ(copy->get_name()->ToUtf8(), "source");
    EXPECT_EQ(copy->get_fontSize(), 14);
    EXPECT_EQ(copy->get_Internal_clipOffset().y, 4.0f);
    copy->set_fontSize(20);
    copy->get_padding()->set_left(7);
    // Changing the copy must leave the source alone, both in plain values and in the padding,
    // which is reached through an object of its own.
    EXPECT_EQ(source->get_fontSize(), 14);
    EXPECT_EQ(source->get_padding()->get_left(), 0);

    auto* orphan = trx::New<NorvaEngine::GUIStyle>();
    EXPECT_EQ(RaisedBy([&] { orphan->ConstructCopy(nullptr); }).message, "GetRef");
    // A failed copy leaves the handle at zero. There is no record to release, so orphan is not
    // entered in s_Owners.
    EXPECT_EQ(orphan->nativeHandle, 0);
}

TEST_F(IMGUIApiTest, PlainStylePropertiesReadBackWhatWasStored)
{
    NorvaEngine::GUIStyle* style = NewStyle();
    using Getter = int32_t (NorvaEngine::GUIStyle::*)();
    using Setter = void (NorvaEngine::GUIStyle::*)(int32_t);
    // A getter and setter pair as member pointers, so the four integer properties run through one
    // loop. The name only labels a failure.
    struct Property
    {
        const char* name;
        Getter get;
        Setter set;
    };
    const Property properties[] = {
        {"alignment", &NorvaEngine::GUIStyle::get_alignment, &NorvaEngine::GUIStyle::set_alignment},
        {"clipping", &NorvaEngine::GUIStyle::get_clipping, &NorvaEngine::GUIStyle::set_clipping},
        {"fontSize", &NorvaEngine::GUIStyle::get_fontSize, &NorvaEngine::GUIStyle::set_fontSize},
        {"fontStyle", &NorvaEngine::GUIStyle::get_fontStyle, &NorvaEngine::GUIStyle::set_fontStyle},
    };
    for (const Property& property : properties)
    {
        // Each property must start at 0, so the 3 read back can only come from the setter.
        EXPECT_EQ((style->*property.get)(), 0) << property.name;
        (style->*property.set)(3);
        EXPECT_EQ((style->*property.get)(), 3) << property.name;
    }
    style->set_contentOffset(NorvaEngine::Vector2{1.5f, -2.0f});
    EXPECT_EQ(style->get_contentOffset().x, 1.5f);
    EXPECT_EQ(style->get_contentOffset().y, -2.0f);
    EXPECT_EQ(style->get_font(), nullptr);
    style->set_font(nullptr);
    // Having no font is stored as the ID for no object.
    EXPECT_EQ(Record(style).m_Font.instanceID, kInstanceIDNone);
    // A null text is treated as empty: no character fits, and nothing is raised.
    EXPECT_EQ(style->GetNumCharactersThatFitWithinWidth(nullptr, 100.0f), 0);
}

TEST_F(IMGUIApiTest, DrawingWithStateFlagsTakesEveryKindOfContentAndANullContentAsEmpty)
{
    NorvaEngine::GUIStyle* style = NewStyle();
    const NorvaEngine::Rect where{0.0f, 0.0f, 40.0f, 20.0f};
    LogCapture log;
    const Raised raised = RaisedBy([&] {
        // The four calls cover the four kinds of content, and each sets a different one of the
        // state flags. The image is null, which has to be accepted as well.
        style->DrawFlags(where, true, false, false, false);
        style->DrawText(where, Text("text"), false, true, false, false);
        style->DrawImage(where, nullptr, false, false, true, false);
        style->DrawContent(where, NorvaEngine::GUIContent::Make(Text("content")), false, false, false, true);
    });
    // RaisedBy reports this name when the call raised nothing.
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(log.Count("GUIContent is null. Use GUIContent.none."), 0u);
    style->DrawContent(where, nullptr, false, false, false, false);
    // The count is exact: DrawContent logs once for the null content and then draws as if it were
    // empty.
    EXPECT_EQ(log.Count("GUIContent is null. Use GUIContent.none."), 1u);
    // The control-ID form catches a null content before the native side.
    style->Draw(where, nullptr, 1);
    // Still 1, because the form with a control ID logs its own message and never reaches the
    // native check.
    EXPECT_EQ(log.Count("GUIContent is null. Use GUIContent.none."), 1u);
    EXPECT_EQ(log.Count("Style.Draw may not be called with GUIContent that is null."), 1u);
}

// CursorFlashColor works from its arguments alone, so this needs no fixture.
TEST(GUIStyleCursorTest, TheCursorIsShownInTheFirstHalfOfEveryFlashPeriod)
{
    const NorvaEngine::Color shown{0.2f, 0.4f, 0.6f, 1.0f};
    struct Case
    {
        float speed;
        float since;
        bool visible;
    };
    // With speed 2 a period lasts 2: shown up to 1, hidden from 1 on. Time 2.5 is 0.5 into a
    // period, so shown; 7.25 is 1.25 into one, so hidden. Speed 0 switches flashing off and the
    // cursor is always shown.
    const Case cases[] = {{0.0f, 0.7f, true}, {0.0f, 123.4f, true}, {2.0f, 0.0f, true},  {2.0f, 0.99f, true},
                          {2.0f, 1.0f, false}, {2.0f, 1.9f, false}, {2.0f, 2.5f, true}, {2.0f, 7.25f, false}};
    for (const Case& c : cases)
    {
        const NorvaEngine::Color color = NorvaEngine::CursorFlashColor(shown, c.speed, c.since);
        // Hidden means that the colour channels drop to 0 as well, not just the alpha.
        EXPECT_EQ(color.a, c.visible ? 1.0f : 0.0f) << "speed " << c.speed << " at " << c.since;
        EXPECT_EQ(color.b, c.visible ? 0.6f : 0.0f) << "speed " << c.speed << " at " << c.since;
    }
}

// Which calls read the skin is told from the exception they raise: without a current event it is a
// NullReferenceException, and with one but outside a GUI pass it is an ArgumentException from
// reading the skin.
TEST_F(IMGUIApiTest, TheCursorIsDrawnOnlyWhileRepaintingAndTheSelectionOnEveryEvent)
{
    NorvaEngine::GUIStyle* style = NewStyle();
    const NorvaEngine::Rect where{0.0f, 0.0f, 40.0f, 20.0f};
    NorvaEngine::GUIContent* content = NorvaEngine::GUIContent::Make(Text("field"));
    EXPECT_EQ(RaisedBy([&] { style->DrawCursor(where, content, 1, 0); }).className, "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { style->DrawWithTextSelection(where, content, 1, 0, 2); }).className, "System.NullReferenceException");

    // Outside a GUI pass the skin cannot be read: whatever reads it raises.
    MakeEventCurrent(0);
    // Nothing is raised, so the cursor call left before it read the skin. The selection call has
    // no such early way out and raises next.
    EXPECT_EQ(RaisedBy([&] { style->DrawCursor(where, content, 1, 0); }).className, "(nothing)");
    EXPECT_EQ(RaisedBy([&] { style->DrawWithTextSelection(where, content, 1, 0, 2); }).className, "System.ArgumentException");
    // Type 7 is the repaint event, so the same cursor call now gets as far as the skin.
    MakeEventCurrent(7);
    EXPECT_EQ(RaisedBy([&] { style->DrawCursor(where, content, 1, 0); }).className, "System.ArgumentException");

    GetGUIState(0).guiDepth = 1;
    NorvaEngine::GUI::set_skin(NewSkin());
    // Makes control 1, the ID used in the calls below, the one with the keyboard focus. The last
    // call uses ID 2 and null content, to cover a control without focus.
    GetGUIState(0).keyboardControl = 1;
    const Raised raised = RaisedBy([&] {
        style->DrawCursor(where, content, 1, 3);
        style->DrawWithTextSelection(where, content, 1, 0, 2);
        style->DrawWithTextSelectionAs(where, content, 1, 0, 4, true);
        style->DrawWithTextSelectionAs(where, nullptr, 2, 1, 1, false);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The GUI state outlives the test and TearDown does not reset the focus.
    GetGUIState(0).keyboardControl = 0;
    ReleaseMasterEvent();
}

TEST_F(IMGUIApiTest, CursorPositionsAreMeasuredInsideThePaddingAndOffsets)
{
    NorvaEngine::GUIStyle* style = NewStyle();
    // Written straight into the record: left 3, right 1, top 4, bottom 2.
    Record(style).m_Offsets[2] = RectOffset{3, 1, 4, 2};
    style->set_contentOffset({1.0f, 2.0f});
    style->set_Internal_clipOffset({0.5f, 0.25f});
    const NorvaEngine::Rect where{10.0f, 20.0f, 100.0f, 30.0f};
    // Empty text lays out nothing: every index sits at the content's origin.
    const NorvaEngine::Vector2 pixel = style->GetCursorPixelPosition(where, NorvaEngine::GUIContent::get_none(), 0);
    // Rectangle, padding, content offset and clip offset add up. For x: 10 + 3 + 1 + 0.5 = 14.5.
    // For y: 20 + 4 + 2 + 0.25 = 26.25.
    EXPECT_FLOAT_EQ(pixel.x, 14.5f);
    EXPECT_FLOAT_EQ(pixel.y, 26.25f);
    // The way back: the position just computed must lead to index 0 again.
    EXPECT_EQ(style->GetCursorStringIndex(where, NorvaEngine::GUIContent::get_none(), pixel), 0);
}

TEST_F(IMGUIApiTest, AMouseTooltipIsRecordedWithItsScreenRectangle)
{
    NorvaEngine::GUIStyle* style = NewStyle();
    GUIState& state = GetCurrentGUIState();
    style->SetMouseTooltip(Text("tip"), {1.0f, 2.0f, 30.0f, 40.0f});
    ASSERT_NE(state.mouseTooltip, nullptr);
    EXPECT_EQ(*state.mouseTooltip, u"tip");
    EXPECT_EQ(state.mouseTooltipRect.x, 1.0f);
    EXPECT_EQ(state.mouseTooltipRect.height, 40.0f);
    style->SetMouseTooltip(nullptr, {0.0f, 0.0f, 0.0f, 0.0f});
    // Null text is recorded as an empty tooltip, not as no tooltip.
    EXPECT_EQ(*state.mouseTooltip, u"");

    const intptr_t handle = style->nativeHandle;
    // Takes the handle away to act as a style without a record. It is put back before the checks,
    // so that TearDown can still release the record.
    style->nativeHandle = 0;
    const Raised raised = RaisedBy([&] { style->SetMouseTooltip(Text("lost"), {0.0f, 0.0f, 1.0f, 1.0f}); });
    style->nativeHandle = handle;
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "GetRef");
    // The failed call must not have touched the tooltip: it is still the one from the call before,
    // not "lost".
    EXPECT_EQ(*state.mouseTooltip, u"");
    // The GUI state is shared with later tests, so the tooltip is dropped here.
    state.mouseTooltip.reset();
}

TEST_F(IMGUIApiTest, APrefixLabelDrawsForItsControlWithoutTouchingTheSharedContent)
{
    NorvaEngine::GUIStyle* style = NewStyle();
    MakeEventCurrent(7);
    GUIState& state = GetGUIState(0);
    // Control 5 is made hot, the same ID that is passed to the label below. The tooltip is
    // recorded because the two agree.
    state.keyboardState->hotControl = 5;
    const GUIContent& shared = ConvertGUIContent(NorvaEngine::GUIContent::Make(Text("field")));
    NorvaEngine::GUIContent* label = NorvaEngine::GUIContent::Make(Text("label"));
    label->set_tooltip(Text("label tip"));
    NorvaEngine::GUIStyle::Internal_DrawPrefixLabel(style->nativeHandle, {0.0f, 0.0f, 40.0f, 20.0f}, label, 5, false);
    // The hot control's tooltip becomes the mouse tooltip.
    ASSERT_NE(state.mouseTooltip, nullptr);
    EXPECT_EQ(*state.mouseTooltip, u"label tip");
    EXPECT_EQ(shared.text.GetLength(), 5);
    // Hot control, tooltip and mouse flag live in the shared GUI state, so they are put back
    // before the next test runs.
    state.keyboardState->hotControl = 0;
    state.mouseTooltip.reset();
    state.mouseUsed = 0;
    ReleaseMasterEvent();
}
