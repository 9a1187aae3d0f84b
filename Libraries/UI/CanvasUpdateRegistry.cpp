#include "Libraries/UI/CanvasUpdateRegistry.h"

#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/UI/Graphic.h"
#include "Libraries/UI/MaskableGraphic.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaUI
{
CanvasUpdateRegistry* CanvasUpdateRegistry::s_Instance = nullptr;
GraphicRegistry* GraphicRegistry::s_Instance = nullptr;

namespace
{
std::string Describe(ICanvasElement* element)
{
    trx::Object* object = detail::ObjectOf(element);
    if (auto* engineObject = dynamic_cast<NorvaEngine::Object*>(object))
        return trx::ToUtf8(engineObject->ToString());
    return object != nullptr ? object->GetClass()->FullName() : std::string("null");
}

void LogRefused(const std::string& text)
{
    NorvaEngine::Debug::LogError(trx::String::FromUtf8(text));
}
} // namespace

CanvasUpdateRegistry* CanvasUpdateRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        CanvasUpdateRegistry* registry = trx::New<CanvasUpdateRegistry>();
        registry->m_LayoutRebuildQueue = IndexedSet<ICanvasElement*>::New();
        registry->m_GraphicRebuildQueue = IndexedSet<ICanvasElement*>::New();
        s_Instance = registry;
        NorvaEngine::Canvas::add_willRenderCanvases(
            trx::MakeClosureDelegate<NorvaEngine::WillRenderCanvases>([registry]() { registry->PerformUpdate(); }));
    }
    return s_Instance;
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(ICanvasElement* element)
{
    return get_instance()->InternalRegisterLayout(element);
}

bool CanvasUpdateRegistry::InternalRegisterLayout(ICanvasElement* element)
{
    if (m_LayoutRebuildQueue->Contains(element))
        return false;
    return m_LayoutRebuildQueue->AddUnique(element);
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(ICanvasElement* element)
{
    return get_instance()->InternalRegisterGraphic(element);
}

bool CanvasUpdateRegistry::InternalRegisterGraphic(ICanvasElement* element)
{
    if (m_PerformingGraphicUpdate)
    {
        LogRefused("Trying to add " + Describe(element) + " for graphic rebuild while we are already inside a graphic rebuild loop. This is not supported.");
        return false;
    }
    return m_GraphicRebuildQueue->AddUnique(element);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* element)
{
    CanvasUpdateRegistry* registry = get_instance();
    registry->InternalUnRegisterLayout(element);
    registry->InternalUnRegisterGraphic(element);
}

void CanvasUpdateRegistry::InternalUnRegisterLayout(ICanvasElement* element)
{
    if (m_PerformingLayoutUpdate)
    {
        LogRefused("Trying to remove " + Describe(element) + " from rebuild list while we are already inside a rebuild loop. This is not supported.");
        return;
    }
    element->LayoutComplete();
    m_LayoutRebuildQueue->Remove(element);
}

void CanvasUpdateRegistry::InternalUnRegisterGraphic(ICanvasElement* element)
{
    if (m_PerformingGraphicUpdate)
    {
        LogRefused("Trying to remove " + Describe(element) + " from rebuild list while we are already inside a rebuild loop. This is not supported.");
        return;
    }
    element->GraphicUpdateComplete();
    m_GraphicRebuildQueue->Remove(element);
}

bool CanvasUpdateRegistry::ObjectValidForUpdate(ICanvasElement* element)
{
    trx::Object* object = detail::ObjectOf(element);
    if (object == nullptr)
        return false;
    if (auto* engineObject = dynamic_cast<NorvaEngine::Object*>(object))
        return Alive(engineObject);
    return true;
}

void CanvasUpdateRegistry::CleanInvalidItems()
{
    for (int32_t i = m_LayoutRebuildQueue->get_Count() - 1; i >= 0; --i)
    {
        ICanvasElement* item = m_LayoutRebuildQueue->get_Item(i);
        if (item == nullptr)
        {
            m_LayoutRebuildQueue->RemoveAt(i);
            continue;
        }
        if (item->IsDestroyed())
        {
            m_LayoutRebuildQueue->RemoveAt(i);
            item->LayoutComplete();
        }
    }
    for (int32_t i = m_GraphicRebuildQueue->get_Count() - 1; i >= 0; --i)
    {
        ICanvasElement* item = m_GraphicRebuildQueue->get_Item(i);
        if (item == nullptr)
        {
            m_GraphicRebuildQueue->RemoveAt(i);
            continue;
        }
        if (item->IsDestroyed())
        {
            m_GraphicRebuildQueue->RemoveAt(i);
            item->GraphicUpdateComplete();
        }
    }
}

int32_t CanvasUpdateRegistry::ParentCount(NorvaEngine::Transform* child)
{
    if (child == nullptr)
        return 0;
    int32_t count = 0;
    for (NorvaEngine::Transform* parent = child->get_parent(); parent != nullptr; parent = parent->get_parent())
        ++count;
    return count;
}

void CanvasUpdateRegistry::RunPhases(IndexedSet<ICanvasElement*>* queue, int32_t first, int32_t last)
{
    for (int32_t phase = first; phase <= last; ++phase)
    {
        // The count is read again each step: elements queued by a rebuild
        // are reached in this pass.
        for (int32_t i = 0; i < queue->get_Count(); ++i)
        {
            ICanvasElement* element = queue->get_Item(i);
            if (!ObjectValidForUpdate(element))
                continue;
            if (trx::Exception* exception = trx::CatchAsManaged([&]() { element->Rebuild(phase); }))
                NorvaEngine::Debug::LogExceptionWithContext(exception, element->get_transform());
        }
    }
}

void CanvasUpdateRegistry::PerformUpdate()
{
    CleanInvalidItems();
    m_PerformingLayoutUpdate = true;
    m_LayoutRebuildQueue->Sort([](ICanvasElement* x, ICanvasElement* y) {
        return ParentCount(x != nullptr ? x->get_transform() : nullptr) - ParentCount(y != nullptr ? y->get_transform() : nullptr);
    });
    RunPhases(m_LayoutRebuildQueue, kPreLayout, kPostLayout);
    for (int32_t i = 0; i < m_LayoutRebuildQueue->get_Count(); ++i)
        m_LayoutRebuildQueue->get_Item(i)->LayoutComplete();
    m_LayoutRebuildQueue->Clear();
    m_PerformingLayoutUpdate = false;

    // Clipping runs once layout has settled the rectangles and before the
    // graphics rebuild, so culled graphics skip their rebuild.
    ClipperRegistry::get_instance()->Cull();

    m_PerformingGraphicUpdate = true;
    RunPhases(m_GraphicRebuildQueue, kPreRender, kLatePreRender);
    for (int32_t i = 0; i < m_GraphicRebuildQueue->get_Count(); ++i)
        m_GraphicRebuildQueue->get_Item(i)->GraphicUpdateComplete();
    m_GraphicRebuildQueue->Clear();
    m_PerformingGraphicUpdate = false;
}

GraphicRegistry* GraphicRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        GraphicRegistry* registry = trx::New<GraphicRegistry>();
        registry->m_Graphics = trx::Dictionary<NorvaEngine::Canvas*, IndexedSet<Graphic*>*>::New();
        s_Instance = registry;
    }
    return s_Instance;
}

