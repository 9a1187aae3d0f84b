#pragma once
// Interface of the immediate-mode GUI module, reached through GetIIMGUI() (null when the
// module is absent). The module declares its operations here.

class IIMGUI
{
public:
    virtual ~IIMGUI() = default;
};
