/*
 * Runs the script side of an immediate-mode GUI pass and finds the styles it draws with. BeginGUI
 * notes the skin mode and script ID, selects the default skin and opens the layout; EndGUI works
 * out the layout on layout events and closes the pass in the engine. Between them,
 * CallWindowDelegate gives a window its own layout record and skin. Skins answer lookups from a
 * name cache that is rebuilt when a slot, the font or the custom styles are set. The state between
 * these steps lives in statics, which Internal_ReleaseScriptStatics releases and clears at the
 * end.
 */
#include "Libraries/NorvaEngine/IMGUI.h"

#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/Event.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/GUILayoutUtility.h"
#include "Libraries/NorvaEngine/GUIStyleCalls.h"
#include "Libraries/NorvaEngine/IMGUICalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Platform/Trevix/Attributes.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/corlib/Reflection.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/SystemString.h"

namespace NorvaEngine
{
// Written by BeginGUI and read by DefaultSkin to choose which built-in skin to ask the engine for.
int32_t GUIUtility::s_SkinMode = 0;
// The ID given to BeginGUI, kept so that EndGUI can select the same layout record again.
int32_t GUIUtility::s_OriginalID = 0;

namespace
{
trx::String* Empty()
{
    return trx::String::FromUtf8("");
}

GUIStyle* NewStyle()
{
    GUIStyle* style = trx::New<GUIStyle>();
    style->Construct();
    return style;
}

// Ordinal ignore-case keys: both sides folded the same way.
trx::String* FoldedKey(trx::String* name)
{
    return trx::StringToUpperInvariant(name);
}

constexpr int32_t kIMGUILayoutEvent = 8;
} // namespace

// ---- GUIContent ------------------------------------------------------------------

void GUIContent::Construct()
{
    m_Text = Empty();
    m_Image = nullptr;
    m_Tooltip = Empty();
}

// The text is stored as given, so a null stays null here, whereas Construct starts with an empty
// string.
void GUIContent::ConstructWithText(trx::String* text)
{
    ConstructWithAll(text, nullptr, Empty());
}

void GUIContent::ConstructWithAll(trx::String* text, trx::Object* image, trx::String* tooltip)
{
    m_Text = text;
    m_Image = image;
    m_Tooltip = tooltip;
}

GUIContent* GUIContent::Make(trx::String* text)
{
    GUIContent* content = trx::New<GUIContent>();
    content->ConstructWithText(text);
    return content;
}

void GUIContent::EnsureStatics()
{
    // s_None is assigned last below, so finding it set means the three scratch objects exist too.
    // Keep that order if another static is added.
    if (s_None != nullptr)
        return;
    auto make = [] {
        GUIContent* content = trx::New<GUIContent>();
        content->Construct();
        return content;
    };
    s_TextScratch = make();
    s_ImageScratch = make();
    s_TextImageScratch = make();
    s_None = make();
}

GUIContent* GUIContent::get_none()
{
    EnsureStatics();
    return s_None;
}

GUIContent* GUIContent::Scratch(trx::String* text)
{
    EnsureStatics();
    // Only the text and tooltip are reset. The tooltip needs it because a caller may have set one
    // on this shared object since the last call.
    s_TextScratch->m_Text = text;
    s_TextScratch->m_Tooltip = Empty();
    return s_TextScratch;
}

GUIContent* GUIContent::ScratchImage(trx::Object* image)
{
    EnsureStatics();
    // Images use an object of their own, so a text scratch and an image scratch can be in use at
    // the same time.
    s_ImageScratch->m_Image = image;
    s_ImageScratch->m_Tooltip = Empty();
    return s_ImageScratch;
}

void GUIContent::ClearScratch()
{
    EnsureStatics();
    s_TextScratch->m_Text = nullptr;
    s_TextScratch->m_Tooltip = Empty();
    s_ImageScratch->m_Image = nullptr;
    s_ImageScratch->m_Tooltip = Empty();
    s_TextImageScratch->m_Text = nullptr;
    s_TextImageScratch->m_Image = nullptr;
}

// ---- GUISettings -----------------------------------------------------------------

void GUISettings::Construct()
{
    doubleClickSelectsWord = true;
    tripleClickSelectsLine = true;
    cursorColor = {1.0f, 1.0f, 1.0f, 1.0f};
    cursorFlashSpeed = -1.0f;
    selectionColor = {0.5f, 0.5f, 1.0f, 1.0f};
}

// Zero counts as a stored speed and is returned as it is; the initial -1 falls through to the
// engine's value.
float GUISettings::get_cursorFlashSpeed()
{
    if (cursorFlashSpeed >= 0.0f)
        return cursorFlashSpeed;
    return NORVA_CHECKED_CALL(GUISettings, Internal_GetCursorFlashSpeed)();
}

// ---- GUISkin ---------------------------------------------------------------------

namespace
{
// The order empty slots are filled and the cache is registered in.
constexpr int32_t kCacheOrder[GUISkin::kSlotCount] = {0, 1, 2, 3, 6, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
// Indexed by slot number, in step with the pointer table in Slot and with the literal indexes the
// header's setters pass to SetSlot. Changing the order in one place means changing it in all of
// them.
const char* const kSlotNames[GUISkin::kSlotCount] = {
    "box", "button", "toggle", "label", "textfield", "textarea", "window", "horizontalslider", "horizontalsliderthumb",
    "verticalslider", "verticalsliderthumb", "horizontalscrollbar", "horizontalscrollbarthumb",
    "horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton", "verticalscrollbar", "verticalscrollbarthumb",
    "verticalscrollbarupbutton", "verticalscrollbardownbutton", "scrollview"};
} // namespace

void GUISkin::Construct()
{
    // The single element starts out null, which BuildStyleCache skips, so a new skin has an array
    // but no custom style.
    m_CustomStyles = trx::Array<GUIStyle*>::New(1);
    m_Settings = trx::New<GUISettings>();
    m_Settings->Construct();
    // A null list is what makes FindStyle and GetEnumerator build the cache on first use.
    m_Styles = nullptr;
    m_StyleIndex = nullptr;
    ScriptableObject::Construct();
}

// Returns a reference to the member itself, so callers can assign through it as well as read. The
// index is not checked: k must be from 0 to kSlotCount - 1, that is 19.
GUIStyle*& GUISkin::Slot(int32_t k)
{
    GUIStyle** const slots[kSlotCount] = {&m_box,
                                          &m_button,
                                          &m_toggle,
                                          &m_label,
                                          &m_textField,
                                          &m_textArea,
                                          &m_window,
                                          &m_horizontalSlider,
                                          &m_horizontalSliderThumb,
                                          &m_verticalSlider,
                                          &m_verticalSliderThumb,
                                          &m_horizontalScrollbar,
                                          &m_horizontalScrollbarThumb,
                                          &m_horizontalScrollbarLeftButton,
                                          &m_horizontalScrollbarRightButton,
                                          &m_verticalScrollbar,
                                          &m_verticalScrollbarThumb,
                                          &m_verticalScrollbarUpButton,
                                          &m_verticalScrollbarDownButton,
                                          &m_ScrollView};
    return *slots[k];
}

const char* GUISkin::SlotName(int32_t k)
{
    return kSlotNames[k];
}

// Setting null does not leave the slot empty, since the rebuild puts a newly made style there.
void GUISkin::SetSlot(int32_t k, GUIStyle* style)
{
    Slot(k) = style;
    RebuildStyles();
}

void GUISkin::set_customStyles(trx::Array<GUIStyle*>* styles)
{
    m_CustomStyles = styles;
    RebuildStyles();
}

void GUISkin::set_font(Font* font)
{
    m_Font = font;
    // The engine has one default font, taken from the active skin. Any other skin just stores its
    // font, and Activate hands it over later.
    if (NorvaEngine::Object::op_Equality(s_ActiveSkin, this))
        NORVA_CHECKED_CALL(GUIStyle, SetDefaultFont)(font);
    RebuildStyles();
}

// A null custom styles array is logged but does not stop the rebuild; the cache then holds the
// slots alone.
void GUISkin::RebuildStyles()
{
    if (m_CustomStyles == nullptr)
        Debug::Log(trx::String::FromUtf8("The skin has no custom styles array"));
    BuildStyleCache();
}

// Rebuilds the list and the index together from the slots and then the custom styles, so a custom
// style overrides a slot of the same name in lookups. For example, a custom style named "Button"
// folds to the same key as slot 1, "button", and replaces list entry 1; the list stays at 20
// entries and m_button itself is unchanged.
void GUISkin::BuildStyleCache()
{
    // Every slot must hold a style before the second loop, which calls set_name on each one
    // without a null check.
    for (int32_t k : kCacheOrder)
        if (Slot(k) == nullptr)
            Slot(k) = NewStyle();
    m_Styles = trx::List<GUIStyle*>::New(kSlotCount);
    m_StyleIndex = trx::Dictionary<trx::String*, int32_t>::New();
    // Storing under a known name replaces the entry in place.
    auto store = [this](trx::String* name, GUIStyle* style) {
        trx::String* key = FoldedKey(name);
        int32_t index = 0;
        if (m_StyleIndex->TryGetValue(key, index))
            m_Styles->set_Item(index, style);
        else
        {
            // The count is read before Add, so it is the index the new style is about to get.
            m_StyleIndex->set_Item(key, m_Styles->get_Count());
            m_Styles->Add(style);
        }
    };
    // List positions follow kCacheOrder, not slot numbers: the window, slot 6, lands at index 4
    // and the text field, slot 4, at index 5. Enumeration shows this order.
    for (int32_t k : kCacheOrder)
    {
        trx::String* name = trx::String::FromUtf8(kSlotNames[k]);
        store(name, Slot(k));
        // Slot names are fixed, so whatever name the style carried before is overwritten.
        Slot(k)->set_name(name);
    }
    if (m_CustomStyles != nullptr)
        for (int32_t i = 0; i < m_CustomStyles->Length(); ++i)
            if (GUIStyle* style = m_CustomStyles->Data()[i])
                store(style->get_name(), style);
    // The error style is shared by all skins and set up again on each rebuild: red text and
    // stretched height make a missing style visible on screen.
    GUIStyle* error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color{1.0f, 0.0f, 0.0f, 1.0f});
}

// Returns null both for an unknown name and for a destroyed skin, but logs an error just for the
// latter. A null name raises instead. The name is folded like the stored keys, so case does not
// matter.
GUIStyle* GUISkin::FindStyle(trx::String* name)
{
    if (!NorvaEngine::Object::op_Implicit(this))
    {
        Debug::LogError(trx::String::FromUtf8("The GUI skin is destroyed: no style can be found in it"));
        return nullptr;
    }
    if (name == nullptr)
        trx::RaiseArgumentNullException("name");
    if (m_Styles == nullptr)
        BuildStyleCache();
    int32_t index = 0;
    return m_StyleIndex->TryGetValue(FoldedKey(name), index) ? m_Styles->get_Item(index) : nullptr;
}

// Unlike FindStyle, a miss gives the shared error style, after a warning that includes the current
// event's type. That message needs a current event, so a miss without one raises a null reference
// exception.
GUIStyle* GUISkin::GetStyle(trx::String* name)
{
    if (GUIStyle* style = FindStyle(name))
        return style;
    Event* current = Event::get_current();
    if (current == nullptr)
        trx::RaiseNullReferenceException();
    const std::string line = "Unable to find style '" + name->ToUtf8() + "' in skin '" + trx::ToUtf8(get_name()) + "' " +
                             std::to_string(current->get_type());
    Debug::LogWarning(trx::String::FromUtf8(line));
    return get_error();
}

trx::IEnumerator* GUISkin::GetEnumerator()
{
    if (m_Styles == nullptr)
        BuildStyleCache();
    return m_Styles->GetEnumerator();
}

GUIStyle* GUISkin::get_error()
{
    if (s_Error == nullptr)
        s_Error = NewStyle();
    return s_Error;
}

// The active skin is recorded before the engine call and the change delegate, so handlers already
// see this skin as the active one.
void GUISkin::Activate()
{
    s_ActiveSkin = this;
    NORVA_CHECKED_CALL(GUIStyle, SetDefaultFont)(m_Font);
    if (m_SkinChanged != nullptr)
        static_cast<trx::TypedDelegate<void()>*>(m_SkinChanged)->Invoke();
}

// ---- GUI -------------------------------------------------------------------------

GUISkin* GUI::get_skin()
{
    GUIUtility::RequireGUIPass();
    return s_Skin;
}

void GUI::set_skin(GUISkin* skin)
{
    GUIUtility::RequireGUIPass();
    SelectSkin(skin);
}

// A null or destroyed skin stands for the default one. DefaultSkin can itself return null when no
// plain skin could be made, which is why the null check comes after the fallback. Unlike set_skin,
// this does not check for a GUI pass.
void GUI::SelectSkin(GUISkin* skin)
{
    if (!NorvaEngine::Object::op_Implicit(skin))
        skin = GUIUtility::DefaultSkin();
    s_Skin = skin;
    if (skin == nullptr)
        trx::RaiseNullReferenceException();
    skin->Activate();
}

void GUI::set_changed(bool changed)
{
    NORVA_CHECKED_CALL(GUI, set_changed)(changed);
}

// Selects the window's layout record, opens its layout, runs the function under the given skin,
// and then puts the caller's skin back. It must run inside a GUI pass, because get_skin and
// set_skin both demand one.
void GUI::CallWindowDelegate(WindowCallback* func, int32_t id, GUISkin* skin, int32_t forceRect, float width, float height,
                             GUIStyle* style)
{
    GUILayoutUtility::SelectLayoutRecord(id, true);
    GUISkin* previous = get_skin();
    Event* current = Event::get_current();
    if (current == nullptr)
        trx::RaiseNullReferenceException();
    if (current->get_type() == kIMGUILayoutEvent)
    {
        // Null options leave the size to the style and contents. A nonzero forceRect pins both
        // dimensions, for instance to 200 by 100 when those are the width and height passed in.
        trx::Array<LayoutOption*>* options = nullptr;
        if (forceRect != 0)
        {
            options = trx::Array<LayoutOption*>::New(2);
            options->Data()[0] = LayoutOption::Width(width);
            options->Data()[1] = LayoutOption::Height(height);
        }
        GUILayoutUtility::BeginWindowLayout(id, style, options);
    }
    else
        GUILayoutUtility::BeginWindowLayout(id, GUIStyle::get_none(), nullptr);
    set_skin(skin);
    if (func == nullptr)
        trx::RaiseNullReferenceException();
    func->Invoke(id);
    // The event is fetched again because the window's function may have changed it; layout is
    // worked out only if it is still a layout event.
    if (Event::get_current()->get_type() == kIMGUILayoutEvent)
        GUILayoutUtility::PerformLayout();
    set_skin(previous);
}

// ---- GUITargetAttribute ------------------------------------------------------------

int32_t GUITargetAttribute::GetGUITargetAttrValue(trx::SystemType* klass, trx::String* methodName)
{
    if (klass == nullptr || klass->klass == nullptr || methodName == nullptr)
        return -1;
    // Instance methods, public or not.
    constexpr int32_t kInstanceAnyVisibility = 52;
    bool ambiguous = false;
    const trx::Method* method =
        trx::FindMethodByBinding(klass->klass, methodName->ToUtf8(), kInstanceAnyVisibility, nullptr, &ambiguous);
    if (method == nullptr)
        return -1;
    trx::ArrayBase* attributes = trx::GetCustomAttributes(method, nullptr);
    if (attributes == nullptr)
        return -1;
    auto* objects = static_cast<trx::Array<trx::Object*>*>(attributes);
    for (int32_t i = 0; i < objects->Length(); ++i)
    {
        trx::Object* attribute = objects->Data()[i];
        // The class is compared exactly, so an attribute of a derived class does not count. The
        // first match supplies the mask.
        if (attribute != nullptr && attribute->GetClass() == trx::ClassOf<GUITargetAttribute>())
            return static_cast<GUITargetAttribute*>(attribute)->displayMask;
    }
    return -1;
}

// ---- GUIUtility ------------------------------------------------------------------

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    // The mode has to be stored before the skin is reset, because set_skin(nullptr) reaches
    // DefaultSkin, which reads it.
    s_SkinMode = skinMode;
    s_OriginalID = instanceID;
    GUI::set_skin(nullptr);
    if (useGUILayout != 0)
    {
        GUILayoutUtility::SelectLayoutRecord(instanceID, false);
        GUILayoutUtility::BeginLayout(instanceID);
    }
    GUI::set_changed(false);
}

