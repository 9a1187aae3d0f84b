#pragma once
// Interface of the realtime GI module, reached through GetIEnlighten() (null when the
// module is absent). The module declares its operations here.

class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
};
