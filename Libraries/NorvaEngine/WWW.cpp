/*
 * Wraps a native web request in a managed object and resolves relative request addresses against a
 * base address. The request methods hand this object to native calls, and the state they read
 * back, such as completion, error, headers and bytes, comes from those calls at each use. Reading
 * text or parsed headers requires the request to be done. Text decoding parses the header block
 * afresh, takes the charset from its content type and falls back to UTF-8. The address code is
 * separate: it splits both strings into parts, merges them and joins the result, without touching
 * a request.
 */
#include "Libraries/NorvaEngine/WWW.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaException.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/WWWCalls.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
// Starts the request with neither post data nor headers; both are passed as null.
void WWW::Construct(trx::String* url)
{
    NORVA_CHECKED_CALL(WWW, InitWWW)(this, url, nullptr, nullptr);
}

void WWW::ConstructPost(trx::String* url, trx::Array<uint8_t>* postData, trx::Array<trx::String*>* headers)
{
    NORVA_CHECKED_CALL(WWW, InitWWW)(this, url, postData, headers);
}

WWW* WWW::New(trx::String* url)
{
    WWW* www = trx::New<WWW>();
    www->Construct(url);
    return www;
}

// Goes through the post variant with null data and headers, so the limits are passed to the native
// side in one place.
WWW* WWW::NewBounded(trx::String* url, const Bounds& bounds)
{
    return NewPostBounded(url, nullptr, nullptr, bounds);
}

// Skips Construct and ConstructPost, since the bounded native initialiser takes their place.
// Calling one of them as well would initialise the same object twice.
WWW* WWW::NewPostBounded(trx::String* url, trx::Array<uint8_t>* postData, trx::Array<trx::String*>* headers, const Bounds& bounds)
{
    WWW* www = trx::New<WWW>();
    NORVA_CHECKED_CALL(WWW, InitWWWWithBounds)(www, url, postData, headers, bounds.maxBodyBytes, bounds.maxSeconds, bounds.refuseRedirects);
    return www;
}

bool WWW::get_isDone()
{
    return NORVA_CHECKED_CALL(WWW, get_isDone)(this);
}

trx::String* WWW::get_error()
{
    return NORVA_CHECKED_CALL(WWW, get_error)(this);
}

trx::String* WWW::get_responseHeadersString()
{
    return NORVA_CHECKED_CALL(WWW, get_responseHeadersString)(this);
}

trx::Array<uint8_t>* WWW::get_bytes()
{
    return static_cast<trx::Array<uint8_t>*>(NORVA_CHECKED_CALL(WWW, get_bytes)(this));
}

// Raises NorvaException until the request is done. The encoding is chosen before the bytes are
// fetched, so a failure while reading the headers surfaces here even when there is no body. A null
// byte array gives an empty string, not null.
trx::String* WWW::get_text()
{
    if (!get_isDone())
        trx::Raise(trx::CreateException(trx::ClassOf<NorvaException>(), "WWW is not ready downloading yet"));
    trx::Encoding* encoding = GetTextEncoding();
    trx::Array<uint8_t>* bytes = get_bytes();
    if (bytes == nullptr)
        return trx::String::FromUtf8("");
    return encoding->GetString(bytes);
}

namespace
{
// Text made only of blanks gives an empty string; the early return also keeps npos out of the
// length arithmetic below.
std::string TrimSpace(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Strips every leading and trailing single or double quote, whether or not they pair up; quotes
// inside the text stay.
std::string TrimQuotes(const std::string& text)
{
    const size_t first = text.find_first_not_of("'\"");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of("'\"") - first + 1);
}

// Only the text is lowered, so the word must already be in lower case or it can never match.
// Returns the index of the first match, or npos.
size_t FindIgnoringCase(const std::string& text, const std::string& word)
{
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
    {
        // The cast to unsigned char matters because std::tolower is undefined for negative values,
        // which bytes above 127 become where char is signed.
        size_t j = 0;
        while (j < word.size() && std::tolower(static_cast<unsigned char>(text[i + j])) == word[j])
            ++j;
        if (j == word.size())
            return i;
    }
    return std::string::npos;
}
} // namespace

