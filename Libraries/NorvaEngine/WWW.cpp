#include "Libraries/NorvaEngine/WWW.h"

#include <string>
#include <string_view>

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaException.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/WWWCalls.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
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

trx::String* WWW::get_text()
{
    if (!get_isDone())
        trx::Raise(trx::CreateException(trx::ClassOf<NorvaException>(), "WWW is not ready downloading yet"));
    trx::Array<uint8_t>* bytes = get_bytes();
    if (bytes == nullptr)
        return trx::String::FromUtf8("");
    return trx::String::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes->begin()), static_cast<size_t>(bytes->Length())));
}

trx::Dictionary<trx::String*, trx::String*>* WWW::get_responseHeaders()
{
    if (!get_isDone())
        trx::Raise(trx::CreateException(trx::ClassOf<NorvaException>(), "WWW is not finished downloading yet"));
    return ParseHeaderText(get_responseHeadersString());
}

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
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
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
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        trx::String* key = trx::String::FromUtf8(name);
        std::string value = line.substr(separator + 2);
        trx::String* previous = nullptr;
        if (headers->TryGetValue(key, previous) && previous != nullptr)
            value = previous->ToUtf8() + ", " + value;
        headers->set_Item(key, trx::String::FromUtf8(value));
    }
    return headers;
}

void WWW::Dispose()
{
    NORVA_CHECKED_CALL(WWW, DestroyWWW)(this, true);
}

void WWW::Finalize()
{
    NORVA_CHECKED_CALL(WWW, DestroyWWW)(this, false);
}

void RegisterWWWApi()
{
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
        .Method("Dispose", &WWW::Dispose)
        .Finalizer();
}
} // namespace NorvaEngine
