// NorvaEngine.WWW: the engine request behind the script object's first
// field, one reference held while the field is set.
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "Libraries/NorvaEngine/WWWCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedArrays.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/web/WWW.h"

namespace
{
char* RequestField(ScriptingObjectPtr self)
{
    return reinterpret_cast<char*>(self) + trx::kHeaderSize;
}

WWW* GetRequest(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return nullptr;
    WWW* request = nullptr;
    std::memcpy(&request, RequestField(self), sizeof(request));
    return request;
}

WWW& RequestOrThrow(ScriptingObjectPtr self)
{
    WWW* request = GetRequest(self);
    if (request == nullptr)
        RaiseNullReferenceException("WWW class has already been disposed.");
    return *request;
}

ScriptingStringPtr NewString(const std::string& text)
{
    return NewManagedStringWithLength(text.data(), text.size());
}

// Starts the request behind self: a GET, or a POST of postData with the
// headers (names and values in turn; an odd last element has no value).
// bounds: the caller's own on the answer's body, the time and redirects;
// what they leave 0 keeps the transport's.
void StartRequest(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData, ScriptingArrayPtr headers,
                  const WebRequestBounds& bounds)
{
    if (self == nullptr)
        RaiseNullReferenceException("WWW class has already been disposed.");
    std::map<std::string, std::string> headerMap;
    if (headers != nullptr)
    {
        const int64_t count = GetManagedArrayLength(headers);
        for (int64_t i = 0; i + 1 < count; i += 2)
            headerMap[ManagedStringArg(GetManagedArrayString(headers, i)).ToUtf8()] =
                ManagedStringArg(GetManagedArrayString(headers, i + 1)).ToUtf8();
    }
    const void* body = nullptr;
    int32_t length = -1;
    if (postData != nullptr)
    {
        const int64_t size = GetManagedArrayLength(postData);
        if (size > INT32_MAX)
            RaiseArgumentException("The request body is too large");
        length = static_cast<int32_t>(size);
        body = size > 0 ? GetManagedArrayElements(postData, 1, size, "the request body") : nullptr;
    }
    const std::string address = ManagedStringArg(url).ToUtf8();
    WWW* request = CreateWWW(address.c_str(), body, length, headerMap, false, 0, 0, 0, bounds);
    WWW* previous = GetRequest(self);
    std::memcpy(RequestField(self), &request, sizeof(request));
    if (previous != nullptr)
        WWW::Dispose(previous, true);
}
} // namespace

void WWW_CUSTOM_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData, ScriptingArrayPtr headers)
{
    StartRequest(self, url, postData, headers, WebRequestBounds{});
}

// A GET (postData null) or a POST whose answer may hold at most
// maxBodyBytes (above 0; a longer body ends the request with the transport's
// body-limit error), which ends with the time-limit error when it runs past
// maxSeconds (above 0), and with refuseRedirects ends at a redirect with an
// error instead of following it.
void WWW_CUSTOM_InitWWWWithBounds(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData, ScriptingArrayPtr headers,
                                  int32_t maxBodyBytes, float maxSeconds, bool refuseRedirects)
{
    if (maxBodyBytes <= 0)
        RaiseArgumentException("The body limit must be above 0");
    if (!(maxSeconds > 0.0f) || !std::isfinite(maxSeconds))
        RaiseArgumentException("The time limit must be a number of seconds above 0");
    StartRequest(self, url, postData, headers, WebRequestBounds{static_cast<uint64_t>(maxBodyBytes), double(maxSeconds), refuseRedirects});
}

void WWW_CUSTOM_DestroyWWW(ScriptingObjectPtr self, bool cancel)
{
    WWW* request = GetRequest(self);
    if (request == nullptr)
        return;
    std::memset(RequestField(self), 0, sizeof(request));
    WWW::Dispose(request, cancel);
}

bool WWW_CUSTOM_get_isDone(ScriptingObjectPtr self)
{
    return RequestOrThrow(self).IsDone();
}

ScriptingStringPtr WWW_CUSTOM_get_error(ScriptingObjectPtr self)
{
    const std::string error = RequestOrThrow(self).GetError();
    return error.empty() ? nullptr : NewString(error);
}

ScriptingStringPtr WWW_CUSTOM_get_responseHeadersString(ScriptingObjectPtr self)
{
    return NewString(RequestOrThrow(self).GetResponseHeaders());
}

ScriptingArrayPtr WWW_CUSTOM_get_bytes(ScriptingObjectPtr self)
{
    WWW& request = RequestOrThrow(self);
    if (request.GetKind() == WWW::kKindCached)
    {
        ErrorString("WWWCached data can only be accessed using the assetBundle property!");
        return nullptr;
    }
    if (!request.IsDone() && request.GetError().empty())
        return trx::Array<uint8_t>::New(0);
    request.LockPartialData();
    const size_t size = request.GetSize();
    trx::Array<uint8_t>* bytes = trx::Array<uint8_t>::New(static_cast<int64_t>(size));
    if (size > 0)
        std::memcpy(bytes->begin(), request.GetData(), size);
    request.UnlockPartialData();
    return bytes;
}

InternalCallBindingTable GetWWWBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_WWW_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
