/*
 * Lists the engine calls of Application, Time and Screen as a macro table and expands it into
 * declarations. Application.cpp reaches the engine through these rows, so a call it makes needs a
 * row here with the same class and name.
 */
#pragma once
// The internal calls of Application, Time and Screen: the one list both the
// script side and the engine's bodies
// (Runtime/Managed/ApplicationBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

// A row gives class, call name, managed parameter list, return type and then the C++ parameters.
// All of these calls are static, so no row carries an object parameter. The managed list and the
// C++ types describe the same arguments and must change together: "(System.String,System.Int32)"
// stands beside trx::String* and int32_t.
#define NORVA_APPLICATION_CALLS(X)                                                                 \
    X(Application, Quit, "()", void)                                                               \
    X(Application, get_isPlaying, "()", bool)                                                      \
    X(Application, get_isEditor, "()", bool)                                                       \
    X(Application, get_platform, "()", int32_t)                                                    \
    X(Application, CaptureScreenshot, "(System.String,System.Int32)", void, trx::String*, int32_t) \
    X(Application, OpenURL, "(System.String)", void, trx::String*)                                 \
    X(Time, get_time, "()", float)                                                                 \
    X(Time, get_timeSinceLevelLoad, "()", float)                                                   \
    X(Time, get_deltaTime, "()", float)                                                            \
    X(Time, get_unscaledTime, "()", float)                                                         \
    X(Time, get_unscaledDeltaTime, "()", float)                                                    \
    X(Time, get_timeScale, "()", float)                                                            \
    X(Time, set_timeScale, "(System.Single)", void, float)                                         \
    X(Time, get_frameCount, "()", int32_t)                                                         \
    X(Time, get_realtimeSinceStartup, "()", float)                                                 \
    X(Screen, get_width, "()", int32_t)                                                            \
    X(Screen, get_height, "()", int32_t)                                                           \
    X(Screen, get_dpi, "()", float)

// Applies the declaring macro to the whole table, so a new row needs no separate declaration.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_APPLICATION_CALLS)
