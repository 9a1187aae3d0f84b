#pragma once
// The hardware reports: a full form post once per installation when the
// graphics device is up, and a short one after a long absence. Both go to
// the statistics address only when one is set and the project allows
// statistics; every value is form-escaped.
#include <functional>
#include <string>

#include "Runtime/services/ConnectEvents.h"

namespace NorvaEngine
{
namespace Connect
{
constexpr const char* kStatsDonePreference = "StatsDone";

// The full report's body for these facts.
std::string BuildHardwareStatsReport(const DeviceFacts& facts);
// The full report, once per installation ("StatsDone" is set first).
void SendHardwareStats();
// Posts body to <statistics address>/<page>; the request is kept until the
// next post to the same page or shutdown. False when nothing was sent.
bool PostHardwareStatsForm(const char* page, const std::string& body);
void ReleaseHardwareStatsPosts();
// Tests: sees each post instead of the network.
void SetHardwareStatsPostHookForTests(std::function<void(const std::string& page, const std::string& body)> hook);
} // namespace Connect
} // namespace NorvaEngine
