/*
 * Draws a shared set of GUI elements in order of depth and finds the topmost one under a screen
 * point. Additions and removals are only queued; the next RenderGUILayer on any layer applies
 * them, so HitTest sees the set as the last render left it. Both walk the stored IDs and turn them
 * into live components through Resolve on every call, so no element pointer outlives a call.
 * InitializeClass has to run first, since queueing, drawing and hit testing do nothing without the
 * set.
 */
#include "Runtime/camera/effects/GUILayer.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(GUILayer)
NORVA_IMPLEMENT_OBJECT_FACTORY(GUILayer)

namespace
{
GUIElementSet* gElementSet = nullptr;

struct ResolvedElement
{
    Object* object;
    GUIElement* element;
    GameObject* gameObject;
    // Local z of the element's transform, or 0 without one; it decides both draw order and hit
    // priority.
    float z;
};

// An ID that no longer resolves to a live element component is skipped.
bool Resolve(InstanceID id, ResolvedElement& out)
{
    Object* object = ResolvePPtrInstanceID(id);
    // The casts yield null for a null object, so an ID that resolves to nothing fails the one
    // check below.
    GUIElement* element = dynamic_cast<GUIElement*>(object);
    Norva::Component* component = dynamic_cast<Norva::Component*>(object);
    GameObject* go = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (element == nullptr || go == nullptr)
        return false;
    Transform* transform = go->QueryComponent<Transform>();
    out = ResolvedElement{object, element, go, transform != nullptr ? transform->GetLocalPosition().z : 0.0f};
    return true;
}
} // namespace

void GUIElementSet::ApplyPending()
{
    // Order decides the result for a repeated ID: add then remove leaves it out, remove then add
    // leaves it in. Erasing an absent ID does nothing.
    for (const Operation& operation : pending)
    {
        if (operation.add)
            elements.insert(operation.element);
        else
            elements.erase(operation.element);
    }
    pending.clear();
}

GUIElementSet* GetGUIElementSet()
{
    return gElementSet;
}

void AddGUIElement(InstanceID element)
{
    if (gElementSet != nullptr)
        gElementSet->pending.push_back(GUIElementSet::Operation{true, element});
}

void RemoveGUIElement(InstanceID element)
{
    if (gElementSet != nullptr)
        gElementSet->pending.push_back(GUIElementSet::Operation{false, element});
}

GUILayer::GUILayer(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

GUILayer::~GUILayer() = default;

void GUILayer::InitializeClass()
{
    if (gElementSet == nullptr)
        gElementSet = NORVA_NEW(GUIElementSet, kMemRenderer)();
}

void GUILayer::CleanupClass()
{
    if (gElementSet != nullptr)
        NORVA_DELETE(gElementSet, kMemRenderer);
    // The functions above test this pointer, so it must be null once the set is gone.
    gElementSet = nullptr;
}

void GUILayer::RenderGUILayer(uint32_t cullingMask, const Rectf& cameraRect)
{
    if (gElementSet == nullptr)
        return;
    gElementSet->ApplyPending();
    if (gElementSet->elements.empty())
        return;
    dynamic_array<ResolvedElement> drawn(kMemTempAlloc);
    for (InstanceID id : gElementSet->elements)
    {
        ResolvedElement element;
        if (Resolve(id, element))
            drawn.push_back(element);
    }
    // Stable, so elements of equal z keep the set's ID order and do not swap places between
    // frames.
    std::stable_sort(drawn.begin(), drawn.end(), [](const ResolvedElement& a, const ResolvedElement& b) { return a.z < b.z; });
    GfxDevice* device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    // The device's sRGB state is remembered here and put back after the last element, so later
    // drawing is unaffected.
    const bool srgb = device != nullptr && device->GetSRGBWrite();
    if (device != nullptr)
        device->SetSRGBWrite(false);
    for (const ResolvedElement& element : drawn)
        if ((cullingMask & element.gameObject->GetLayerMask()) != 0)
            element.element->RenderGUIElement(cameraRect);
    if (device != nullptr)
        device->SetSRGBWrite(srgb);
}

Object* GUILayer::HitTest(const Vector2f& screenPosition)
{
    GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    ScreenManager* screen = GetScreenManagerPtr();
    if (camera == nullptr || gElementSet == nullptr || screen == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Written as a negated range test so that a NaN coordinate is rejected too. The upper edge 1
    // is already outside.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const Rectf cameraRect = camera->GetPixelRect();
    const float x = float(screen->GetWidth()) * viewport.x;
    const float y = float(screen->GetHeight()) * viewport.y;
    // Clears bit 2: a culling mask of 0xFFFFFFFF becomes 0xFFFFFFFB.
    const uint32_t mask = camera->GetCullingMask() & ~(1u << 2);
    Object* best = nullptr;
    float bestZ = 0.0f;
    for (InstanceID id : gElementSet->elements)
    {
        ResolvedElement element;
        if (!Resolve(id, element) || (mask & element.gameObject->GetLayerMask()) == 0)
            continue;
        const Rectf r = element.element->GetScreenRect(cameraRect);
        // Left and top edges count as inside, right and bottom do not: x 10 with width 20 holds 10
        // up to just below 30, so touching elements never both match.
        if (!(x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height))
            continue;
        if (best == nullptr || element.z > bestZ)
        {
            best = element.object;
            bestZ = element.z;
        }
    }
    return best;
}

template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(GUILayer)