// Works out the layout on a layout event: type 1 runs PerformLayout, type 2 PerformScreenLayout,
// and other values neither. Whether or not this throws, the engine is told to leave the pass.
void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        Event* current = Event::get_current();
        if (current == nullptr)
            trx::RaiseNullReferenceException();
        if (layoutType != 0 && current->get_type() == kIMGUILayoutEvent)
        {
            if (layoutType == 2)
                GUILayoutUtility::PerformScreenLayout();
            else if (layoutType == 1)
                GUILayoutUtility::PerformLayout();
        }
        // A window may have left its own record selected, so the script's record is chosen again.
        GUILayoutUtility::SelectLayoutRecord(s_OriginalID, false);
        GUIContent::ClearScratch();
    }
    catch (...)
    {
        NORVA_CHECKED_CALL(GUIUtility, Internal_ExitGUI)();
        throw;
    }
    // This stays outside the try block so that a failure in the call itself does not lead to the
    // handler making it a second time.
    NORVA_CHECKED_CALL(GUIUtility, Internal_ExitGUI)();
}

// Tells whether the exception was just a request to leave the GUI pass, and if so closes the pass.
// Reflection wrappers are peeled off first: a GUIExitException inside two
// TargetInvocationExceptions still gives true. Null or any other exception gives false and leaves
// the pass as it is.
bool GUIUtility::EndGUIFromException(trx::Exception* exception)
{
    trx::Exception* reached = exception;
    // A wrapper with no inner exception ends the loop, so it is judged by its own name and gives
    // false.
    while (reached != nullptr && reached->GetClass()->FullName() == "System.Reflection.TargetInvocationException" &&
           reached->get_InnerException() != nullptr)
        reached = reached->get_InnerException();
    if (reached == nullptr || reached->GetClass()->FullName() != "NorvaEngine.GUIExitException")
        return false;
    NORVA_CHECKED_CALL(GUIUtility, Internal_ExitGUI)();
    return true;
}

