#pragma once
// The player's switches that name an outside server (the master server, the
// connection tester, the proxy, the NAT facilitator) and the log form of a
// text that came from outside.
#include <string>

#include "Platform/NetworkKit/NetworkTypes.h"

// The text without its control characters: what another system or the
// command line sent is logged only in a form that prints.
std::string PrintableText(const std::string& text);

// "-NAME IPV4:PORT": a numeric IPv4 address other than 0.0.0.0 and a port
// from 1 to 65535 (a name is never looked up). False, and the address left
// alone, when the switch is absent; an unreadable value also logs an error.
bool ReadAddressSwitch(const char* name, RakNet::SystemAddress& address);
