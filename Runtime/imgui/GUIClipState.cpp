/*
 * Tracks nested clip rectangles and the GUI matrix while one event is handled, and rewrites the
 * event's mouse position into the space of the innermost clip. BeginOnGUI saves the absolute mouse
 * and pushes the root clip; Push, Pop and SetMatrix then each run Apply, which derives the local
 * mouse and visible rectangle from the stack top and, for repaint events, sets up the device.
 * EndOnGUI removes the root and restores the absolute values, so the calls in between must
 * balance.
 */
#include "Runtime/imgui/GUIClipState.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/imgui/IMGUIDrawing.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/input/GUIEvent.h"
#include "Runtime/textures/RenderTexture.h"

namespace
{
// Large enough that every screen lies inside it; local space under it is
// absolute space.
const GUIClip kRootClip = {Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f), Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f),
                           Vector2f(10000.0f, 10000.0f), Vector2f(), Vector2f()};

// The matrix applied to (x, y, 0, 1), divided by w; (0, 0) when w is too
// small to divide by.
Vector2f ProjectPoint(const Matrix4x4f& m, Vector2f p)
{
    const float x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 3);
    const float y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 3);
    const float w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector2f();
    return Vector2f(x / w, y / w);
}

bool Contains(const Rectf& r, Vector2f p)
{
    // Right and bottom edges are excluded, so a point on a shared border belongs to one neighbour
    // only and an empty rectangle contains nothing.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}
} // namespace

GUIClipState::GUIClipState()
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
}

void GUIClipState::BeginOnGUI(GUIEvent& event)
{
    // Apply overwrites event.position, so the absolute values are saved first. Position (50, 40)
    // with delta (5, 0) gives a last position of (45, 40).
    m_AbsoluteMousePosition = event.position;
    m_AbsoluteLastMousePosition = event.position - event.delta;
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Stack.clear();
    m_Stack.push_back(kRootClip);
    Apply(event);
}

void GUIClipState::EndOnGUI(GUIEvent& event)
{
    // Only the root clip should remain here. Ignored and used events are exempt from the balance
    // check.
    if (event.type != kGUIIgnore && event.type != kGUIUsed && m_Stack.size() != 1)
    {
        if (m_Stack.empty())
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
        else
            ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!m_Stack.empty())
        m_Stack.pop_back();
    event.position = m_AbsoluteMousePosition;
    event.delta = m_AbsoluteMousePosition - m_AbsoluteLastMousePosition;
}

void GUIClipState::EndThroughException()
{
    m_Stack.clear();
}

