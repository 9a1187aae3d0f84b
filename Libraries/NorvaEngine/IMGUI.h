#pragma once
// The managed side of the immediate-mode GUI: GUIContent (what a style
// draws), GUISettings and GUISkin (a skin's styles, found by name), GUI (the
// current skin and the changed flag) and GUIUtility (what the engine runs
// around every script's OnGUI, and the GUI state's queries).
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/SerializationAttributes.h"
#include "Libraries/NorvaEngine/Text.h"
#include "Libraries/NorvaEngine/ValueHolders.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
class GUIContent : public trx::Object
{
public:
    trx::String* m_Text = nullptr;
    trx::Object* m_Image = nullptr;
    trx::String* m_Tooltip = nullptr;

    inline static GUIContent* s_TextScratch = nullptr;
    inline static GUIContent* s_ImageScratch = nullptr;
    inline static GUIContent* s_TextImageScratch = nullptr;
    inline static GUIContent* s_None = nullptr;

    void Construct();
    void ConstructWithText(trx::String* text);
    void ConstructWithAll(trx::String* text, trx::Object* image, trx::String* tooltip);
    void set_text(trx::String* text) { m_Text = text; }
    void set_image(trx::Object* image) { m_Image = image; }
    void set_tooltip(trx::String* tooltip) { m_Tooltip = tooltip; }

    static GUIContent* get_none();
    // The returned object is reused by the next call: never keep it.
    static GUIContent* Scratch(trx::String* text);
    static GUIContent* ScratchImage(trx::Object* image);
    // Drops the scratch objects' references at the end of a GUI pass.
    static void ClearScratch();
    static GUIContent* Make(trx::String* text);

    TRX_DECLARE_CLASS(GUIContent, trx::Object)
    TRX_PRIVATE_FIELDS(m_Text, m_Image, m_Tooltip)
    TRX_CONSTRUCTORS(Construct, ConstructWithText, ConstructWithAll)
    TRX_METHODS(set_text, set_image, set_tooltip, get_none, Scratch, ClearScratch)
    static void TrxMore(trx::ClassBuilder<GUIContent> builder) { builder.Method("Scratch", &GUIContent::ScratchImage); }

private:
    static void EnsureStatics();
};

class GUISettings : public trx::Object
{
public:
    bool doubleClickSelectsWord = true;
    bool tripleClickSelectsLine = true;
    Color cursorColor{1.0f, 1.0f, 1.0f, 1.0f};
    float cursorFlashSpeed = -1.0f;
    Color selectionColor{0.5f, 0.5f, 1.0f, 1.0f};

    void Construct();
    Color get_cursorColor() { return cursorColor; }
    Color get_selectionColor() { return selectionColor; }
    // A negative stored speed means the platform's.
    float get_cursorFlashSpeed();

    TRX_DECLARE_CLASS(GUISettings, trx::Object)
    TRX_FIELDS(doubleClickSelectsWord, tripleClickSelectsLine, cursorColor, cursorFlashSpeed, selectionColor)
    TRX_CONSTRUCTORS(Construct)
    TRX_METHODS(get_cursorColor, get_selectionColor, get_cursorFlashSpeed)
};

class GUISkin : public ScriptableObject
{
public:
    static constexpr int kSlotCount = 20;

    Font* m_Font = nullptr;
    GUIStyle* m_box = nullptr;
    GUIStyle* m_button = nullptr;
    GUIStyle* m_toggle = nullptr;
    GUIStyle* m_label = nullptr;
    GUIStyle* m_textField = nullptr;
    GUIStyle* m_textArea = nullptr;
    GUIStyle* m_window = nullptr;
    GUIStyle* m_horizontalSlider = nullptr;
    GUIStyle* m_horizontalSliderThumb = nullptr;
    GUIStyle* m_verticalSlider = nullptr;
    GUIStyle* m_verticalSliderThumb = nullptr;
    GUIStyle* m_horizontalScrollbar = nullptr;
    GUIStyle* m_horizontalScrollbarThumb = nullptr;
    GUIStyle* m_horizontalScrollbarLeftButton = nullptr;
    GUIStyle* m_horizontalScrollbarRightButton = nullptr;
    GUIStyle* m_verticalScrollbar = nullptr;
    GUIStyle* m_verticalScrollbarThumb = nullptr;
    GUIStyle* m_verticalScrollbarUpButton = nullptr;
    GUIStyle* m_verticalScrollbarDownButton = nullptr;
    GUIStyle* m_ScrollView = nullptr;
    trx::Array<GUIStyle*>* m_CustomStyles = nullptr;
    GUISettings* m_Settings = nullptr;
    // The style cache: values in insertion order, and the case-folded name
    // of each to its index.
    trx::List<GUIStyle*>* m_Styles = nullptr;
    trx::Dictionary<trx::String*, int32_t>* m_StyleIndex = nullptr;

