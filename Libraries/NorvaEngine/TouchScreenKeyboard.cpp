#include "Libraries/NorvaEngine/TouchScreenKeyboard.h"

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/KeyboardCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
void TouchScreenKeyboard::Construct(trx::String* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                                    trx::String* placeholder)
{
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments;
    arguments.keyboardType = keyboardType;
    arguments.autocorrection = autocorrection ? 1 : 0;
    arguments.multiline = multiline ? 1 : 0;
    arguments.secure = secure ? 1 : 0;
    arguments.alert = alert ? 1 : 0;
    NORVA_CHECKED_CALL(TouchScreenKeyboard, TouchScreenKeyboard_InternalConstructorHelper)(this, arguments, text, placeholder);
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(trx::String* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                                               trx::String* placeholder)
{
    auto* keyboard = trx::New<TouchScreenKeyboard>();
    keyboard->Construct(text, keyboardType, autocorrection, multiline, secure, alert, placeholder);
    return keyboard;
}

TouchScreenKeyboard* TouchScreenKeyboard::OpenSecure(trx::String* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure)
{
    return Open(text, keyboardType, autocorrection, multiline, secure, false, trx::String::FromUtf8(""));
}

TouchScreenKeyboard* TouchScreenKeyboard::OpenMultiline(trx::String* text, int32_t keyboardType, bool autocorrection, bool multiline)
{
    return Open(text, keyboardType, autocorrection, multiline, false, false, trx::String::FromUtf8(""));
}

void TouchScreenKeyboard::Destroy()
{
    NORVA_CHECKED_CALL(TouchScreenKeyboard, Destroy)(this);
}

trx::String* TouchScreenKeyboard::get_text()
{
    return NORVA_CHECKED_CALL(TouchScreenKeyboard, get_text)(this);
}

void TouchScreenKeyboard::set_text(trx::String* text)
{
    NORVA_CHECKED_CALL(TouchScreenKeyboard, set_text)(this, text);
}

void TouchScreenKeyboard::set_hideInput(bool hidden)
{
    NORVA_CHECKED_CALL(TouchScreenKeyboard, set_hideInput)(hidden);
}

bool TouchScreenKeyboard::get_active()
{
    return NORVA_CHECKED_CALL(TouchScreenKeyboard, get_active)(this);
}

void TouchScreenKeyboard::set_active(bool active)
{
    NORVA_CHECKED_CALL(TouchScreenKeyboard, set_active)(this, active);
}

bool TouchScreenKeyboard::get_done()
{
    return NORVA_CHECKED_CALL(TouchScreenKeyboard, get_done)(this);
}

bool TouchScreenKeyboard::get_wasCanceled()
{
    return NORVA_CHECKED_CALL(TouchScreenKeyboard, get_wasCanceled)(this);
}

bool TouchScreenKeyboard::get_isSupported()
{
    switch (Application::get_platform())
    {
    case 8:
    case 11:
    case 23:
    case 26:
    case 30:
    case 31: return true;
    default: return false;
    }
}

void TouchScreenKeyboard::Finalize()
{
    try
    {
        Destroy();
    }
    catch (...)
    {
        trx::Object::Finalize();
        throw;
    }
    trx::Object::Finalize();
}

void Handheld::Vibrate()
{
    NORVA_CHECKED_CALL(Handheld, Vibrate)();
}

void RegisterTouchScreenKeyboardApi()
{
    const char* image = kNorvaEngineImageName;
    trx::RegisterClass<TouchScreenKeyboard_InternalConstructorHelperArguments>(image, "NorvaEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments")
        .Field("keyboardType", &TouchScreenKeyboard_InternalConstructorHelperArguments::keyboardType)
        .Field("autocorrection", &TouchScreenKeyboard_InternalConstructorHelperArguments::autocorrection)
        .Field("multiline", &TouchScreenKeyboard_InternalConstructorHelperArguments::multiline)
        .Field("secure", &TouchScreenKeyboard_InternalConstructorHelperArguments::secure)
        .Field("alert", &TouchScreenKeyboard_InternalConstructorHelperArguments::alert);
    trx::RegisterClass<TouchScreenKeyboard>(image, "NorvaEngine", "TouchScreenKeyboard")
        .Flags(trx::kTypeSealed)
        .Field("m_Ptr", &TouchScreenKeyboard::m_Ptr, trx::kFieldPrivate)
        .Constructor(&TouchScreenKeyboard::Construct)
        .Method("Open", &TouchScreenKeyboard::Open)
        .Method("Open", &TouchScreenKeyboard::OpenSecure)
        .Method("Open", &TouchScreenKeyboard::OpenMultiline)
        .Method("Destroy", &TouchScreenKeyboard::Destroy, trx::kMethodPrivate)
        .Method("get_text", &TouchScreenKeyboard::get_text)
        .Method("set_text", &TouchScreenKeyboard::set_text)
        .Method("set_hideInput", &TouchScreenKeyboard::set_hideInput)
        .Method("get_active", &TouchScreenKeyboard::get_active)
        .Method("set_active", &TouchScreenKeyboard::set_active)
        .Method("get_done", &TouchScreenKeyboard::get_done)
        .Method("get_wasCanceled", &TouchScreenKeyboard::get_wasCanceled)
        .Method("get_isSupported", &TouchScreenKeyboard::get_isSupported)
        .Finalizer();
    trx::RegisterClass<Handheld>(image, "NorvaEngine", "Handheld").Flags(trx::kTypeSealed | trx::kTypeAbstract).Method("Vibrate", &Handheld::Vibrate);
}
} // namespace NorvaEngine
