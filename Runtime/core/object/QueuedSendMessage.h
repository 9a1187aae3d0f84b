#pragma once
// SendMessage requests addressed to a game object by name or path, queued by
// the embedding layer from any thread and delivered to the game object's
// scripts once per frame on the main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/core/scripting/ScriptingSeam.h"

class GameObject;

struct SendMessageArgument
{
    enum Kind : int32_t
    {
        kNone = 0,
        kInt = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    int32_t kind = kNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string text;
    std::vector<SendMessageArgument> elements;
};

// How delivery reaches the scripting host: boxing of the argument values and
// the script call itself. Until the host installs its functions, arguments
// convert to null and no script receives anything.
struct SendMessageScriptingSeam
{
    ScriptingObjectPtr (*boxInt)(int32_t value);
    ScriptingObjectPtr (*boxFloat)(float value);
    ScriptingObjectPtr (*newString)(const char* text, int32_t length);
    ScriptingObjectPtr (*newObjectArray)(int32_t length);
    void (*setArrayElement)(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value);
    // True when at least one script of the game object received the call.
    bool (*sendScriptMessage)(GameObject& target, const char* methodName, ScriptingObjectPtr argument);
};
void SetSendMessageScriptingSeam(const SendMessageScriptingSeam* seam);

// Deeper arguments convert to null.
constexpr int kMaxSendMessageArgumentDepth = 10;

// Safe from any thread.
void QueueSendMessage(const char* targetPath, const char* methodName, const SendMessageArgument& argument);
size_t GetQueuedSendMessageCount();
// The managed value of an argument (null without a scripting host).
ScriptingObjectPtr ConvertSendMessageArgument(const SendMessageArgument& argument);
// Main thread, once per frame: delivers and empties the queue. Requests
// queued while delivering wait for the next delivery.
void DeliverQueuedSendMessages();
