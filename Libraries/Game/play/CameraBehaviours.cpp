/*
 * Moves the play scene's camera through three nested transforms, each with its own job. A follow
 * coroutine started in CameraFollow::Start moves the holder after the craft, ZoomRoutine and the
 * lens move the zoom target under it, and the shake displaces the rig itself. The lens works in
 * LateUpdate: it sets the lead, then the orthographic size, then corrects the view so the craft
 * stays inside the keep box. The movers share transforms by writing only their own axes and
 * passing the others through as read, so a change to one must keep that split.
 */
#include "Libraries/Game/play/CameraBehaviours.h"

#include <algorithm>
#include <cmath>

#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/fx/Backdrop.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
using Play::Seconds;
using NorvaEngine::Transform;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
float DeltaTime()
{
    return NorvaEngine::Time::get_deltaTime();
}

CameraZoomTarget* FirstZoomTarget()
{
    return Required(NorvaEngine::FindObjectOfType<CameraZoomTarget>());
}

// The same two limits serve both axes, and a point exactly on a limit counts as inside.
bool OutsideBox(Vector3 viewport, float low, float high)
{
    return viewport.x > high || viewport.x < low || viewport.y < low || viewport.y > high;
}
} // namespace

// ---- zoom target ----------------------------------------------------------------

void CameraZoomTarget::Start()
{
    if (GameSession::Instance().world != 1)
        return;
    // World 1's course is seen through a very wide lens.
    trx::Array<NorvaEngine::Camera*>* cameras = NorvaEngine::FindObjectsOfType<NorvaEngine::Camera>();
    for (int32_t i = 0; cameras != nullptr && i < cameras->Length(); ++i)
        (*cameras)[i]->set_fieldOfView(139.0f);
}

float CameraZoomTarget::GetZ()
{
    return get_transform()->get_localPosition().z;
}

// Writes x and y back as read, because CameraLens keeps its lead and bias in those two axes of the
// same transform.
void CameraZoomTarget::SetZ(float z)
{
    Transform* transform = get_transform();
    Vector3 at = transform->get_localPosition();
    at.z = z;
    transform->set_localPosition(at);
}

// ---- rig ---------------------------------------------------------------------------

void CameraRig::Start()
{
    // Read once, before any zoom has moved the target: ZoomRoutine returns to this value when
    // zooming out.
    restZ = FirstZoomTarget()->GetZ();
    NorvaEngine::Camera* main = Required(NorvaEngine::Camera::get_main());
    main->set_clearFlags(2);
    if (const std::shared_ptr<WorldTheme>& theme = GameSession::Instance().theme)
        // The screen is opaque: a theme colour's alpha is for its tints.
        main->set_backgroundColor(NorvaEngine::Color{theme->color.r, theme->color.g, theme->color.b, 1.0f});
}

// Callers need no reference to a rig; with no main camera, or one without a CameraRig, the call
// does nothing.
void CameraRig::Shake()
{
    NorvaEngine::Camera* main = NorvaEngine::Camera::get_main();
    if (!Exists(main))
        return;
    CameraRig* rig = NorvaEngine::GetComponent<CameraRig>(main);
    if (Exists(rig))
        rig->ShakeNow();
}

void CameraRig::ShakeNow()
{
    StartCoroutine(ShakeRoutine().Get());
}

CameraRig* CameraRig::Instance()
{
    return NorvaEngine::FindObjectOfType<CameraRig>();
}

// Acts only on a change of state, so repeating the same value does not start another ZoomRoutine.
// Zoom itself leaves the flag alone.
void CameraRig::SetZoomed(bool on)
{
    if (on == zoomed)
        return;
    zoomed = on;
    Zoom(on);
}

void CameraRig::Zoom(bool on)
{
    StartCoroutine(ZoomRoutine(on, 0.3f).Get());
}

