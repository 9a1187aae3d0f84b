#pragma once
// Culling-group events reach the script side while the scripting host runs.
void InstallCullingGroupEventSink();
void RemoveCullingGroupEventSink();
