/*
 * Registers the shared definitions behind the UI library's generic containers and tween runner,
 * and holds the pool's error report.
 */
#include "Libraries/UI/Containers.h"

#include "Libraries/UI/Tweens.h"

#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
namespace detail
{
// Defined outside the pool template, so Containers.h can do without the engine's Debug.h.
void LogDoubleRelease()
{
    NorvaEngine::Debug::LogError(trx::String::FromUtf8("Internal error. Trying to release an object that is already released to the pool."));
}
} // namespace detail

void RegisterContainerDefinitions()
{
    trx::RegisterGenericDefinition(kUIImageName, kUINamespace, "IndexedSet`1", trx::ClassOf<IndexedSetDefinition>());
    trx::RegisterGenericDefinition(kUIImageName, kUINamespace, "ObjectPool`1", trx::ClassOf<ObjectPoolDefinition>());
    trx::RegisterGenericDefinition(kUIImageName, kUINamespace, "TweenRunner`1", trx::ClassOf<TweenRunnerDefinition>());
}

namespace
{
// The key names IndexedSet alone, yet its callback registers all three definitions.
const bool kDefinitionsAdded = trx::AddKeyedRegistration(trx::DeclarationKey(kUIImageName, kUINamespace, "IndexedSet`1"), &RegisterContainerDefinitions);
} // namespace
} // namespace NorvaUI