void GraphicRegistry::RegisterGraphicForCanvas(NorvaEngine::Canvas* canvas, Graphic* graphic)
{
    if (!Alive(canvas))
        return;
    GraphicRegistry* registry = get_instance();
    IndexedSet<Graphic*>* graphics = nullptr;
    if (registry->m_Graphics->TryGetValue(canvas, graphics))
    {
        graphics->AddUnique(graphic);
        return;
    }
    graphics = IndexedSet<Graphic*>::New();
    graphics->Add(graphic);
    registry->m_Graphics->Add(canvas, graphics);
}

void GraphicRegistry::UnregisterGraphicForCanvas(NorvaEngine::Canvas* canvas, Graphic* graphic)
{
    if (!Alive(canvas))
        return;
    IndexedSet<Graphic*>* graphics = nullptr;
    if (get_instance()->m_Graphics->TryGetValue(canvas, graphics))
        graphics->Remove(graphic);
}

trx::List<Graphic*>* GraphicRegistry::GetGraphicsForCanvas(NorvaEngine::Canvas* canvas)
{
    static trx::List<Graphic*>* s_Empty = nullptr;
    IndexedSet<Graphic*>* graphics = nullptr;
    if (canvas != nullptr && get_instance()->m_Graphics->TryGetValue(canvas, graphics))
        return graphics->Items();
    if (s_Empty == nullptr)
        s_Empty = trx::List<Graphic*>::New();
    return s_Empty;
}
UI_PRIVATE_FIELDS_OF(GraphicRegistry, m_Graphics)

UI_METHODS_OF(GraphicRegistry, get_instance, RegisterGraphicForCanvas, UnregisterGraphicForCanvas, GetGraphicsForCanvas)
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::ICanvasElement)
TRX_DEFINE_CLASS(NorvaUI::CanvasUpdateRegistry)
TRX_DEFINE_CLASS(NorvaUI::GraphicRegistry)
