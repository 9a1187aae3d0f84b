#pragma once
// A test build's script that fails on purpose: in the update numbered
// failAt (none when 0) it raises a managed exception from a method of its
// own, so a run shows what logging the first exception costs.
#include <cstdint>

#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class TestFaulter : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t failAt = 0;
    int32_t updates = 0;

    void Update();
    void Fail();

    TRX_DECLARE_CLASS(TestFaulter, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(failAt)
    TRX_METHODS(Update, Fail)
};
} // namespace FirstRun
