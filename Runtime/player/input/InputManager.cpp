#include "Runtime/player/input/InputManager.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/core/math/FNVHash.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(InputManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(InputManager)

namespace
{
bool TestBit(const uint32_t* bits, int32_t code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return false;
    return (bits[code >> 5] & (1u << (code & 31))) != 0;
}

void AssignBit(uint32_t* bits, int32_t code, bool value)
{
    const uint32_t mask = 1u << (code & 31);
    if (value)
        bits[code >> 5] |= mask;
    else
        bits[code >> 5] &= ~mask;
}

struct DefaultAxisRow
{
    const char* name;
    int32_t type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int32_t axis;
};

// clang-format off
const DefaultAxisRow kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3.0f, 0.001f, 3.0f, true, false, 0},
    {"Vertical", 0, "up", "down", "w", "s", 3.0f, 0.001f, 3.0f, true, false, 0},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Jump", 0, "space", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Mouse X", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 0},
    {"Mouse Y", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 1},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 2},
    {"Horizontal", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, false, false, 0},
    {"Vertical", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, false, true, 1},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Jump", 0, "joystick button 3", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
};
const DefaultAxisRow kSubmitCancelAxes[] = {
    {"Submit", 0, "return", "", "joystick button 0", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Submit", 0, "enter", "", "space", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
};
// clang-format on

InputAxis MakeAxis(const DefaultAxisRow& row)
{
    InputAxis axis(row.name);
    axis.m_Type = row.type;
    axis.m_PositiveButton = StringToKey(row.positive);
    axis.m_NegativeButton = StringToKey(row.negative);
    axis.m_AltPositiveButton = StringToKey(row.altPositive);
    axis.m_AltNegativeButton = StringToKey(row.altNegative);
    axis.m_Gravity = row.gravity;
    axis.m_Dead = row.dead;
    axis.m_Sensitivity = row.sensitivity;
    axis.m_Snap = row.snap;
    axis.m_Invert = row.invert;
    axis.m_Axis = row.axis;
    return axis;
}

// Buttons are stored by name, so files stay valid if codes ever move; an
// unknown name reads back as no button.
template<class TransferFunction>
void TransferButton(TransferFunction& transfer, int32_t& code, const char* fieldName)
{
    std::string name = KeyToString(code);
    transfer.Transfer(name, fieldName);
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.LastFieldWasRead())
            code = StringToKey(name);
    }
}
}

// --- InputAxis ---

InputAxis::InputAxis(const char* name)
{
    SetName(name);
}

void InputAxis::SetName(const char* name)
{
    m_Name = name != nullptr ? name : "";
    RecomputeNameHash();
}

void InputAxis::RecomputeNameHash()
{
    m_NameHash = ComputeFNVHash(m_Name.c_str());
}

