/*
 * Implements an asset whose text is replaced as a whole and serialized together with its path,
 * after the fields of its base class.
 */
#include "Runtime/Managed/TextAsset.h"

#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(TextAsset)
NORVA_IMPLEMENT_OBJECT_FACTORY(TextAsset)

TextAsset::TextAsset(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

TextAsset::~TextAsset() = default;

void TextAsset::AwakeAfterLoad(int) {}

bool TextAsset::SetScriptText(std::string_view text, bool)
{
    m_Script.assign(text);
    return true;
}

const std::string& TextAsset::GetScriptClassName() const
{
    // The method returns a reference, so the empty answer needs a string that outlives the call;
    // calls share this one.
    static const std::string kNone;
    return kNone;
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Texts hold no object references: the remapping pass has nothing here.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_Script, "m_Script", 0x4000001);
        transfer.Transfer(m_PathName, "m_PathName", 1);
    }
}

NORVA_IMPLEMENT_TRANSFER(TextAsset)
