#pragma once
// The finaliser of a script object that owns a native record: its release
// step, then the base finaliser, which runs also when the release raises.
#include "Platform/Trevix/Object.h"

namespace NorvaEngine
{
template<class Release>
void FinalizeAfter(trx::Object& self, Release release)
{
    try
    {
        release();
    }
    catch (...)
    {
        self.trx::Object::Finalize();
        throw;
    }
    self.trx::Object::Finalize();
}
} // namespace NorvaEngine