void InputAxis::ApplyGravity(float deltaTime)
{
    if (m_Gravity == 0.0f)
        return;
    if (m_Value > 0.0f)
    {
        m_Value -= m_Gravity * deltaTime;
        if (m_Value < 0.0f)
            m_Value = 0.0f;
    }
    else if (m_Value < 0.0f)
    {
        m_Value += m_Gravity * deltaTime;
        if (m_Value > 0.0f)
            m_Value = 0.0f;
    }
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The stored value is the inverted one; work on the plain value.
    if (m_Invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
        case kJoystickAxis:
        {
            const float raw = input.GetJoystickAxis(m_JoystickNumber, m_Axis);
            const float v = raw * m_Sensitivity;
            m_RawValue = raw;
            if (v > 1.0f)
                m_Value = 1.0f;
            else if (v < -1.0f)
                m_Value = -1.0f;
            else if (-m_Dead < v && v < m_Dead)
                m_Value = 0.0f;
            else if (v > 0.0f)
                m_Value = (v - m_Dead) / (1.0f - m_Dead);
            else
                m_Value = -((-v - m_Dead) / (1.0f - m_Dead));
            break;
        }
        case kMouseMovement:
        {
            float movement;
            switch (m_Axis)
            {
                case 0: movement = input.GetMouseDelta().x; break;
                case 1: movement = input.GetMouseDelta().y; break;
                case 3: movement = input.GetScrollDelta().x; break;
                default: movement = input.GetScrollDelta().y; break;
            }
            m_RawValue = movement;
            m_Value = movement * m_Sensitivity;
            break;
        }
        case kKeyOrMouseButton:
        {
            const bool positive = input.GetKey(m_PositiveButton) || input.GetKey(m_AltPositiveButton);
            const bool negative = input.GetKey(m_NegativeButton) || input.GetKey(m_AltNegativeButton);
            m_RawValue = 0.0f;
            if (positive && negative)
            {
                // Both held: the value stays where it is.
            }
            else if (positive)
            {
                if (m_Snap && m_Value < 0.0f)
                {
                    m_Value = 0.0f;
                }
                else
                {
                    m_Value += deltaTime * m_Sensitivity;
                    if (m_Value < 0.0f)
                        m_Value += deltaTime * m_Gravity;
                }
                if (m_Value > 1.0f)
                    m_Value = 1.0f;
                m_RawValue = 1.0f;
            }
            else if (negative)
            {
                if (m_Snap && m_Value > 0.0f)
                {
                    m_Value = 0.0f;
                }
                else
                {
                    m_Value -= deltaTime * m_Sensitivity;
                    if (m_Value > 0.0f)
                        m_Value -= deltaTime * m_Gravity;
                }
                if (m_Value < -1.0f)
                    m_Value = -1.0f;
                m_RawValue = -1.0f;
            }
            else
            {
                ApplyGravity(deltaTime);
            }
            break;
        }
        default:
            break;
    }

    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    if constexpr (TransferFunction::kIsReading)
        RecomputeNameHash();
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferButton(transfer, m_NegativeButton, "negativeButton");
    TransferButton(transfer, m_PositiveButton, "positiveButton");
    TransferButton(transfer, m_AltNegativeButton, "altNegativeButton");
    TransferButton(transfer, m_AltPositiveButton, "altPositiveButton");
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity");
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    transfer.Align();
    transfer.Transfer(m_Type, "type");
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoystickNumber, "joyNum");
}

// --- InputManager ---

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_CurrentKeys{}
    , m_KeysDownThisFrame{}
    , m_KeysUpThisFrame{}
    , m_MouseDelta()
    , m_ScrollDelta()
    , m_MousePosition()
    , m_JoystickAxes{}
    , m_CompositionCursorPosition()
    , m_IMECompositionMode(0)
    , m_ShouldUnload(0)
    , m_ShouldQuit(0)
{
    AddDefaultAxes();
}

InputManager::~InputManager() = default;

void InputManager::InitializeClass()
{
    BuildKeyNameMap();
}

void InputManager::CleanupClass()
{
    CleanupKeyNameMap();
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    ResetInputState();
}

void InputManager::Reset()
{
    Super::Reset();
    m_Axes.clear();
    m_CompositionString.clear();
    AddDefaultAxes();
}

void InputManager::AddDefaultAxes()
{
    for (const DefaultAxisRow& row : kDefaultAxes)
        m_Axes.push_back(MakeAxis(row));
    AddDefaultSubmitCancelAxes();
}

void InputManager::AddDefaultSubmitCancelAxes()
{
    for (const DefaultAxisRow& row : kSubmitCancelAxes)
        m_Axes.push_back(MakeAxis(row));
}

