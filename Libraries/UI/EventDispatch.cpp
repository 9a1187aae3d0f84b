/*
 * The dispatcher's non-template parts: logging what a handler threw and listing an object's
 * transform with its ancestors.
 */
#include "Libraries/UI/EventDispatch.h"

#include "Libraries/NorvaEngine/Debug.h"

namespace NorvaUI
{
namespace detail
{
void LogHandlerException(trx::Exception* exception, NorvaEngine::Object* context)
{
    NorvaEngine::Debug::LogExceptionWithContext(exception, context);
}
} // namespace detail

void EventDispatch::GetEventChain(NorvaEngine::GameObject* root, trx::List<NorvaEngine::Transform*>* chain)
{
    // Cleared before the check, so a dead root gives an empty chain, not old entries.
    chain->Clear();
    if (!Alive(root))
        return;
    // Nearest first, so ExecuteHierarchy stops at the closest handler.
    for (NorvaEngine::Transform* t = root->get_transform(); t != nullptr; t = t->get_parent())
        chain->Add(t);
}
} // namespace NorvaUI
