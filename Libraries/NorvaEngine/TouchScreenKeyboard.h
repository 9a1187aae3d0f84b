#pragma once
// NorvaEngine.TouchScreenKeyboard and NorvaEngine.Handheld: the platform's
// on-screen keyboard as a script configures and polls it, and vibration.
// Every keyboard object drives the one platform keyboard; its native record
// only remembers the configuration it asked for.
#include <cstdint>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Object.h"

namespace trx
{
class String;
}

namespace NorvaEngine
{
// Passed by reference to the native constructor; flags are 0 or 1.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    int32_t keyboardType = 0;
    int32_t autocorrection = 0;
    int32_t multiline = 0;
    int32_t secure = 0;
    int32_t alert = 0;
};

class TouchScreenKeyboard : public trx::Object
{
public:
    // The native record; 0 once destroyed.
    trx::IntPtr m_Ptr;

    void Construct(trx::String* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, trx::String* placeholder);
    static TouchScreenKeyboard* Open(trx::String* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                                     trx::String* placeholder);
    static TouchScreenKeyboard* OpenSecure(trx::String* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure);
    static TouchScreenKeyboard* OpenMultiline(trx::String* text, int32_t keyboardType, bool autocorrection, bool multiline);

    void Destroy();
    trx::String* get_text();
    void set_text(trx::String* text);
    static void set_hideInput(bool hidden);
    bool get_active();
    void set_active(bool active);
    bool get_done();
    bool get_wasCanceled();
    static bool get_isSupported();
    void Finalize() override;
};

class Handheld : public trx::Object
{
public:
    static void Vibrate();
};
} // namespace NorvaEngine
