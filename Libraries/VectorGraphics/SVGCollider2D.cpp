#include "Libraries/VectorGraphics/SVGCollider2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/VectorGraphics/SVGBezierTessellator.h"
#include "Libraries/VectorGraphics/SVGClipperBridge.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGCurveMath.h"
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Rooted.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Runtime/physics2d/PolygonDecomposition2D.h"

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

using Outlines = std::vector<std::vector<Vector2>>;

// The outlines as the decomposition takes them: all points, and each
// outline's count.
void Gather(const Outlines& outlines, std::vector<b2Vec2>& points, std::vector<size_t>& counts)
{
    for (const std::vector<Vector2>& outline : outlines)
    {
        for (const Vector2& p : outline)
            points.emplace_back(p.x, p.y);
        counts.push_back(outline.size());
    }
}

bool FitsOneDecomposition(const Outlines& outlines)
{
    std::vector<b2Vec2> points;
    std::vector<size_t> counts;
    Gather(outlines, points, counts);
    std::string refusal;
    return GroupWithinDecompositionLimits(points.data(), counts.data(), counts.size(), refusal);
}

size_t PointsOf(const Outlines& outlines)
{
    size_t total = 0;
    for (const std::vector<Vector2>& outline : outlines)
        total += outline.size();
    return total;
}

// Each outline simplified to within tolerance, those left with fewer than
// three points dropped.
Outlines SimplifiedOutlines(const Outlines& outlines, float tolerance)
{
    Outlines result;
    for (const std::vector<Vector2>& outline : outlines)
        if (std::vector<Vector2> simple = SVGCurveMath::Simplify(outline, 0, -1, tolerance); simple.size() >= 3)
            result.push_back(std::move(simple));
    return result;
}

// The region the outlines cover together, as they are drawn (no crossings
// left). A set whose edges cross past what one clipping takes is joined in
// parts: split in two across its longer side by the outlines' centres, each
// half joined, then the two regions joined, where far fewer edges cross (a
// dense chain of overlapping discs becomes two bands that meet at one end).
// Empty when even single parts cannot be joined; the first refusal in
// reason.
std::optional<Outlines> Joined(const Outlines& outlines, std::string& reason, int depth = 0)
{
    {
        const SVGConversionLog::RefusalScope caught;
        std::optional<SVGContourList> joined = SVGClipperBridge::SimplifyContours(SVGContourList(outlines.begin(), outlines.end()), SVGClipperBridge::kNonZero);
        if (joined && caught.Reason().empty())
            return Outlines(joined->begin(), joined->end());
        if (reason.empty())
            reason = caught.Reason();
    }
    // Halving 32 times parts any set the kernels take.
    if (outlines.size() < 2 || depth >= 32)
        return std::nullopt;
    std::vector<std::pair<float, size_t>> order;
    float low[2] = {FLT_MAX, FLT_MAX}, high[2] = {-FLT_MAX, -FLT_MAX};
    std::vector<Vector2> centres;
    for (const std::vector<Vector2>& outline : outlines)
    {
        Vector2 sum{0.0f, 0.0f};
        for (const Vector2& p : outline)
            sum = sum + p;
        const Vector2 centre = outline.empty() ? sum : sum / float(outline.size());
        centres.push_back(centre);
        low[0] = std::min(low[0], centre.x), low[1] = std::min(low[1], centre.y);
        high[0] = std::max(high[0], centre.x), high[1] = std::max(high[1], centre.y);
    }
    const bool alongX = high[0] - low[0] >= high[1] - low[1];
    for (size_t i = 0; i < outlines.size(); ++i)
        order.emplace_back(alongX ? centres[i].x : centres[i].y, i);
    std::sort(order.begin(), order.end());
    Outlines halves[2];
    for (size_t i = 0; i < order.size(); ++i)
        halves[i < order.size() / 2 ? 0 : 1].push_back(outlines[order[i].second]);
    std::optional<Outlines> first = Joined(halves[0], reason, depth + 1);
    if (!first)
        return std::nullopt;
    std::optional<Outlines> second = Joined(halves[1], reason, depth + 1);
    if (!second)
        return std::nullopt;
    first->insert(first->end(), std::make_move_iterator(second->begin()), std::make_move_iterator(second->end()));
    const SVGConversionLog::RefusalScope caught;
    std::optional<SVGContourList> joined = SVGClipperBridge::SimplifyContours(SVGContourList(first->begin(), first->end()), SVGClipperBridge::kNonZero);
    if (joined && caught.Reason().empty())
        return Outlines(joined->begin(), joined->end());
    if (reason.empty())
        reason = caught.Reason();
    return std::nullopt;
}