// Each pass throws the rig by a random offset, holds it for 0.1 s, puts it back and waits a frame,
// so offsets from successive passes do not add up. The time is tested only between passes: one
// begun at 0.34 s still finishes its hold, and the shake then outlasts 0.35 s a little.
trx::Ref<trx::IEnumerator> CameraRig::ShakeRoutine()
{
    shaking = true;
    const float start = NorvaEngine::Time::get_time();
    while (NorvaEngine::Time::get_time() < start + 0.35f)
    {
        Transform* transform = get_transform();
        const float dx = NorvaEngine::Random::Range(-shakeReach, shakeReach);
        const float dy = NorvaEngine::Random::Range(-shakeReach, shakeReach);
        Vector3 at = transform->get_localPosition();
        transform->set_localPosition(Vector3{at.x + dx, at.y + dy, at.z});
        co_yield Seconds(0.1f);
        // The rig rests at its parent's origin, whatever it started from.
        at = get_transform()->get_localPosition();
        get_transform()->set_localPosition(Vector3{0.0f, 0.0f, at.z});
        co_yield nullptr;
    }
    shaking = false;
}

// Moves linearly from the target's z at the moment of the call, not from the opposite end, so a
// zoom that begins while the target is partway does not jump. From 0 to 0.25 over 0.3 s, it stands
// at 0.125 after 0.15 s.
trx::Ref<trx::IEnumerator> CameraRig::ZoomRoutine(bool on, float duration)
{
    CameraZoomTarget* target = FirstZoomTarget();
    const float from = target->GetZ();
    const float to = on ? zoomedZ : restZ;
    // Runs by scaled time: with time stopped the zoom waits.
    for (float elapsed = 0.0f; elapsed < duration; elapsed += DeltaTime())
    {
        Required(target)->SetZ(from + elapsed / duration * (to - from));
        co_yield nullptr;
    }
}

// ---- lens ------------------------------------------------------------------------------

namespace
{
// The camera's distance from the course's plane (z 0), which it faces.
float CourseDistance(Transform* camera)
{
    return std::fabs(camera->get_position().z);
}
} // namespace

// The rest distance has to be measured before the first LateUpdate, since SizeFor divides by it;
// at rest the ratio is 1 and the zoom factor leaves the size unchanged. Calling LateUpdate here
// sets the lens without waiting for the next frame.
void CameraLens::Start()
{
    restDistance = CourseDistance(get_transform());
    LateUpdate();
}

// With shortSide 14, a 1920 by 1080 screen gives 7, half of the 14 units it shows in height. A
// 1080 by 1920 screen gives about 12.4, which makes its width 14 units. A camera at distance 8
// that rests at 10 scales the size by 0.8 with zoomGain 1, and by 0.6 with zoomGain 2.
float CameraLens::SizeFor(float shortSide, int32_t width, int32_t height, float distance, float restDistance, float zoomGain)
{
    if (!std::isfinite(shortSide) || shortSide <= 0.0f)
        shortSide = 1.0f;
    if (width <= 0 || height <= 0)
        return 0.5f * shortSide;
    // The size is half the view's height: a portrait screen's short side is its width.
    float size = 0.5f * shortSide * std::max(1.0f, float(height) / float(width));
    // Without a usable rest distance the size stays unzoomed. The clamp also keeps the size
    // positive when a large zoomGain would drive the factor to zero or below.
    if (std::isfinite(distance) && std::isfinite(restDistance) && restDistance > 1e-3f && std::isfinite(zoomGain))
        size *= std::clamp(1.0f + zoomGain * (distance / restDistance - 1.0f), 0.25f, 4.0f);
    return size;
}

// Shared by every lens. KeepInView clamps it to 0..0.6 before use; with the default keepAhead of
// 0.3 the box's floor is then at most 0.65, still under its top at 0.7.
float CameraLens::switchTop = 0.0f;

// Each axis is solved alone. With side 0.12, an x of 0.05 gives 0.07 and an x of 0.95 gives -0.07.
// If low is 0.7 and high 0.6, the point is sent to 0.65. A viewport point that is not finite gives
// no move.
Vector2 CameraLens::KeepShift(Vector2 viewport, float side, float low, float high)
{
    if (!std::isfinite(viewport.x) || !std::isfinite(viewport.y))
        return Vector2{0.0f, 0.0f};
    auto shift = [](float at, float from, float to) {
        if (!(from < to))
            return 0.5f * (from + to) - at;
        return at < from ? from - at : (at > to ? to - at : 0.0f);
    };
    return Vector2{shift(viewport.x, side, 1.0f - side), shift(viewport.y, low, high)};
}