void GUIUtility::RequireGUIPass()
{
    if (NORVA_CHECKED_CALL(GUIUtility, Internal_GetGUIDepth)() <= 0)
        trx::RaiseArgumentException("You can only call GUI functions from inside OnGUI.");
}

// Asks the engine on each call and falls back to a plain skin, which is made and warned about once
// and then reused. If creating it fails, null is returned and the next call tries again.
GUISkin* GUIUtility::DefaultSkin()
{
    trx::Object* skin = NORVA_CHECKED_CALL(GUIUtility, Internal_GetDefaultSkin)(s_SkinMode);
    if (skin != nullptr)
        return static_cast<GUISkin*>(skin);
    // Without the built-in skin the styles are plain ones: text in the
    // default font, no backgrounds.
    if (s_PlainSkin == nullptr)
    {
        Debug::LogWarning(trx::String::FromUtf8("The built-in GUI skin is missing: GUI styles draw without backgrounds"));
        s_PlainSkin = CreateInstance<GUISkin>();
        if (s_PlainSkin != nullptr)
            s_PlainSkin->RebuildStyles();
    }
    return s_PlainSkin;
}

int32_t GUIUtility::get_hotControl()
{
    return NORVA_CHECKED_CALL(GUIUtility, Internal_GetHotControl)();
}

