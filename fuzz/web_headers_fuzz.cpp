// Feeds arbitrary text as a response's header text to the web request's
// header parser and the REST client's, then writes the map back. Whatever
// the text, parsing costs time in proportion to it and never reads past it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/web/RestClient.h"
#include "Runtime/web/WWWHeaders.h"
#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    WWWHeaders headers;
    ParseHeaders(headers, text);
    const std::string formatted = FormatHeaders(headers);
    NorvaEngine::CloudWebService::WWWRestHeaderMap restHeaders;
    uint32_t status = 0;
    NorvaEngine::CloudWebService::ParseRestResponseHeaders(formatted, restHeaders, status, nullptr);
    const std::string error = text.substr(0, 16);
    NorvaEngine::CloudWebService::ParseRestResponseHeaders(text, restHeaders, status, &error);
    return 0;
}
