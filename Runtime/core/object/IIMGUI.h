#pragma once
// Interface of the immediate-mode GUI module, reached through GetIIMGUI() (null when the
// module is absent). The module declares its operations here.

namespace trx
{
struct Class;
}

class IIMGUI
{
public:
    virtual ~IIMGUI() = default;

    // The managed GUIStyle class of the module's class cache; script fields
    // of that class are serialized as styles only while the module is here.
    virtual const trx::Class* GetGUIStyleClass() const { return nullptr; }
};