    inline static GUISkin* s_ActiveSkin = nullptr;
    inline static GUIStyle* s_Error = nullptr;
    inline static trx::Delegate* m_SkinChanged = nullptr;

    void Construct();
    void OnEnable() { RebuildStyles(); }
    void RebuildStyles();
    void BuildStyleCache();
    GUIStyle* FindStyle(trx::String* name);
    GUIStyle* GetStyle(trx::String* name);
    trx::IEnumerator* GetEnumerator();
    static GUIStyle* get_error();
    void Activate();

    Font* get_font() { return m_Font; }
    void set_font(Font* font);
    GUISettings* get_settings() { return m_Settings; }
    trx::Array<GUIStyle*>* get_customStyles() { return m_CustomStyles; }
    void set_customStyles(trx::Array<GUIStyle*>* styles);
    // Slot k in stored order, and its fixed name.
    GUIStyle*& Slot(int32_t k);
    static const char* SlotName(int32_t k);
    GUIStyle* get_button() { return m_button; }
    void set_button(GUIStyle* style) { SetSlot(1, style); }
    GUIStyle* get_label() { return m_label; }
    void set_label(GUIStyle* style) { SetSlot(3, style); }
    GUIStyle* get_box() { return m_box; }
    void set_box(GUIStyle* style) { SetSlot(0, style); }
    GUIStyle* get_window() { return m_window; }
    void set_window(GUIStyle* style) { SetSlot(6, style); }

    TRX_DECLARE_CLASS(GUISkin, ScriptableObject)
    TRX_CONSTRUCTORS(Construct)
    TRX_METHODS(OnEnable, RebuildStyles, FindStyle, GetStyle, GetEnumerator, get_error, Activate, get_font, set_font,
                get_settings, get_customStyles, set_customStyles, get_button, set_button, get_label, set_label, get_box,
                set_box, get_window, set_window)
    TRX_PRIVATE_METHODS(BuildStyleCache)
    static void TrxMore(trx::ClassBuilder<GUISkin> builder)
    {
        // A skin is stored data (the built-in skin is one): its font, slots,
        // custom styles and settings are stored though private.
        const trx::AttributeUse stored(trx::ClassOf<SerializeField>());
#define NORVA_SKIN_FIELD(name) builder.Field(#name, &GUISkin::name, trx::kFieldPrivate, {stored});
        NORVA_SKIN_FIELD(m_Font)
        NORVA_SKIN_FIELD(m_box)
        NORVA_SKIN_FIELD(m_button)
        NORVA_SKIN_FIELD(m_toggle)
        NORVA_SKIN_FIELD(m_label)
        NORVA_SKIN_FIELD(m_textField)
        NORVA_SKIN_FIELD(m_textArea)
        NORVA_SKIN_FIELD(m_window)
        NORVA_SKIN_FIELD(m_horizontalSlider)
        NORVA_SKIN_FIELD(m_horizontalSliderThumb)
        NORVA_SKIN_FIELD(m_verticalSlider)
        NORVA_SKIN_FIELD(m_verticalSliderThumb)
        NORVA_SKIN_FIELD(m_horizontalScrollbar)
        NORVA_SKIN_FIELD(m_horizontalScrollbarThumb)
        NORVA_SKIN_FIELD(m_horizontalScrollbarLeftButton)
        NORVA_SKIN_FIELD(m_horizontalScrollbarRightButton)
        NORVA_SKIN_FIELD(m_verticalScrollbar)
        NORVA_SKIN_FIELD(m_verticalScrollbarThumb)
        NORVA_SKIN_FIELD(m_verticalScrollbarUpButton)
        NORVA_SKIN_FIELD(m_verticalScrollbarDownButton)
        NORVA_SKIN_FIELD(m_ScrollView)
#undef NORVA_SKIN_FIELD
        builder.Field("m_CustomStyles", &GUISkin::m_CustomStyles, trx::kFieldPrivate, {stored})
            .Field("m_Settings", &GUISkin::m_Settings, trx::kFieldPrivate, {stored});
        builder.Field("m_Styles", &GUISkin::m_Styles, trx::kFieldPrivate | trx::kFieldNotSerialized)
            .Field("m_StyleIndex", &GUISkin::m_StyleIndex, trx::kFieldPrivate | trx::kFieldNotSerialized)
            .StaticField("current", &GUISkin::s_ActiveSkin, trx::kFieldPrivate)
            .StaticField("ms_Error", &GUISkin::s_Error, trx::kFieldPrivate)
            .StaticField("m_SkinChanged", &GUISkin::m_SkinChanged, trx::kFieldPrivate);
    }

private:
    void SetSlot(int32_t k, GUIStyle* style);
};

