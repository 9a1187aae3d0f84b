#pragma once
// What the application's property list (<bundle>/Info.plist) says to the shell.
#include <cstdint>
#include <string>
#include <vector>

struct ApplicationInfo
{
    std::string bundleIdentifier;                            // "CFBundleIdentifier"
    std::string launchStoryboardName;                        // "UILaunchStoryboardName"; empty: none
    std::vector<std::string> supportedInterfaceOrientations; // "UISupportedInterfaceOrientations"
    int32_t activityIndicatorStyle = -1;                     // "Norva_LoadingActivityIndicatorStyle"; -1 when absent
};