int32_t GUIUtility::get_keyboardControl()
{
    return NORVA_CHECKED_CALL(GUIUtility, get_keyboardControl)();
}

float GUIUtility::get_pixelsPerPoint()
{
    return NORVA_CHECKED_CALL(GUIUtility, Internal_GetPixelsPerPoint)();
}

trx::String* GUIUtility::get_systemCopyBuffer()
{
    return NORVA_CHECKED_CALL(GUIUtility, get_systemCopyBuffer)();
}

void GUIUtility::set_systemCopyBuffer(trx::String* text)
{
    NORVA_CHECKED_CALL(GUIUtility, set_systemCopyBuffer)(text);
}
namespace
{
void ReleaseRecord(LayoutRecord* record)
{
    if (record == nullptr)
        return;
    ReleaseLayoutGroup(record->root);
    ReleaseLayoutGroup(record->windowGroups);
}

void ReleaseRecords(trx::Dictionary<int32_t, LayoutRecord*>* records)
{
    if (records == nullptr || records->_values == nullptr)
        return;
    // _used covers slots whose entry was removed as well, so the hash is tested first; -1 marks a
    // slot without an entry.
    for (int32_t i = 0; i < records->_used; ++i)
        if (records->_hashes->Data()[i] != -1)
            ReleaseRecord(records->_values->Data()[i]);
}

void ReleaseStyle(GUIStyle* style)
{
    if (style != nullptr)
        style->Finalize();
}
} // namespace