// Relies on ParseHeaderText storing names in upper case, which is why one spelling of the key is
// enough. A missing header, a missing charset and a name that is not accepted all end in UTF-8.
trx::Encoding* WWW::GetTextEncoding()
{
    trx::Dictionary<trx::String*, trx::String*>* headers = get_responseHeaders();
    trx::String* contentType = nullptr;
    if (headers->TryGetValue(trx::String::FromUtf8("CONTENT-TYPE"), contentType) && contentType != nullptr)
    {
        const std::string type = contentType->ToUtf8();
        const size_t charset = FindIgnoringCase(type, "charset");
        // The search for the equals sign starts at the charset word, so one belonging to an
        // earlier parameter is passed over.
        const size_t equals = charset != std::string::npos ? type.find('=', charset) : std::string::npos;
        if (equals != std::string::npos)
        {
            // The name ends at the next parameter; the quotes around it go
            // whether they close before or after that point.
            std::string name = type.substr(equals + 1);
            name = name.substr(0, name.find(';'));
            // Blanks go first so that the quotes are at the edges, then the quotes, then blanks
            // that stood inside them. For example, the value ' " utf-8 " ; x=1' is cut at the
            // semicolon and ends as 'utf-8'.
            name = TrimSpace(TrimQuotes(TrimSpace(name)));
            trx::Encoding* encoding = nullptr;
            // The failure is caught as an object so that an unknown name can be told from other
            // errors: an ArgumentException leads to the log line and UTF-8, while anything else is
            // raised again below.
            trx::Exception* failure = trx::CatchAsManaged([&] { encoding = trx::Encoding::GetEncoding(trx::String::FromUtf8(name)); });
            if (failure == nullptr && encoding != nullptr)
                return encoding;
            if (failure != nullptr && !trx::IsInstanceOf(failure, trx::ClassOf<trx::ArgumentException>()))
                trx::Raise(failure);
            Debug::Log(trx::String::FromUtf8("Unsupported encoding: '" + name + "'"));
        }
    }
    return trx::Encoding::get_UTF8();
}

// Parses the header string on every call and returns a new dictionary, so changes a caller makes
// to it do not reach later calls. Raises NorvaException until the request is done.
trx::Dictionary<trx::String*, trx::String*>* WWW::get_responseHeaders()
{
    if (!get_isDone())
        trx::Raise(trx::CreateException(trx::ClassOf<NorvaException>(), "WWW is not finished downloading yet"));
    return ParseHeaderText(get_responseHeadersString());
}

// Turns the raw header block into a dictionary with upper-case names. Null text raises an argument
// exception, while empty text gives an empty dictionary.
trx::Dictionary<trx::String*, trx::String*>* WWW::ParseHeaderText(trx::String* text)
{
    if (text == nullptr)
        trx::RaiseArgumentException("input was null to the parsing function");
    auto* headers = trx::Dictionary<trx::String*, trx::String*>::New();
    const std::string all = text->ToUtf8();
    bool first = true;
    size_t start = 0;
    while (start < all.size())
    {
        // A last line without a newline runs to the end of the text; start then lies past the end
        // and the loop stops.
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the very first line can become STATUS. A later status line such as 'HTTP/1.1 200
        // OK' contains no colon followed by a space, so it is skipped below.
        if (first && line.compare(0, 5, "HTTP/") == 0)
        {
            headers->set_Item(trx::String::FromUtf8("STATUS"), trx::String::FromUtf8(line));
            first = false;
            continue;
        }
        first = false;
        const size_t separator = line.find(": ");
        if (separator == std::string::npos)
            continue;
        std::string name = line.substr(0, separator);
        // Only ASCII letters are raised, independent of locale, so names differing just in case
        // share one key.
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        trx::String* key = trx::String::FromUtf8(name);
        std::string value = line.substr(separator + 2);
        trx::String* previous = nullptr;
        // Repeated headers are joined in order of arrival: 'Via: a' followed by 'via: b' leaves
        // VIA with 'a, b'.
        if (headers->TryGetValue(key, previous) && previous != nullptr)
            value = previous->ToUtf8() + ", " + value;
        headers->set_Item(key, trx::String::FromUtf8(value));
    }
    return headers;
}

