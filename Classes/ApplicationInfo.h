#pragma once
// What the application's property list (<bundle>/Info.plist) says to the shell.
#include <cstdint>
#include <string>
#include <vector>

// One point as the property list ("Norva_KeyTouches") gives it: x and y are
// fractions of the main view from its top left; keys are names of the
// engine's key table, buttons the controller buttons' names (a b x y up down
// left right lshoulder rshoulder ltrigger rtrigger).
struct KeyTouchBinding
{
    float x = 0.0f;
    float y = 0.0f;
    std::vector<std::string> keys;
    std::vector<std::string> buttons;
};

struct ApplicationInfo
{
    std::string bundleIdentifier;                            // "CFBundleIdentifier"
    std::string launchStoryboardName;                        // "UILaunchStoryboardName"; empty: none
    std::vector<std::string> supportedInterfaceOrientations; // "UISupportedInterfaceOrientations"
    int32_t activityIndicatorStyle = -1;                     // "Norva_LoadingActivityIndicatorStyle"; -1 when absent
    std::vector<KeyTouchBinding> keyTouches;                 // "Norva_KeyTouches"; none when absent
};
