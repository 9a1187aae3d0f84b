#pragma once
// The image of the cloud analytics demo's behaviours.
#include "Platform/Trevix/ClassDeclaration.h"

namespace CloudAnalytics
{
TRX_MANAGED_IMAGE("CloudAnalyticsScripts.dll", "CloudAnalytics");
} // namespace CloudAnalytics
