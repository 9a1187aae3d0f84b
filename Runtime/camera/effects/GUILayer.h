#pragma once
// The camera component that draws the screen-space GUI elements over the
// camera's picture and answers which element lies under a screen point.
// The elements form one process-wide set of instance IDs, changed through a
// queue of additions and removals applied before each render. No element
// class registers itself in this runtime, so the set stays empty unless one
// is added.
#include <cstdint>
#include <set>

#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

// What a GUI element component provides besides its game object.
class GUIElement
{
public:
    virtual ~GUIElement() = default;
    // Its rectangle on screen for the camera's pixel rectangle.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
};

struct GUIElementSet
{
    struct Operation
    {
        bool add;
        InstanceID element;
    };
    std::set<InstanceID> elements;
    dynamic_array<Operation> pending;

    GUIElementSet() : pending(kMemRenderer) {}
    // In queue order; an ID is never in the set twice.
    void ApplyPending();
};

// Null outside the GUILayer class's life.
GUIElementSet* GetGUIElementSet();
// Queued until the next render.
void AddGUIElement(InstanceID element);
void RemoveGUIElement(InstanceID element);

class GUILayer : public Behaviour
{
    NORVA_DECLARE_OBJECT(GUILayer, Behaviour)
    NORVA_DECLARE_TRANSFER(GUILayer)
public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode);
    ~GUILayer() override;

    // Make and destroy the element set.
    static void InitializeClass();
    static void CleanupClass();

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // The elements on the culling mask's layers, lowest local z first, with
    // sRGB writing off.
    void RenderGUILayer(uint32_t cullingMask, const Rectf& cameraRect);
    // The element with the highest local z whose screen rectangle holds the
    // point (the first of equal ones), on the camera's layers but never
    // layer 2; null outside the viewport.
    Object* HitTest(const Vector2f& screenPosition);
};