// The collector scans conservatively, so an object these statics held may
// outlive the last collection: the records they own are released here, as
// nothing runs GUI code any more.
void GUIUtility::Internal_ReleaseScriptStatics()
{
    if (Event::s_MasterEvent != nullptr)
        Event::s_MasterEvent->Finalize();
    ReleaseRecords(GUILayoutUtility::s_RecordsByScript);
    ReleaseRecords(GUILayoutUtility::s_RecordsByWindow);
    if (GUIUtility::s_PlainSkin != nullptr)
    {
        // The styles are released through the skin's slots, so this has to come before the skin is
        // destroyed.
        for (int32_t k = 0; k < GUISkin::kSlotCount; ++k)
            ReleaseStyle(GUIUtility::s_PlainSkin->Slot(k));
        // The skin may already have been destroyed on the engine's side while this reference
        // remained, so it is destroyed only if still alive.
        if (NorvaEngine::Object::op_Implicit(GUIUtility::s_PlainSkin))
            NorvaEngine::Object::DestroyImmediate(GUIUtility::s_PlainSkin);
    }
    ReleaseStyle(GUISkin::s_Error);
    ReleaseStyle(GUIStyle::s_None);
    ReleaseStyle(GUILayoutUtility::s_SpacerStyle);
    Event::s_Current = Event::s_MasterEvent = nullptr;
    GUIContent::s_TextScratch = GUIContent::s_ImageScratch = GUIContent::s_TextImageScratch = GUIContent::s_None = nullptr;
    GUISkin::s_ActiveSkin = nullptr;
    GUISkin::s_Error = nullptr;
    GUISkin::m_SkinChanged = nullptr;
    GUI::s_Skin = nullptr;
    GUIUtility::s_PlainSkin = nullptr;
    GUIStyle::s_None = nullptr;
    GUILayoutUtility::s_RecordsByScript = GUILayoutUtility::s_RecordsByWindow = nullptr;
    GUILayoutUtility::s_Current = nullptr;
    GUILayoutUtility::s_SpacerStyle = nullptr;
}

} // namespace NorvaEngine

// Matches the header's TRX_DECLARE_CLASS entries one for one, at global scope with qualified
// names; a class declared there needs its line here.
TRX_DEFINE_CLASS(NorvaEngine::GUIContent)
TRX_DEFINE_CLASS(NorvaEngine::GUISettings)
TRX_DEFINE_CLASS(NorvaEngine::GUISkin)
TRX_DEFINE_CLASS(NorvaEngine::GUIExitException)
TRX_DEFINE_CLASS(NorvaEngine::WindowCallback)
TRX_DEFINE_CLASS(NorvaEngine::GUI)
TRX_DEFINE_CLASS(NorvaEngine::GUITargetAttribute)
TRX_DEFINE_CLASS(NorvaEngine::GUIUtility)
