#include "Libraries/VectorGraphics/SVGCollider2D.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/VectorGraphics/SVGBezierTessellator.h"
#include "Libraries/VectorGraphics/SVGCurveMath.h"
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace VectorGraphics
{
using NorvaEngine::Vector2;

namespace
{
template<class T>
T* Sibling(NorvaEngine::Component* self)
{
    return static_cast<T*>(self->GetComponent(trx::GetTypeObject(trx::ClassOf<T>())));
}

bool ColliderIsNull(NorvaEngine::Object* object)
{
    return NorvaEngine::Object::op_Equality(object, nullptr);
}
} // namespace

void SVGCollider2D::set_quality(float value)
{
    if (quality == value)
        return;
    quality = value;
    UpdateCollider();
}

void SVGCollider2D::set_offset(float value)
{
    if (offset == value)
        return;
    offset = value;
    UpdateCollider();
}

SVGRenderer* SVGCollider2D::FetchRenderer()
{
    if (ColliderIsNull(svgRenderer))
        svgRenderer = Sibling<SVGRenderer>(this);
    return svgRenderer;
}

void SVGCollider2D::UpdateCollider()
{
    FetchRenderer();
    if (ColliderIsNull(polygonCollider))
        polygonCollider = Sibling<NorvaEngine::PolygonCollider2D>(this);
    if (ColliderIsNull(svgRenderer) || ColliderIsNull(polygonCollider))
        return;
    SVGAsset* asset = svgRenderer->get_vectorGraphics();
    trx::Array<SVGPath*>* shape = ColliderIsNull(asset) ? nullptr : asset->colliderShape;
    if (shape == nullptr || shape->Length() == 0)
    {
        polygonCollider->set_pathCount(0);
        polygonCollider->set_points(nullptr);
        return;
    }
    polygonCollider->set_pathCount(0);
    if (quality < 1.0f)
    {
        const NorvaEngine::Vector3 size = asset->get_bounds().get_size();
        const float s = std::max(size.x, size.y);
        tolerance = std::max(s / std::max(quality, 0.001f), 0.001f) * 0.05f;
    }
    std::vector<trx::Array<Vector2>*> kept;
    for (int32_t i = 0; i < shape->Length(); ++i)
    {
        SVGPath* path = shape->Data()[i];
        if (path == nullptr || path->points == nullptr || path->points->Length() == 0)
            continue;
        std::vector<Vector2> points(path->points->Data(), path->points->Data() + path->points->Length());
        if (quality < 1.0f)
            points = SVGCurveMath::Simplify(points, 0, -1, tolerance);
        if (offset != 0.0f)
            points = SVGBezierTessellator::OffsetPolyline(points, offset);
        if (points.size() < 3)
            continue;
        auto* array = trx::Array<Vector2>::New(int32_t(points.size()));
        std::copy(points.begin(), points.end(), array->Data());
        kept.push_back(array);
    }
    if (kept.empty())
        return;
    // Every path set rebuilds an enabled collider's shapes from all paths
    // so far; switched off while it is filled, it is built once, from all of them.
    const bool wasEnabled = polygonCollider->get_enabled();
    if (wasEnabled)
        polygonCollider->set_enabled(false);
    // More outlines than the collider takes are refused there; the asset
    // then gets no collider, said once, and the collider is switched back
    // on as it was, so a later, smaller asset builds one.
    if (trx::Exception* refusal = trx::CatchAsManaged([&] {
            polygonCollider->set_pathCount(int32_t(kept.size()));
            for (size_t i = 0; i < kept.size(); ++i)
                polygonCollider->SetPath(int32_t(i), kept[i]);
        }))
    {
        polygonCollider->set_pathCount(0);
        const trx::String* message = refusal->get_Message();
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("SVG collider: " + std::to_string(kept.size()) + " outlines cannot become one 2D collider (" +
                                                           (message != nullptr ? message->ToUtf8() : std::string()) + "); it is left without paths."));
    }
    if (wasEnabled)
        polygonCollider->set_enabled(true);
}

void SVGCollider2D::OnVectorGraphicsChanged(SVGAsset*)
{
    UpdateCollider();
}

void SVGCollider2D::OnEnable()
{
    if (SVGRenderer* renderer = FetchRenderer(); !ColliderIsNull(renderer))
        trx::EventAdd(reinterpret_cast<trx::Delegate**>(&renderer->onVectorGraphicsChanged),
                      trx::CreateDelegateFor<SVGAssetChanged>(this, &SVGCollider2D::OnVectorGraphicsChanged));
    UpdateCollider();
}

void SVGCollider2D::OnDisable()
{
    if (SVGRenderer* renderer = FetchRenderer(); !ColliderIsNull(renderer))
        trx::EventRemove(reinterpret_cast<trx::Delegate**>(&renderer->onVectorGraphicsChanged),
                         trx::CreateDelegateFor<SVGAssetChanged>(this, &SVGCollider2D::OnVectorGraphicsChanged));
}

void RegisterColliderClasses()
{
    static constexpr char kMenuEntry[] = "Physics 2D/SVG Collider 2D";
    trx::RegisterClass<SVGCollider2D>(kVectorGraphicsImageName, "VectorGraphics", "SVGCollider2D")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &ComponentMenu<kMenuEntry, 20>)
        .Field("quality", &SVGCollider2D::quality)
        .Field("offset", &SVGCollider2D::offset)
        .Field("svgRenderer", &SVGCollider2D::svgRenderer, trx::kFieldPrivate)
        .Field("polygonCollider", &SVGCollider2D::polygonCollider, trx::kFieldPrivate)
        .Field("tolerance", &SVGCollider2D::tolerance, trx::kFieldPrivate)
        .Method("OnEnable", &SVGCollider2D::OnEnable)
        .Method("OnDisable", &SVGCollider2D::OnDisable)
        .Method("Reset", &SVGCollider2D::Reset)
        .Method("UpdateCollider", &SVGCollider2D::UpdateCollider, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("OnVectorGraphicsChanged", &SVGCollider2D::OnVectorGraphicsChanged, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace VectorGraphics
