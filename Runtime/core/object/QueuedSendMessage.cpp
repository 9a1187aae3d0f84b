#include "Runtime/core/object/QueuedSendMessage.h"

#include <utility>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/threads/Mutex.h"

namespace
{
struct SendMessageRequest
{
    std::string target;
    std::string method;
    SendMessageArgument argument;
};

struct SendMessageQueue
{
    Mutex lock;
    std::vector<SendMessageRequest> requests;
};

SendMessageQueue& GetQueue()
{
    static SendMessageQueue queue;
    return queue;
}

const SendMessageScriptingSeam* s_Seam = nullptr;

ScriptingObjectPtr Convert(const SendMessageArgument& argument, int depth)
{
    if (depth > kMaxSendMessageArgumentDepth || s_Seam == nullptr)
        return nullptr;
    switch (argument.kind)
    {
        case SendMessageArgument::kInt:
            return s_Seam->boxInt(argument.intValue);
        case SendMessageArgument::kFloat:
            return s_Seam->boxFloat(argument.floatValue);
        case SendMessageArgument::kString:
            return s_Seam->newString(argument.text.c_str(), static_cast<int32_t>(argument.text.size()));
        case SendMessageArgument::kArray:
        {
            const int32_t count = static_cast<int32_t>(argument.elements.size());
            ScriptingObjectPtr array = s_Seam->newObjectArray(count);
            if (array == nullptr)
                return nullptr;
            for (int32_t i = 0; i < count; ++i)
                s_Seam->setArrayElement(array, i, Convert(argument.elements[i], depth + 1));
            return array;
        }
        default:
            return nullptr;
    }
}
}

void SetSendMessageScriptingSeam(const SendMessageScriptingSeam* seam)
{
    s_Seam = seam;
}

void QueueSendMessage(const char* targetPath, const char* methodName, const SendMessageArgument& argument)
{
    SendMessageRequest request{targetPath != nullptr ? targetPath : "", methodName != nullptr ? methodName : "", argument};
    SendMessageQueue& queue = GetQueue();
    Mutex::AutoLock guard(queue.lock);
    queue.requests.push_back(std::move(request));
}

size_t GetQueuedSendMessageCount()
{
    SendMessageQueue& queue = GetQueue();
    Mutex::AutoLock guard(queue.lock);
    return queue.requests.size();
}

ScriptingObjectPtr ConvertSendMessageArgument(const SendMessageArgument& argument)
{
    return Convert(argument, 1);
}

void DeliverQueuedSendMessages()
{
    // A script may queue another request while it is being called: take the
    // requests out first so that the array is never changed under the walk.
    std::vector<SendMessageRequest> requests;
    {
        SendMessageQueue& queue = GetQueue();
        Mutex::AutoLock guard(queue.lock);
        requests.swap(queue.requests);
    }

    for (const SendMessageRequest& request : requests)
    {
        Transform* transform = FindActiveTransformWithPath(request.target.c_str());
        GameObject* target = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (target == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", request.target.c_str());
            continue;
        }
        ScriptingObjectPtr value = ConvertSendMessageArgument(request.argument);
        const bool received = s_Seam != nullptr && s_Seam->sendScriptMessage(*target, request.method.c_str(), value);
        if (!received)
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", request.target.c_str(), request.method.c_str());
    }
}