void GUIClipState::Push(GUIEvent& event, const Rectf& r, Vector2f scroll, Vector2f renderOffset)
{
    if (m_Stack.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClip parent = m_Stack.back();
    const Rectf& p = parent.physicalRect;
    // What the parent cuts off on the left moves into scroll, so local (0, 0) stays at the
    // requested corner. With a parent at 0 and no scroll, r.x = -20 gives left 0 and scroll.x -20.
    float left = r.x + p.x + parent.scrollOffset.x;
    if (left < p.x)
    {
        scroll.x += left - p.x;
        left = p.x;
    }
    float top = r.y + p.y + parent.scrollOffset.y;
    if (top < p.y)
    {
        scroll.y += top - p.y;
        top = p.y;
    }
    // The far edge comes from the uncut position: x -20 with width 50 ends at 30, leaving a width
    // of 30. A rectangle wholly past the parent ends before left, and the max below makes its
    // width 0.
    const float right = std::min(parent.scrollOffset.x + p.x + r.x + r.width, p.x + p.width);
    const float bottom = std::min(parent.scrollOffset.y + p.y + r.y + r.height, p.y + p.height);
    GUIClip clip;
    clip.physicalRect = Rectf(left, top, std::max(left, right) - left, std::max(top, bottom) - top);
    clip.requestedRect = r;
    clip.scrollOffset = scroll;
    clip.globalScrollOffset = parent.globalScrollOffset + scroll;
    clip.renderOffset = parent.renderOffset + renderOffset;
    m_Stack.push_back(clip);
    Apply(event);
}

void GUIClipState::Pop(GUIEvent& event)
{
    // The root clip cannot be popped here; only EndOnGUI takes it off.
    if (m_Stack.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    Apply(event);
}

void GUIClipState::SetMatrix(GUIEvent& event, const Matrix4x4f& matrix)
{
    // Inverting into a local first means a failure leaves the current matrix and its inverse as a
    // matching pair.
    Matrix4x4f inverse;
    if (!Matrix4x4f::Invert_Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Stack.empty())
        Apply(event);
}

Vector2f GUIClipState::ClipToLocal(Vector2f absolute) const
{
    if (m_Stack.empty())
        return Vector2f();
    const GUIClip& top = m_Stack.back();
    // The matrix is undone first, because clip rectangles are stored in the space before it is
    // applied.
    const Vector2f q = ProjectPoint(m_InverseMatrix, absolute);
    return q - (Vector2f(top.physicalRect.x, top.physicalRect.y) + top.scrollOffset);
}

Vector2f GUIClipState::Transform(Vector2f point) const
{
    return ProjectPoint(m_Matrix, point);
}

void GUIClipState::Apply(GUIEvent& event)
{
    if (m_Stack.empty())
        return;
    const GUIClip& top = m_Stack.back();
    event.position = ClipToLocal(m_AbsoluteMousePosition);
    m_MouseInside = Contains(top.physicalRect, ProjectPoint(m_InverseMatrix, m_AbsoluteMousePosition)) ? -1 : 0;
    // Wheel events keep the delta they came with. For others it is the difference of two local
    // points, so under a scale of 2 a mouse move of 10 becomes 5.
    if (event.type != kGUIScrollWheel)
        event.delta = event.position - ClipToLocal(m_AbsoluteLastMousePosition);
    // The visible part in local coordinates: the clip cut by 20 on the left starts at x 20, not 0.
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.physicalRect.width, top.physicalRect.height);
    if (event.type == kGUIRepaint)
        ApplyRepaint();
}

void GUIClipState::ApplyRepaint()
{
    const GUIClip& top = m_Stack.back();
    float screenWidth = 0.0f, screenHeight = 0.0f;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        screenWidth = float(active->GetDataWidth());
        screenHeight = float(active->GetDataHeight());
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screenWidth = float(screen->GetWidth());
        screenHeight = float(screen->GetHeight());
    }
    const float pw = std::max(top.physicalRect.width, 0.0f);
    const float ph = std::max(top.physicalRect.height, 0.0f);
    SetGUIClipTextureMatrix(m_VisibleRect.x, m_VisibleRect.y, m_VisibleRect.width, m_VisibleRect.height);
    // Also guards the divisions by screen size below. The clip texture matrix has already been set
    // by then, device or not.
    if (!IsGfxDeviceCreated() || screenWidth <= 0.0f || screenHeight <= 0.0f)
        return;
    const Vector2f k(pw / screenWidth, ph / screenHeight);
    const Vector2f e = Transform(Vector2f(top.physicalRect.x - top.renderOffset.x, top.physicalRect.y - top.renderOffset.y));
    const Vector2f d = Transform(Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
    const float ppp = m_PixelsPerPoint > 0.0f ? m_PixelsPerPoint : 1.0f;

    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectInt(0, 0, int32_t(screenWidth), int32_t(screenHeight)));
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(k.x * e.x, k.y * e.y, 0.0f));
    scale.SetScale(Vector3f(k.x, k.y, 1.0f));
    // Points pass through m_Matrix first, then the scale, then the translation.
    Matrix4x4f n = translate;
    n *= scale;
    n *= m_Matrix;
    Matrix4x4f projection;
    // The viewport covers the whole target, so k shrinks the clip into place. On a screen 200
    // wide, a clip 100 wide at x 20 has k.x 0.5; with an identity matrix and one pixel per point
    // its left edge lies 10 units into a range of 100, which is pixel 20. Bottom is the larger y,
    // so y grows downwards.
    projection.SetOrtho(k.x * d.x, k.x * d.x + pw / ppp, k.y * d.y + ph / ppp, k.y * d.y, -1.0f, 100.0f);
    projection *= n;
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}
