#pragma once
// NorvaEngine.WWW: the script's web request. Made with a URL (and a body and
// headers when posting), it downloads at once and is polled until isDone.
// The engine request lives behind the first field; Dispose lets it go.
#include <cstdint>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Platform/Trevix/corlib/Text.h"

namespace trx
{
class String;
}

namespace NorvaEngine
{
class WWW : public trx::Object
{
public:
    trx::IntPtr m_Ptr;

    void Construct(trx::String* url);
    void ConstructPost(trx::String* url, trx::Array<uint8_t>* postData, trx::Array<trx::String*>* headers);
    // For engine-side C++ scripts: new WWW(url).
    static WWW* New(trx::String* url);
    // What one request may cost its caller: an answer's body of at most
    // maxBodyBytes (a longer one ends the request with an error, never held
    // whole), at most maxSeconds from its start to its end (then it ends
    // with the time-limit error), and, with refuseRedirects, an error at a
    // redirect instead of following it.
    struct Bounds
    {
        int32_t maxBodyBytes = 0;
        float maxSeconds = 0.0f;
        bool refuseRedirects = false;
    };
    // A GET held to bounds.
    static WWW* NewBounded(trx::String* url, const Bounds& bounds);
    // The same for a POST of postData with its headers (names and values in
    // turn).
    static WWW* NewPostBounded(trx::String* url, trx::Array<uint8_t>* postData, trx::Array<trx::String*>* headers, const Bounds& bounds);

    bool get_isDone();
    // Null when there is no error.
    trx::String* get_error();
    trx::String* get_responseHeadersString();
    trx::Array<uint8_t>* get_bytes();
    // The body as text in the charset its content type names (UTF-8 when it
    // names none or one the runtime does not know); raises while the request runs.
    trx::String* get_text();
    // The response headers by upper-case name (the status line under
    // "STATUS"); raises while the request runs.
    trx::Dictionary<trx::String*, trx::String*>* get_responseHeaders();
    static trx::Dictionary<trx::String*, trx::String*>* ParseHeaderText(trx::String* text);
    trx::Encoding* GetTextEncoding();
    void Dispose();
    void Finalize() override;
};

// NorvaEngine.WebRequestUrls: addresses of requests made relative to the page
// or file a request starts from.
class WebRequestUrls : public trx::Object
{
public:
    // targetUrl as it is when it is absolute; otherwise (and always when it
    // starts with "/") resolved against localUrl, which must be absolute.
    static trx::String* ResolveRequestUrl(trx::String* localUrl, trx::String* targetUrl);
};

void RegisterWWWApi();
} // namespace NorvaEngine