// Makes the same native call as the finalizer, but passes true where that passes false.
void WWW::Dispose()
{
    NORVA_CHECKED_CALL(WWW, DestroyWWW)(this, true);
}

// The base finalizer must run whether or not the native call throws, so it appears on both paths,
// and the exception then continues to the caller.
void WWW::Finalize()
{
    try
    {
        NORVA_CHECKED_CALL(WWW, DestroyWWW)(this, false);
    }
    catch (...)
    {
        trx::Object::Finalize();
        throw;
    }
    trx::Object::Finalize();
}

namespace
{
// An address split into its five parts; a part that is absent is null.
struct UrlParts
{
    const std::string* scheme = nullptr;
    const std::string* authority = nullptr;
    std::string path;
    const std::string* query = nullptr;
    const std::string* fragment = nullptr;
    std::string storage[4];
};

// The first character must be a letter; later ones may also be digits, plus, minus or a dot.
bool IsSchemeCharacter(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return first ? letter : letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Cuts from left to right, with 'at' marking the start of what is still unread. An absent part
// stays null while a present but empty one points to an empty string, so 'a?' has an empty query
// and 'a' has none.
UrlParts SplitUrl(const std::string& text)
{
    UrlParts parts;
    size_t at = 0;
    const size_t colon = text.find(':');
    if (colon != std::string::npos && colon > 0)
    {
        // A colon alone does not make a scheme: in 'a/b:c' the slash before it fails the test, so
        // the whole text stays a path.
        bool scheme = true;
        for (size_t i = 0; i < colon && scheme; ++i)
            scheme = IsSchemeCharacter(text[i], i == 0);
        if (scheme)
        {
            parts.storage[0] = text.substr(0, colon);
            parts.scheme = &parts.storage[0];
            at = colon + 1;
        }
    }
    if (text.compare(at, 2, "//") == 0)
    {
        const size_t end = text.find_first_of("/?#", at + 2);
        parts.storage[1] = text.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        parts.authority = &parts.storage[1];
        at = end == std::string::npos ? text.size() : end;
    }
    // Stopping at whichever mark comes first keeps a question mark after the hash inside the
    // fragment: 'a#b?c' has no query and the fragment 'b?c'.
    const size_t pathEnd = text.find_first_of("?#", at);
    parts.path = text.substr(at, pathEnd == std::string::npos ? std::string::npos : pathEnd - at);
    at = pathEnd == std::string::npos ? text.size() : pathEnd;
    if (at < text.size() && text[at] == '?')
    {
        const size_t end = text.find('#', at);
        parts.storage[2] = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        parts.query = &parts.storage[2];
        at = end == std::string::npos ? text.size() : end;
    }
    if (at < text.size() && text[at] == '#')
    {
        parts.storage[3] = text.substr(at + 1);
        parts.fragment = &parts.storage[3];
    }
    return parts;
}

// "." and ".." segments taken out; one pass over the path.
std::string RemoveDotSegments(const std::string& path)
{
    std::vector<std::string> segments;
    const bool rooted = !path.empty() && path[0] == '/';
    size_t start = rooted ? 1 : 0;
    bool trailingSlash = false;
    // The comparison includes the size so that the empty segment after a final slash is seen too;
    // it is what keeps the slash of '/a/'.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        // Overwritten for each segment, so only the last one counts: '/a/b/..' becomes '/a/',
        // while '/a/../b' becomes '/b'.
        trailingSlash = segment == "." || segment == "..";
        if (segment == "..")
        {
            // A '..' with nothing left to remove is dropped, so '/../a' gives '/a'.
            if (!segments.empty())
                segments.pop_back();
        }
        else if (segment != ".")
            segments.push_back(segment);
        start = end + 1;
    }
    std::string result = rooted ? "/" : "";
    for (size_t i = 0; i < segments.size(); ++i)
    {
        if (i > 0)
            result += '/';
        result += segments[i];
    }
    if (trailingSlash && !segments.empty())
        result += '/';
    return result;
}

// Writes each separator whenever its part is not null, even if the part is empty, so an empty
// query keeps its question mark.
std::string JoinUrl(const std::string* scheme, const std::string* authority, const std::string& path, const std::string* query,
                    const std::string* fragment)
{
    std::string text;
    if (scheme != nullptr)
        text += *scheme + ":";
    if (authority != nullptr)
        text += "//" + *authority;
    text += path;
    if (query != nullptr)
        text += "?" + *query;
    if (fragment != nullptr)
        text += "#" + *fragment;
    return text;
}
} // namespace