// Shortens an overlong lead without turning it: velocity (6, 8) with leadTime 0.3 gives (1.8,
// 2.4), of length 3, which a leadReach of 1.5 cuts to (0.9, 1.2). Input that is not finite gives
// no lead, so it cannot enter the eased value kept between frames.
Vector2 CameraLens::LeadFor(Vector2 velocity, float leadTime, float leadReach)
{
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(leadTime) || !std::isfinite(leadReach))
        return Vector2{0.0f, 0.0f};
    Vector2 ahead{velocity.x * leadTime, velocity.y * leadTime};
    const float length = std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y);
    if (length > leadReach && length > 0.0f)
        ahead = Vector2{ahead.x * leadReach / length, ahead.y * leadReach / length};
    return ahead;
}

// The order matters: KeepInView projects the craft through the camera, so the parent's place and
// the size must already be this frame's. A camera that is not orthographic is left untouched. With
// no craft or no body the wanted lead is zero and the view eases back.
void CameraLens::LateUpdate()
{
    NorvaEngine::Camera* camera = NorvaEngine::GetComponent<NorvaEngine::Camera>(this);
    if (!Exists(camera) || !camera->get_orthographic())
        return;
    Vector2 velocity{0.0f, 0.0f};
    // The craft is looked up once and kept until it is gone: a search walks
    // every object, and the lens asks every frame.
    if (PlayerBody* player = Play::SceneOne<PlayerBody>(); Exists(player))
        if (NorvaEngine::Rigidbody2D* body = NorvaEngine::GetComponent<NorvaEngine::Rigidbody2D>(player); Exists(body))
            velocity = body->get_velocity();
    // The lead eases in and out over about a third of a second, on scaled
    // time: a pause holds it.
    const Vector2 wanted = LeadFor(velocity, leadTime, leadReach);
    // At 60 frames a second this closes a twentieth of the gap each frame. The clamp stops a frame
    // longer than a third of a second from overshooting the wanted lead.
    const float k = std::clamp(3.0f * DeltaTime(), 0.0f, 1.0f);
    lead = Vector2{lead.x + (wanted.x - lead.x) * k, lead.y + (wanted.y - lead.y) * k};
    // The lead moves the zoom target (the rig's parent) across: the rig's
    // own place is the shake's, and the zoom keeps the target's x and y.
    if (Transform* parent = get_transform()->get_parent(); Exists(parent))
    {
        const Vector3 at = parent->get_localPosition();
        // Sets x and y outright instead of adding to them, which also drops the shift KeepInView
        // made last frame. That correction is worked out afresh each time and cannot pile up.
        parent->set_localPosition(Vector3{lead.x, lead.y + viewBias, at.z});
    }
    camera->set_orthographicSize(SizeFor(shortSide, NorvaEngine::Screen::get_width(), NorvaEngine::Screen::get_height(),
                                         CourseDistance(get_transform()), restDistance, zoomGain));
    KeepInView(camera);
}

void CameraLens::KeepInView(NorvaEngine::Camera* camera)
{
    PlayerBody* player = Play::SceneOne<PlayerBody>();
    Transform* parent = get_transform()->get_parent();
    if (!Exists(player) || !Exists(parent))
        return;
    const Vector3 craft = player->get_transform()->get_position();
    const Vector3 viewport = camera->WorldToViewportPoint(craft);
    const Vector2 shift = KeepShift(Vector2{viewport.x, viewport.y}, keepSide, std::clamp(switchTop, 0.0f, 0.6f) + kAboveSwitches,
                                    1.0f - keepAhead);
    // Comparing with exact zero works here, as KeepShift returns a literal 0 for an axis that is
    // inside its limits.
    if (shift.x == 0.0f && shift.y == 0.0f)
        return;
    // The view moves against the shift: the craft's point moves on screen
    // from where it is to where the box lets it stand.
    const float width = float(NorvaEngine::Screen::get_width()), height = float(NorvaEngine::Screen::get_height());
    // Two screen points at the craft's own depth turn the viewport shift into world units. With an
    // orthographic size of 7 the view is 14 units high, so a shift of 0.1 up the screen moves an
    // unrotated camera 1.4 units down.
    const Vector3 from = camera->ScreenToWorldPoint(Vector3{viewport.x * width, viewport.y * height, viewport.z});
    const Vector3 to = camera->ScreenToWorldPoint(Vector3{(viewport.x + shift.x) * width, (viewport.y + shift.y) * height, viewport.z});
    const Vector3 at = parent->get_position();
    parent->set_position(Vector3{at.x + from.x - to.x, at.y + from.y - to.y, at.z});
}