// A group of outlines that lie together beyond what one decomposition of
// the 2D physics takes (its points, or where its outlines cross) would get
// no fixtures. Joined into the region they cover together (in parts, when
// they cross too often to be joined at once) and simplified with a
// tolerance doubled until the decomposition takes it; the tolerance used,
// or a negative one when even the coarsest leaves too much, with the
// kernels' refusal, if one was the cause, in reason.
float FitGroup(Outlines& group, std::string& reason)
{
    float low[2] = {FLT_MAX, FLT_MAX}, high[2] = {-FLT_MAX, -FLT_MAX};
    for (const std::vector<Vector2>& outline : group)
        for (const Vector2& p : outline)
        {
            low[0] = std::min(low[0], p.x), low[1] = std::min(low[1], p.y);
            high[0] = std::max(high[0], p.x), high[1] = std::max(high[1], p.y);
        }
    const float extent = std::max(high[0] - low[0], high[1] - low[1]);
    if (!(extent > 0.0f) || !std::isfinite(extent))
        return -1.0f;
    // Starting where a group at the decomposition's limit spreads its points.
    float tolerance = extent / float(kMaxDecompositionPoints);
    constexpr int kRounds = 24;
    int round = 0;
    Outlines source = group;
    // Clipping takes a bounded number of points: fewer first.
    for (; round < kRounds && PointsOf(source) > kMaxKernelPoints; ++round, tolerance *= 2.0f)
        source = SimplifiedOutlines(source, tolerance);
    if (PointsOf(source) > kMaxKernelPoints)
        return -1.0f;
    const std::optional<Outlines> joined = Joined(source, reason);
    if (!joined)
        return -1.0f;
    // Joined in parts: the tries that were too large to join at once are
    // no cause.
    reason.clear();
    for (; round < kRounds; ++round, tolerance *= 2.0f)
    {
        Outlines candidate = SimplifiedOutlines(*joined, tolerance);
        if (FitsOneDecomposition(candidate))
        {
            group = std::move(candidate);
            return tolerance;
        }
    }
    return -1.0f;
}

// The outlines as the collider's decomposition takes them: the groups it
// would refuse fitted by FitGroup, said in one line; the others unchanged.
void FitForDecomposition(Outlines& outlines, SVGCollider2D* context)
{
    std::vector<b2Vec2> points;
    std::vector<size_t> counts;
    Gather(outlines, points, counts);
    Outlines result;
    size_t fittedGroups = 0, before = 0, after = 0, lost = 0;
    float largestTolerance = 0.0f;
    std::string refusal;
    for (const std::vector<size_t>& members : GroupContoursApart(points.data(), counts.data(), counts.size()))
    {
        Outlines group;
        for (size_t c : members)
            group.push_back(std::move(outlines[c]));
        if (FitsOneDecomposition(group))
        {
            for (std::vector<Vector2>& outline : group)
                result.push_back(std::move(outline));
            continue;
        }
        ++fittedGroups;
        const size_t groupPoints = PointsOf(group);
        before += groupPoints;
        std::string cause;
        const float used = FitGroup(group, cause);
        if (used < 0.0f)
        {
            if (refusal.empty())
                refusal = cause;
            lost += groupPoints;
            continue;
        }
        largestTolerance = std::max(largestTolerance, used);
        after += PointsOf(group);
        for (std::vector<Vector2>& outline : group)
            result.push_back(std::move(outline));
    }
    outlines = std::move(result);
    if (fittedGroups == 0)
    {
        context->fittedNote = 0;
        return;
    }
    std::string line = "SVG collider: " + std::to_string(fittedGroups) + (fittedGroups == 1 ? " group" : " groups") + " of outlines (" +
                       std::to_string(before) + " points) lie together past what one 2D decomposition takes (" +
                       std::to_string(kMaxDecompositionPoints) + " points, " + std::to_string(kMaxDecompositionCrossings) + " crossings)";
    if (after > 0)
    {
        char within[32];
        std::snprintf(within, sizeof(within), "%g", double(largestTolerance));
        line += "; joined where they overlap and simplified to within " + std::string(within) + " units, they keep " + std::to_string(after) + " points";
    }
    if (lost > 0)
    {
        line += "; outlines of " + std::to_string(lost) + " points cannot be " + (refusal.empty() ? std::string("simplified so far") : "joined (" + refusal + ")") +
                " and get no fixtures";
    }
    line += ".";
    const size_t note = std::hash<std::string>()(line);
    if (note == context->fittedNote)
        return;
    context->fittedNote = note;
    NorvaEngine::Debug::LogWarningWithContext(trx::String::FromUtf8(line), context);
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
    Outlines outlines;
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
        outlines.push_back(std::move(points));
    }
    FitForDecomposition(outlines, this);
    // The collector does not scan this list: each array is rooted while
    // the next is made.
    std::vector<trx::Rooted<trx::Array<Vector2>>> kept;
    for (const std::vector<Vector2>& points : outlines)
    {
        auto* array = trx::Array<Vector2>::New(int32_t(points.size()));
        std::copy(points.begin(), points.end(), array->Data());
        kept.emplace_back(array);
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
                polygonCollider->SetPath(int32_t(i), kept[i].Get());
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