// Thrown by GUI code to leave the GUI pass early; the engine drops it
// silently.
class GUIExitException : public trx::Exception
{
public:
    TRX_DECLARE_CLASS(GUIExitException, trx::Exception)
};

// A window's function: draws the window's contents for its ID.
class WindowCallback : public trx::TypedDelegate<void(int32_t)>
{
public:
    TRX_DECLARE_CLASS(WindowCallback, trx::MulticastDelegate)
    static void TrxMore(trx::ClassBuilder<WindowCallback> builder)
    {
        builder.Method("Invoke", &WindowCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    }
};

class GUI : public trx::Object
{
public:
    inline static GUISkin* s_Skin = nullptr;

    static GUISkin* get_skin();
    static void set_skin(GUISkin* skin);
    static void SelectSkin(GUISkin* skin);
    static void set_changed(bool changed);
    // Runs one window's function inside its own layout record and skin
    // (the engine calls it by name for each window it routes an event to).
    static void CallWindowDelegate(WindowCallback* func, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                                   float height, GUIStyle* style);

    TRX_DECLARE_CLASS(GUI, trx::Object)
    TRX_METHODS(get_skin, set_skin, set_changed)
    TRX_PRIVATE_METHODS(SelectSkin, CallWindowDelegate)
    static void TrxMore(trx::ClassBuilder<GUI> builder) { builder.StaticField("s_Skin", &GUI::s_Skin, trx::kFieldPrivate); }
};

// On which displays a script's OnGUI runs: bit i for display i.
class GUITargetAttribute : public trx::Attribute
{
public:
    int32_t displayMask = 1;

    void Construct(int32_t mask) { displayMask = mask; }
    // The mask of the attribute on the named instance method of the class,
    // -1 when the method or the attribute is missing (the engine asks it
    // by name for "OnGUI").
    static int32_t GetGUITargetAttrValue(trx::SystemType* klass, trx::String* methodName);

    TRX_DECLARE_CLASS(GUITargetAttribute, trx::Attribute)
    TRX_FIELDS(displayMask)
    TRX_CONSTRUCTORS(Construct)
    TRX_PRIVATE_METHODS(GetGUITargetAttrValue)
};

class GUIUtility : public trx::Object
{
public:
    static int32_t s_SkinMode;
    static int32_t s_OriginalID;
    // Made when the built-in resources hold no skin.
    inline static GUISkin* s_PlainSkin = nullptr;

    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(trx::Exception* exception);
    static void RequireGUIPass();
    static GUISkin* DefaultSkin();
    // Gives back what the GUI's statics own, once no GUI code runs any more
    // (scripting's shutdown calls it by name).
    static void Internal_ReleaseScriptStatics();
    static int32_t get_hotControl();
    static int32_t get_keyboardControl();
    static float get_pixelsPerPoint();
    static trx::String* get_systemCopyBuffer();
    static void set_systemCopyBuffer(trx::String* text);

    TRX_DECLARE_CLASS(GUIUtility, trx::Object)
    TRX_METHODS(get_hotControl, get_keyboardControl, get_pixelsPerPoint, get_systemCopyBuffer, set_systemCopyBuffer)
    TRX_PRIVATE_METHODS(BeginGUI, EndGUI, EndGUIFromException, RequireGUIPass, DefaultSkin, Internal_ReleaseScriptStatics)
    static void TrxMore(trx::ClassBuilder<GUIUtility> builder)
    {
        builder.StaticField("s_SkinMode", &GUIUtility::s_SkinMode, trx::kFieldPrivate)
            .StaticField("s_OriginalID", &GUIUtility::s_OriginalID, trx::kFieldPrivate)
            .StaticField("s_PlainSkin", &GUIUtility::s_PlainSkin, trx::kFieldPrivate);
    }
};
} // namespace NorvaEngine