// ---- sort mode ---------------------------------------------------------------------

void CameraSortMode::Apply()
{
    // Both Start and OnEnable come here, so the camera is looked up again only when the cached one
    // is gone.
    if (!Exists(cachedCamera))
        cachedCamera = NorvaEngine::GetComponent<NorvaEngine::Camera>(this);
    Required(cachedCamera)->set_transparencySortMode(sortMode);
}

// ---- follow --------------------------------------------------------------------------

void CameraFollow::Start()
{
    followWeight = 1.3f;
    PlayerBody* player = NorvaEngine::FindObjectOfType<PlayerBody>();
    // Stays null when the scene has no craft yet; the routines pass it through Required whenever
    // they use it.
    target = Exists(player) ? player->get_transform() : nullptr;
    rig = NorvaEngine::FindObjectOfType<CameraRig>();
    cam = NorvaEngine::Camera::get_main();
    // Framing needs the option switched on and a level outside world 3; having no current level
    // does not rule it out.
    const bool framing = RunModel([] {
        const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        return OptionFlags::Get(GameOption::CameraFraming) && (level == nullptr || level->world != 3);
    });
    if (framing)
    {
        // These two can run side by side on one holder because FramingRoutine writes x and y and
        // keeps z, while SpeedZoomRoutine changes z alone.
        StartCoroutine(FramingRoutine().Get());
        StartCoroutine(SpeedZoomRoutine().Get());
    }
    else
    {
        StartCoroutine(SimpleFollowRoutine().Get());
    }
}

bool CameraFollow::NearScreenEdge(Vector3 point)
{
    return OutsideBox(Required(cam)->WorldToViewportPoint(point), 0.05f, 0.95f);
}

// The margin is a fraction of the screen: 0.1 accepts points from 0.1 to 0.9 on both axes.
bool CameraFollow::OutsideMargin(Vector3 point, float margin)
{
    const Vector3 viewport = Required(cam)->WorldToViewportPoint(point);
    return viewport.x < margin || viewport.x > 1.0f - margin || viewport.y < margin || viewport.y > 1.0f - margin;
}

// Compares course piece numbers, the target's against the rig's. When either stands on no piece
// the answer is true, so TargetLost then reports false.
bool CameraFollow::TargetAtOrAhead()
{
    CoursePiece* a = CoursePieceFinder::FindPieceAt(Required(target));
    CoursePiece* b = CoursePieceFinder::FindPieceAt(Required(rig)->get_transform());
    if (!Exists(a) || !Exists(b))
        return true;
    return a->number >= b->number;
}

// Being off screen is not enough: the target must also be on a lower-numbered piece than the rig.
// A point exactly on the screen's border counts as off.
bool CameraFollow::TargetLost()
{
    if (TargetAtOrAhead())
        return false;
    const Vector3 viewport = Required(NorvaEngine::Camera::get_main())->WorldToViewportPoint(Required(target)->get_position());
    return viewport.x <= 0.0f || viewport.x >= 1.0f || viewport.y >= 1.0f || viewport.y <= 0.0f;
}

// The piece is kept once found and looked up again only when it no longer exists, so it does not
// follow the target along the course. A target on no piece falls back to the first piece found,
// and a scene without pieces raises the index error.
CoursePiece* CameraFollow::NextOfCurrentPiece()
{
    if (!Exists(currentPiece))
        currentPiece = CoursePieceFinder::FindPieceAt(Required(target));
    if (!Exists(currentPiece))
    {
        trx::Array<CoursePiece*>* pieces = NorvaEngine::FindObjectsOfType<CoursePiece>();
        if (pieces == nullptr || pieces->Length() == 0)
            trx::RaiseIndexOutOfRangeException();
        currentPiece = (*pieces)[0];
    }
    return currentPiece->NextPiece();
}

