#pragma once
// The clip stack of one display's immediate-mode GUI state. GUI code draws
// and hit-tests in the local space of the innermost clip (a window's or a
// scroll view's content, or the whole screen under the root). Every push
// and pop re-expresses the current event's mouse in the new local space,
// records the visible part of it and, during a repaint, aims the projection
// and the clip texture at it. A GUI matrix transforms local space on top.
#include <cstdint>
#include <vector>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"

struct GUIEvent;

// The GUI event types the GUI code tells apart.
enum GUIEventType : uint64_t
{
    kGUIMouseDown = 0,
    kGUIMouseUp = 1,
    kGUIMouseMove = 2,
    kGUIMouseDrag = 3,
    kGUIKeyDown = 4,
    kGUIKeyUp = 5,
    kGUIScrollWheel = 6,
    kGUIRepaint = 7,
    kGUILayout = 8,
    kGUIDragUpdated = 9,
    kGUIDragPerform = 10,
    kGUIIgnore = 11,
    kGUIUsed = 12,
    kGUIValidateCommand = 13,
    kGUIExecuteCommand = 14,
    kGUIDragExited = 15,
    kGUIContextClick = 16,
};

struct GUIClip
{
    // The visible region in absolute GUI coordinates, cut to the parent's.
    Rectf physicalRect;
    // As pushed, in the parent's local space.
    Rectf requestedRect;
    // Local (0, 0) lies at physical position + scroll offset.
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

class GUIClipState
{
public:
    GUIClipState();

    void BeginOnGUI(GUIEvent& event);
    void EndOnGUI(GUIEvent& event);
    void EndThroughException();
    void Push(GUIEvent& event, const Rectf& screenRect, Vector2f scrollOffset, Vector2f renderOffset);
    void Pop(GUIEvent& event);
    void SetMatrix(GUIEvent& event, const Matrix4x4f& matrix);
    Vector2f ClipToLocal(Vector2f absolute) const;

    size_t GetCount() const { return m_Stack.size(); }
    const GUIClip* GetTop() const { return m_Stack.empty() ? nullptr : &m_Stack.back(); }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsMouseInside() const { return m_MouseInside != 0; }
    Vector2f GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }

    // Pixels per point of the display the stack belongs to, read by the
    // repaint projection.
    void SetPixelsPerPoint(float pixelsPerPoint) { m_PixelsPerPoint = pixelsPerPoint; }

private:
    void Apply(GUIEvent& event);
    void ApplyRepaint();
    Vector2f Transform(Vector2f point) const;

    std::vector<GUIClip> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsoluteLastMousePosition;
    Rectf m_VisibleRect;
    int32_t m_MouseInside = 0;
    float m_PixelsPerPoint = 1.0f;
};
