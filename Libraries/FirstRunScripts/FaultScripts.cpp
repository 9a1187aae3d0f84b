/*
 * Counts updates and raises a managed exception when the count equals failAt; counting comes
 * before the comparison, so the first update is number 1.
 */
#include "Libraries/FirstRunScripts/FaultScripts.h"

#include <string>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"

namespace FirstRun
{
void TestFaulter::Update()
{
    if (++updates == failAt)
        Fail();
}

void TestFaulter::Fail()
{
    const std::string message = "TestFaulter failed in update " + std::to_string(updates);
    trx::RaiseInvalidOperationException(message.c_str());
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::TestFaulter)