// Stops early at the end of the course: a count of 5 from a piece with two after it gives the
// second one's position. A count of zero or less gives the start's own.
Vector2 CameraFollow::LinkedPosition(int32_t count, NorvaEngine::Object* start)
{
    CoursePiece* piece = NorvaEngine::CastTo<CoursePiece>(start);
    Required(piece);
    for (int32_t i = 0; i < count; ++i)
    {
        CoursePiece* next = piece->NextPiece();
        if (!Exists(next))
            break;
        piece = next;
    }
    const Vector3 at = piece->get_transform()->get_position();
    return Vector2{at.x, at.y};
}

trx::Ref<trx::IEnumerator> CameraFollow::SimpleFollowRoutine()
{
    Transform* holder = NorvaEngine::FindObjectOfType<CameraFollow>()->get_transform();
    for (;;)
    {
        // Covers a tenth of the remaining gap each frame, z included, unlike the framing routine.
        holder->set_position(Vector3::Lerp(holder->get_position(), Required(target)->get_position(), 0.1f));
        co_yield nullptr;
    }
}

// The goal is measured from the z held at the start, not the current one, so the pull-back does
// not accumulate: at speed 10 it is half a unit behind rest. Moving 2% of the gap per frame
// smooths sudden changes of speed.
trx::Ref<trx::IEnumerator> CameraFollow::SpeedZoomRoutine()
{
    Transform* holder = NorvaEngine::FindObjectOfType<CameraFollow>()->get_transform();
    const float restZ = holder->get_position().z;
    for (;;)
    {
        NorvaEngine::Rigidbody2D* body = NorvaEngine::GetComponent<NorvaEngine::Rigidbody2D>(Required(target));
        const float speed = Required(body)->get_velocity().get_magnitude();
        const Vector3 at = holder->get_position();
        holder->set_position(Vector3::Lerp(at, Vector3{at.x, at.y, restZ - 0.05f * speed}, 0.02f));
        co_yield nullptr;
    }
}

float CameraFollow::FramingProgress(float travelled, float span)
{
    if (!std::isfinite(travelled) || !std::isfinite(span) || span < 1e-4f)
        return 1.0f;
    return travelled / span;
}

float CameraFollow::RecentreWeight(float blend)
{
    // The recentre starts its blend at 0 and raises it by a twentieth a
    // second: taken alone, a craft that reverses past the screen edge stays
    // off screen for seconds while the camera barely moves.
    constexpr float kLeastWeight = 0.1f;
    // Since the blend gains 0.05 a second from 0, the floor of 0.1 rules for the first two seconds
    // of a recentre; by the end of its five seconds the blend is near 0.25.
    return std::isfinite(blend) ? std::max(blend, kLeastWeight) : kLeastWeight;
}

