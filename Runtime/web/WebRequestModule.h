#pragma once
// The web request module: its job queue "NorvaWebRequestJobs", made once the
// engine's graphics are initialised and destroyed at shutdown, and its pump
// in player-loop slot 10, which hands script download handlers their data.
class JobSystem;

void WebRequestModuleInitialize();
void WebRequestModuleShutdown();
// Null before the graphics-initialised event and after shutdown.
JobSystem* GetWebRequestJobQueue();
// The slot-10 pump.
void UpdateWebRequests();
