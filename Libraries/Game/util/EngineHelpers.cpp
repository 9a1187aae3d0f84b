#include "Libraries/Game/util/EngineHelpers.h"

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Exception.h"

namespace Game
{
bool DelegateContains(trx::Delegate* list, trx::Delegate* target)
{
    // A combined target equals no single member.
    if (list == nullptr || target == nullptr || target->Count() != 1)
        return false;
    trx::Delegate* wanted = target->At(0);
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        trx::Delegate* member = list->At(i);
        if (member->m_method == wanted->m_method && member->m_target == wanted->m_target)
            return true;
    }
    return false;
}

void RectStretch::Fill(NorvaEngine::RectTransform* rect)
{
    if (rect == nullptr)
        trx::RaiseNullReferenceException();
    rect->set_offsetMin(NorvaEngine::Vector2{0, 0});
    rect->set_offsetMax(NorvaEngine::Vector2{0, 0});
}
} // namespace Game
