/*
 * Builds the required-components attribute that names RectTransform, and defines the runtime class
 * behind the UI components' common base.
 */
#include "Libraries/UI/UIBehaviour.h"

#include "Libraries/NorvaEngine/AttributeHelperEngine.h"

namespace NorvaUI
{
trx::Object* RequiresRectTransform()
{
    auto* attribute = trx::New<NorvaEngine::RequiredComponents>();
    attribute->m_Type0 = TypeOf<NorvaEngine::RectTransform>();
    return attribute;
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::BaseUIBehaviour)
