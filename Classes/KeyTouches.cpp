/*
 * Turns held keys and controller buttons into touches at fixed points of the main view. Configure
 * resolves each binding's names to key codes and button indices; OnKey and OnGamepads then record
 * what holds a point, and Settle emits an event only when that differs from the touch already
 * reported. Positions are the point's fractions times the size from SetViewSize, so the size has
 * to be set before the first input. A touch's handle is kFirstHandle plus the point's index in
 * m_Points.
 */
#include "Classes/KeyTouches.h"

#include <algorithm>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/input/KeyNames.h"

namespace
{
struct ButtonName
{
    const char* name;
    GamepadButtonState GamepadState::*member;
};

const ButtonName kButtons[] = {
    {"a", &GamepadState::buttonA},          {"b", &GamepadState::buttonB},
    {"x", &GamepadState::buttonX},          {"y", &GamepadState::buttonY},
    {"up", &GamepadState::dpadUp},          {"down", &GamepadState::dpadDown},
    {"left", &GamepadState::dpadLeft},      {"right", &GamepadState::dpadRight},
    {"lshoulder", &GamepadState::leftShoulder}, {"rshoulder", &GamepadState::rightShoulder},
    {"ltrigger", &GamepadState::leftTrigger},   {"rtrigger", &GamepadState::rightTrigger},
};
constexpr int kButtonCount = int(sizeof(kButtons) / sizeof(kButtons[0]));
// Controllers past this many are not looked at (one bit each per point).
constexpr size_t kMaximumControllers = 64;
}

int GamepadButtonFromName(const std::string& name)
{
    for (int i = 0; i < kButtonCount; ++i)
        if (name == kButtons[i].name)
            return i;
    return -1;
}

GamepadButtonState GamepadButtonFor(const GamepadState& state, int button)
{
    // An index of -1, which GamepadButtonFromName returns for an unknown name, reads as a released
    // button and never reaches the table.
    if (button < 0 || button >= kButtonCount)
        return GamepadButtonState{false, 0.0f};
    return state.*(kButtons[button].member);
}

void KeyTouches::Configure(const std::vector<KeyTouchBinding>& bindings)
{
    m_Points.clear();
    for (const KeyTouchBinding& binding : bindings)
    {
        Point point;
        point.x = std::clamp(binding.x, 0.0f, 1.0f);
        point.y = std::clamp(binding.y, 0.0f, 1.0f);
        for (const std::string& key : binding.keys)
        {
            const int32_t code = key.empty() ? 0 : StringToKey(key);
            if (code == 0)
                WarningString(Format("The key touches name '%s', which is no key: it holds no touch.", key.c_str()));
            else
                point.keys.push_back(code);
        }
        for (const std::string& button : binding.buttons)
        {
            const int index = GamepadButtonFromName(button);
            if (index < 0)
                WarningString(Format("The key touches name '%s', which is no controller button: it holds no touch.", button.c_str()));
            else
                point.buttons.push_back(index);
        }
        // A point left without a key or button is dropped and the later ones move up: if the
        // second of three is dropped, the third gets handle kFirstHandle + 1.
        if (!point.keys.empty() || !point.buttons.empty())
            m_Points.push_back(std::move(point));
    }
}

void KeyTouches::SetViewSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
}

void KeyTouches::OnKey(int32_t keyCode, bool pressed, const Emit& emit)
{
    for (size_t i = 0; i < m_Points.size(); ++i)
    {
        Point& point = m_Points[i];
        if (std::find(point.keys.begin(), point.keys.end(), keyCode) == point.keys.end())
            continue;
        // A repeating key is still the one press.
        if (pressed)
            point.heldKeys.insert(keyCode);
        else
            point.heldKeys.erase(keyCode);
        Settle(i, emit);
    }
}

void KeyTouches::OnGamepads(const GamepadState* controllers, size_t count, const Emit& emit)
{
    // Each controller has one bit in a 64-bit mask, so the cap also keeps the shift below 64.
    count = std::min(count, kMaximumControllers);
    for (size_t i = 0; i < m_Points.size(); ++i)
    {
        Point& point = m_Points[i];
        if (point.buttons.empty())
            continue;
        // Rebuilt from the current states on each call: buttons held on controllers 0 and 2 give
        // binary 101, and a count of 0 gives 0, which ends a touch that no key holds.
        uint64_t held = 0;
        for (size_t c = 0; c < count; ++c)
            for (int button : point.buttons)
                if (GamepadButtonFor(controllers[c], button).pressed)
                    held |= uint64_t(1) << c;
        point.heldButtons = held;
        Settle(i, emit);
    }
}

void KeyTouches::CancelAll(const Emit& emit)
{
    for (size_t i = 0; i < m_Points.size(); ++i)
    {
        Point& point = m_Points[i];
        point.heldKeys.clear();
        point.heldButtons = 0;
        if (point.down)
        {
            point.down = false;
            emit(kFirstHandle + i, kTouchCancelled, point.x * m_Width, point.y * m_Height);
        }
    }
}

void KeyTouches::AppendLive(std::vector<PlatformTouchHandle>& live) const
{
    for (size_t i = 0; i < m_Points.size(); ++i)
        if (m_Points[i].down)
            live.push_back(kFirstHandle + i);
}

void KeyTouches::Settle(size_t index, const Emit& emit)
{
    Point& point = m_Points[index];
    // Keys and buttons share the one touch: with two of its keys down, letting one go changes
    // nothing, and letting the second go emits kTouchEnded.
    const bool held = !point.heldKeys.empty() || point.heldButtons != 0;
    if (held == point.down)
        return;
    // Recorded before the call, so an emit that asks AppendLive already sees the new state.
    point.down = held;
    emit(kFirstHandle + index, held ? kTouchBegan : kTouchEnded, point.x * m_Width, point.y * m_Height);
}
