#pragma once
// TextAsset: an asset carrying a text, or any bytes, loaded from the game
// data and readable by scripts. The text is length-counted: zero bytes are
// part of it. Script assets derive from it and keep their text in the same
// field.
#include <string>
#include <string_view>

#include "Runtime/core/object/NamedObject.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class TextAsset : public NamedObject
{
    NORVA_DECLARE_OBJECT(TextAsset, NamedObject)
    NORVA_DECLARE_TRANSFER(TextAsset)
public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode);
    ~TextAsset() override;

    void AwakeAfterLoad(int mode) override;

    // --- operations appended by text assets, in slot order ---
    // Stores the text; the flag is not used. Always succeeds.
    virtual bool SetScriptText(std::string_view text, bool flag);
    void SetText(std::string_view text) { SetScriptText(text, false); }
    // "" for a text asset; a script asset answers its class name.
    virtual const std::string& GetScriptClassName() const;

    const std::string& GetScriptText() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(std::string_view path) { m_PathName.assign(path); }

protected:
    std::string m_PathName;
    std::string m_Script;
};
