#pragma once
// Programming errors of the shell (calls in the wrong order, the wrong kind
// of object): reported with their fixed text through the engine's log as
// assertions; the caller goes on as the text says.
void ReportShellProgrammingError(const char* text);

// Writes one lifecycle line ("-> applicationDidBecomeActive()") to standard
// output with its newline.
void PrintShellLifecycleLine(const char* text);
