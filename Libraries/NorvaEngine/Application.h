#pragma once
// NorvaEngine.Application, Time and Screen: the application-level services
// scripts reach (quit, platform, screenshots, frame times, screen size).
#include <cstdint>

#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace trx
{
class String;
class Delegate;
class Exception;
} // namespace trx

namespace NorvaEngine
{
// The handle of one asynchronous call of a log handler. The call runs on
// the caller's thread and has completed by the time the handle is returned.
class LogMessageHandlerAsyncResult : public trx::Object
{
public:
    trx::Object* m_AsyncState = nullptr;
    trx::Exception* m_Exception = nullptr;
    bool m_IsCompleted = false;

    trx::Object* get_AsyncState() { return m_AsyncState; }
    bool get_IsCompleted() { return m_IsCompleted; }
    bool get_CompletedSynchronously() { return true; }
};

// Application.LogMessageHandler: (message, stack trace, log type); combined
// handlers run in the order added.
class LogMessageHandler : public trx::TypedDelegate<void(trx::String*, trx::String*, int32_t)>
{
public:
    // Calls the handlers with the log type boxed, then the completion
    // callback (a delegate taking the handle) with the handle; an exception
    // of the handlers waits for EndInvoke.
    LogMessageHandlerAsyncResult* BeginInvoke(trx::String* message, trx::String* stackTrace, int32_t type, trx::Delegate* callback, trx::Object* state);
    // Raises what the handlers raised.
    void EndInvoke(LogMessageHandlerAsyncResult* result);
};

class Application : public trx::Object
{
public:
    // LogMessageHandler delegates; no member of the API assigns them.
    static trx::Delegate* s_LogCallbackHandler;
    static trx::Delegate* s_LogCallbackHandlerThreaded;

    static void Quit();
    static bool get_isPlaying();
    static bool get_isEditor();
    static int32_t get_platform();
    static void CaptureScreenshot(trx::String* filename) { CaptureScreenshotScaled(filename, 0); }
    static void CaptureScreenshotScaled(trx::String* filename, int32_t superSize);
    // Opens a web address in the browser (http and https only).
    static void OpenURL(trx::String* url);
    // Called by the engine with each log entry.
    static void CallLogCallback(trx::String* message, trx::String* stackTrace, int32_t type, bool invokedOnMainThread);
    static trx::String* get_activeSceneName();
    static void LoadSceneByName(trx::String* name);
};

class Time : public trx::Object
{
public:
    static float get_time();
    static float get_timeSinceLevelLoad();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_timeScale();
    static void set_timeScale(float value);
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
};

class Screen : public trx::Object
{
public:
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
};
} // namespace NorvaEngine
