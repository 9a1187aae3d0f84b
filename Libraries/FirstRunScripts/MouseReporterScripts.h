#pragma once
// The script of the pointer scene (Content/mouse-messages): it reports every
// mouse message its game object's collider receives, with the frame, and at
// each exit how many over messages came since the enter.
#include <cstdint>

#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class MouseReporter : public NorvaEngine::ManagedBehaviour
{
public:
    void OnMouseEnter();
    void OnMouseOver() { ++m_Overs; }
    void OnMouseExit();
    void OnMouseDown();
    void OnMouseDrag();
    void OnMouseUp();
    void OnMouseUpAsButton();

private:
    void Report(const char* message);

    int32_t m_Overs = 0;

    TRX_DECLARE_CLASS(MouseReporter, NorvaEngine::ManagedBehaviour)
    TRX_PRIVATE_FIELDS(m_Overs)
    TRX_METHODS(OnMouseEnter, OnMouseOver, OnMouseExit, OnMouseDown, OnMouseDrag, OnMouseUp, OnMouseUpAsButton)
};
} // namespace FirstRun