// Returns the target string itself, with its dot segments untouched, when it has a scheme;
// localUrl may then be null. Otherwise localUrl must be an absolute address and supplies whatever
// the target leaves out.
trx::String* WebRequestUrls::ResolveRequestUrl(trx::String* localUrl, trx::String* targetUrl)
{
    if (targetUrl == nullptr)
        trx::RaiseArgumentNullException("targetUrl");
    const std::string target = targetUrl->ToUtf8();
    const UrlParts reference = SplitUrl(target);
    if (target.empty() || target[0] != '/')
    {
        if (reference.scheme != nullptr)
            return targetUrl;
    }
    if (localUrl == nullptr)
        trx::RaiseArgumentNullException("localUrl");
    const std::string local = localUrl->ToUtf8();
    const UrlParts base = SplitUrl(local);
    if (base.scheme == nullptr)
        trx::RaiseArgumentException(("Invalid URI: the address to resolve against is not absolute: " + local).c_str());
    // Resolution of a relative reference against an absolute base address.
    if (reference.authority != nullptr)
        return trx::String::FromUtf8(JoinUrl(base.scheme, reference.authority, RemoveDotSegments(reference.path), reference.query,
                                             reference.fragment));
    std::string path;
    const std::string* query = reference.query;
    // With no path in the target, the base path is kept, and the base query too unless the target
    // brings its own. The base fragment is never carried over, so '#top' changes just the
    // fragment.
    if (reference.path.empty())
    {
        path = base.path;
        if (query == nullptr)
            query = base.query;
    }
    else if (reference.path[0] == '/')
        path = RemoveDotSegments(reference.path);
    else
    {
        std::string merged;
        // Without the added slash, the relative path would run straight into the host name when
        // joined.
        if (base.authority != nullptr && base.path.empty())
            merged = "/" + reference.path;
        else
        {
            // Everything after the base path's last slash is replaced: base '/a/b/c' with '../d'
            // merges to '/a/b/../d', which reduces to '/a/d'.
            const size_t slash = base.path.rfind('/');
            merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + reference.path;
        }
        path = RemoveDotSegments(merged);
    }
    return trx::String::FromUtf8(JoinUrl(base.scheme, base.authority, path, query, reference.fragment));
}

// Registered names are strings given apart from the member pointers, so renaming a C++ member does
// not change the name it is registered under.
void RegisterWWWApi()
{
    trx::RegisterClass<WebRequestUrls>(kNorvaEngineImageName, "NorvaEngine", "WebRequestUrls")
        .Method("ResolveRequestUrl", &WebRequestUrls::ResolveRequestUrl);

    trx::RegisterClass<WWW>(kNorvaEngineImageName, "NorvaEngine", "WWW")
        .Field("m_Ptr", &WWW::m_Ptr, trx::kFieldPrivate)
        .Constructor(&WWW::Construct)
        .Constructor(&WWW::ConstructPost)
        .Method("get_isDone", &WWW::get_isDone)
        .Method("get_error", &WWW::get_error)
        .Method("get_responseHeadersString", &WWW::get_responseHeadersString)
        .Method("get_bytes", &WWW::get_bytes)
        .Method("get_text", &WWW::get_text)
        .Method("get_responseHeaders", &WWW::get_responseHeaders)
        .Method("ParseHeaderText", &WWW::ParseHeaderText, trx::kMethodPrivate)
        .Method("GetTextEncoding", &WWW::GetTextEncoding, trx::kMethodPrivate)
        .Method("Dispose", &WWW::Dispose)
        .Finalizer();
}
} // namespace NorvaEngine
