/*
 * Parses a server address given as a command-line switch, and strips control characters from text
 * so that a bad value is logged on one line.
 */
#include "Runtime/network/AddressSwitch.h"

#include <cstdlib>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/Format.h"

std::string PrintableText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, which a signed char would turn negative
    // and drop.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out.push_back(c);
    return out;
}

bool ReadAddressSwitch(const char* name, RakNet::SystemAddress& address)
{
    if (!HasCommandLineArgument(name))
        return false;
    const std::string text = GetFirstCommandLineValue(name);
    const size_t colon = text.rfind(':');
    char* end = nullptr;
    const long port = colon != std::string::npos ? std::strtol(text.c_str() + colon + 1, &end, 10) : -1;
    RakNet::SystemAddress parsed;
    // The colon test comes first because end is still null without one. Trailing text such as
    // "80x" stops strtol early and is refused.
    if (colon == std::string::npos || end == text.c_str() + colon + 1 || *end != '\0' || port < 1 || port > 65535 ||
        !parsed.FromString(text.substr(0, colon).c_str()) || parsed.binaryAddress == 0)
    {
        ErrorString(Format("-%s needs IPV4:PORT, not '%s'", name, PrintableText(text).c_str()));
        return false;
    }
    parsed.port = uint16_t(port);
    address = parsed;
    return true;
}
