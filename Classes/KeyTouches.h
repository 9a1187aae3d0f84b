#pragma once
// Keys and game-controller buttons that stand for fingers: a game made for a
// touch screen names, in its property list, points of the main view and the
// keys and buttons that hold a finger there. While any of a point's keys or
// buttons is held, one touch stays down on it, so two held keys of two
// points are two touches, exactly as two fingers would be. The touches are
// the game's own: they reach the touch table beside the real ones.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "Classes/ApplicationInfo.h"
#include "Runtime/shell/GameControllerInput.h"
#include "Runtime/shell/TouchTable.h"

class KeyTouches
{
public:
    // A touch begins, ends or is cancelled on a point: its handle, its phase
    // and where it is in the main view's points.
    typedef std::function<void(PlatformTouchHandle, int32_t, float, float)> Emit;

    // Names that are no key or no button are reported once each and left out.
    void Configure(const std::vector<KeyTouchBinding>& bindings);
    bool Empty() const { return m_Points.empty(); }

    // The main view's size in points, where the fractions land.
    void SetViewSize(float width, float height);
    void OnKey(int32_t keyCode, bool pressed, const Emit& emit);
    // The connected controllers now; a controller that is gone has let go.
    void OnGamepads(const GamepadState* controllers, size_t count, const Emit& emit);
    // Every held point lets go (focus lost: no key-up will come).
    void CancelAll(const Emit& emit);
    // The handles of the touches down now.
    void AppendLive(std::vector<PlatformTouchHandle>& live) const;

    // Handles far above the platform's own, which count up from 1.
    static constexpr PlatformTouchHandle kFirstHandle = PlatformTouchHandle(0x7f000000u);

private:
    struct Point
    {
        float x, y;
        std::vector<int32_t> keys;
        std::vector<int> buttons;
        std::set<int32_t> heldKeys;
        // Bit i: the point's button held on controller i.
        uint64_t heldButtons = 0;
        bool down = false;
    };
    void Settle(size_t index, const Emit& emit);

    std::vector<Point> m_Points;
    float m_Width = 0.0f;
    float m_Height = 0.0f;
};

// The index of a controller button name in GamepadButtonFor, or -1.
int GamepadButtonFromName(const std::string& name);
// The state of that button of a controller.
GamepadButtonState GamepadButtonFor(const GamepadState& state, int button);
