#pragma once
// Interface of the text rendering module, reached through GetITextRendering()
// (null when the module is absent). The module declares its operations here.

namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
};
}
