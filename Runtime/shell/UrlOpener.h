#pragma once
// Opening a web address in the user's browser: the address goes to
// "xdg-open" as one argument, never through a shell. Only http and https
// addresses are opened; anything else (files, other schemes, text with
// spaces or control characters) is refused with a warning. Nothing is
// reported back to the caller, and the caller never waits for the browser.
#include <string>

void OpenURL(const std::string& url);
// Whether OpenURL would hand the address on.
bool IsOpenableURL(const std::string& url);

// Replaces the launch of the opener (tests record the argument); null
// restores xdg-open.
typedef void (*URLLaunchFunction)(const std::string& url);
void SetURLLaunchFunction(URLLaunchFunction function);