// Holds a window of four course pieces and steers along the cubic curve they define, with the
// craft's straight-line distance from the window's start as the curve's parameter. A craft near
// the screen's edge interrupts this with a five-second recentre. When the window is used up, it
// moves on along the course.
trx::Ref<trx::IEnumerator> CameraFollow::FramingRoutine()
{
    Transform* holder = NorvaEngine::FindObjectOfType<CameraFollow>()->get_transform();
    const float startOffset = 2.5f;
    float progress = -99.0f;
    float segmentLength = -99.0f;
    float blend = 0.0f;
    float recentreTime = 0.0f;
    bool stalled = false;
    for (;;)
    {
        trx::Array<CoursePiece*>* pieces = NorvaEngine::FindObjectsOfType<CoursePiece>();
        if (pieces != nullptr && pieces->Length() >= 9)
            break;
        co_yield nullptr;
    }
    CoursePiece* p[4] = {nullptr, nullptr, nullptr, nullptr};
    while (!Exists(p[0]))
    {
        p[0] = CoursePieceFinder::PieceAhead(CoursePieceFinder::FindPieceAt(Required(target)), 0);
        if (!Exists(p[0]))
            co_yield nullptr;
    }
    for (int32_t i = 1; i < 4; ++i)
    {
        // Each piece is looked up from the one before it, so the window fills in order, waiting
        // for as long as the next piece does not exist.
        while (!Exists(p[i] = CoursePieceFinder::PieceAhead(p[i - 1], 1)))
            co_yield nullptr;
        co_yield nullptr;
    }
    Vector3 segmentStart = Required(target)->get_position();
    segmentLength = Vector3::Distance(segmentStart, p[3]->get_transform()->get_position()) - startOffset;
    blend = 0.0f;
    for (;;)
    {
        const Vector3 aim = Required(target)->get_position();
        bool recentre = false;
        // The timer's sign carries the state: above zero a recentre is running, below zero it has
        // just run out, and exactly zero means none is pending.
        if (recentreTime > 0.0f)
        {
            recentre = true;
        }
        else if (recentreTime != 0.0f)
        {
            // A recentre has just run out: the curve takes over afresh.
            recentreTime = 0.0f;
            blend = 0.0f;
        }
        else if (NearScreenEdge(aim))
        {
            blend = 0.0f;
            recentreTime = 5.0f;
            recentre = true;
        }
        if (recentre)
        {
            const Vector3 at = holder->get_position();
            // Keeps the holder's z, which belongs to SpeedZoomRoutine.
            holder->set_position(Vector3::Lerp(at, Vector3{aim.x, aim.y, at.z}, RecentreWeight(blend)));
            blend += 0.05f * DeltaTime();
            recentreTime -= DeltaTime();
            // Exactly zero would read as "no recentre ran".
            if (recentreTime == 0.0f)
                recentreTime = -0.0001f;
            co_yield nullptr;
            continue;
        }
        const float travelled = Vector3::Distance(aim, segmentStart);
        progress = FramingProgress(travelled, segmentLength - startOffset);
        if (progress >= 1.0f)
        {
            CoursePiece* next[4];
            // The new window begins three pieces on, so old pieces 0 to 3 give way to 3 to 6.
            // Sharing the end piece lets one curve begin where the last one ended.
            next[0] = CoursePieceFinder::PieceAhead(p[0], 3);
            for (int32_t i = 1; i < 4; ++i)
                next[i] = CoursePieceFinder::PieceAhead(next[i - 1], 1);
            if (!Exists(next[0]) || !Exists(next[1]) || !Exists(next[2]) || !Exists(next[3]))
            {
                // The course ends within the window: the camera holds still,
                // said once for each stretch it holds.
                if (!stalled)
                {
                    Log().Log(Exists(next[0]) ? "The camera's course window can't advance past " + trx::ToUtf8(next[0]->get_gameObject()->get_name())
                                              : std::string("The camera's course window can't advance"));
                    stalled = true;
                }
                if (Exists(next[0]))
                    p[0] = next[0];
                else
                    p[0] = CoursePieceFinder::PieceBehind(CoursePieceFinder::FindPieceAt(Required(target)), 3);
                co_yield nullptr;
                continue;
            }
            stalled = false;
            for (int32_t i = 0; i < 4; ++i)
                p[i] = next[i];
            // The new span is measured from where the craft is now, so progress starts again at
            // zero.
            segmentStart = aim;
            segmentLength = Vector3::Distance(segmentStart, p[3]->get_transform()->get_position());
            progress = 0.0f;
        }
        Vector2 a[4];
        for (int32_t i = 0; i < 4; ++i)
        {
            PieceBackLink* link = PieceBackLink::Of(Required(p[i]));
            const Vector3 at = Required(link)->get_transform()->get_position();
            a[i] = Vector2{at.x, at.y};
        }
        // The curve meets only the first and last points; the middle two bend it. Progress is
        // below 1 here, because a finished window was replaced or skipped above.
        const Vector2 point = CurveMath::CubicBezier(a[0], a[1], a[2], a[3], progress);
        const float x = point.x, y = point.y;
        // Takes ten seconds to go from the craft to the curve in full, and the cap keeps it from
        // passing the curve.
        blend = std::min(1.0f, blend + 0.1f * DeltaTime());
        const float z = holder->get_position().z;
        // Starts from the craft's position, not the holder's: a blend of 0 centres on the craft
        // and 0.25 stands a quarter of the way to the curve.
        holder->set_position(Vector3::Lerp(Vector3{aim.x, aim.y, z}, Vector3{x, y, z}, blend));
        co_yield nullptr;
    }
}
} // namespace Game

TRX_DEFINE_CLASS(Game::CameraZoomTarget)
TRX_DEFINE_CLASS(Game::CameraRig)
TRX_DEFINE_CLASS(Game::CameraLens)
TRX_DEFINE_CLASS(Game::CameraSortMode)
TRX_DEFINE_CLASS(Game::CameraFollow)
