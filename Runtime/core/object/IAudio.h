#pragma once
// Interface of the audio module, reached through GetIAudio() (null when the
// module is absent). The module declares its operations here.

class IAudio
{
public:
    virtual ~IAudio() = default;
};