void InputManager::Update()
{
    float* aggregate = m_JoystickAxes[0];
    for (int i = 0; i < kJoystickAxisCount; ++i)
        aggregate[i] = 0.0f;
    // The strongest deflection of any controller wins; ties keep the earlier one.
    for (int j = 1; j < kJoystickCount; ++j)
    {
        for (int i = 0; i < kJoystickAxisCount; ++i)
        {
            if (std::fabs(m_JoystickAxes[j][i]) > std::fabs(aggregate[i]))
                aggregate[i] = m_JoystickAxes[j][i];
        }
    }

    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::EndFrame()
{
    std::memset(m_KeysDownThisFrame, 0, sizeof(m_KeysDownThisFrame));
    std::memset(m_KeysUpThisFrame, 0, sizeof(m_KeysUpThisFrame));
    m_MouseDelta = Vector2f();
    m_ScrollDelta = Vector2f();
}

void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
        axis.SetValues(0.0f, 0.0f);
    std::memset(m_CurrentKeys, 0, sizeof(m_CurrentKeys));
    std::memset(m_KeysDownThisFrame, 0, sizeof(m_KeysDownThisFrame));
    std::memset(m_KeysUpThisFrame, 0, sizeof(m_KeysUpThisFrame));
    std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    m_MouseDelta = Vector2f();
    m_ScrollDelta = Vector2f();
}

void InputManager::SetKeyState(int32_t code, bool pressed)
{
    if (code < 0 || code >= kKeyCodeCount)
        return;
    const bool held = TestBit(m_CurrentKeys, code);
    if (pressed && !held)
        AssignBit(m_KeysDownThisFrame, code, true);
    else if (!pressed && held)
        AssignBit(m_KeysUpThisFrame, code, true);
    AssignBit(m_CurrentKeys, code, pressed);
}

bool InputManager::GetKey(int32_t code) const
{
    // A press and release within one frame still reads as held for that frame.
    return TestBit(m_CurrentKeys, code) || TestBit(m_KeysDownThisFrame, code);
}

bool InputManager::GetKeyDown(int32_t code) const
{
    return TestBit(m_KeysDownThisFrame, code);
}

bool InputManager::GetKeyUp(int32_t code) const
{
    return TestBit(m_KeysUpThisFrame, code);
}

float InputManager::GetAxisRaw(const char* name) const
{
    if (name == nullptr)
        return 0.0f;
    const uint32_t hash = ComputeFNVHash(name);
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetNameHash() != hash || axis.GetName() != name)
            continue;
        const float contribution = axis.m_Type == InputAxis::kKeyOrMouseButton ? axis.GetRawValue() : axis.GetValue();
        if (std::fabs(contribution) > std::fabs(result))
            result = contribution;
    }
    return result;
}

bool InputManager::GetButtonDown(const char* name) const
{
    if (name == nullptr)
        return false;
    const uint32_t hash = ComputeFNVHash(name);
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetNameHash() != hash || axis.GetName() != name || axis.m_Type != InputAxis::kKeyOrMouseButton)
            continue;
        if (GetKeyDown(axis.m_PositiveButton) || GetKeyDown(axis.m_NegativeButton) || GetKeyDown(axis.m_AltPositiveButton) || GetKeyDown(axis.m_AltNegativeButton))
            return true;
    }
    return false;
}

void InputManager::SetJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickAxes[joystick][axis] = value;
}

float InputManager::GetJoystickAxis(int32_t joystick, int32_t axis) const
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickAxes[joystick][axis];
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::kIsRemap)
    {
        // Axes hold no references; the pass only refreshes the lookup hashes.
        for (InputAxis& axis : m_Axes)
            axis.RecomputeNameHash();
        return;
    }
    transfer.Transfer(m_Axes, "m_Axes");
    if constexpr (TransferFunction::kIsConverting)
    {
        // Data from before the submit and cancel axes existed gets them.
        if (transfer.IsVersionSmallerOrEqual(1))
            AddDefaultSubmitCancelAxes();
    }
}

NORVA_IMPLEMENT_TRANSFER(InputManager)

InputManager* GetInputManager()
{
    Object* manager = GetGameManager(kInputManagerIndex);
    return manager != nullptr && manager->Is<InputManager>() ? static_cast<InputManager*>(manager) : nullptr;
}

void SetPlatformKeyState(int32_t code, bool pressed)
{
    if (InputManager* input = GetInputManager())
        input->SetKeyState(code, pressed);
}

void SetPlatformJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    if (InputManager* input = GetInputManager())
        input->SetJoystickAxis(joystick, axis, value);
}
