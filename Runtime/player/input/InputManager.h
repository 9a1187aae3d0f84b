#pragma once
// The game's configured input axes and the engine-wide input state: held,
// pressed and released keys and buttons, the pointer, and the axes of up to
// eleven game controllers. The platform layer writes the state at frame
// begin; scripts read it during the frame.
#include <cstdint>
#include <vector>

#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/utility/EngineString.h"
#include "Runtime/player/input/KeyNames.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class InputManager;

// One configured axis.
class InputAxis
{
public:
    enum Type : int32_t
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis() = default;
    explicit InputAxis(const char* name);
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // One frame of the axis against the manager's state; deltaTime is the
    // frame clock's delta.
    virtual void Update(const InputManager& input, float deltaTime);

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const EngineString& GetName() const { return m_Name; }
    void SetName(const char* name);
    uint32_t GetNameHash() const { return m_NameHash; }
    void RecomputeNameHash();

    float GetValue() const { return m_Value; }
    float GetRawValue() const { return m_RawValue; }
    void SetValues(float value, float raw) { m_Value = value; m_RawValue = raw; }

    EngineString m_Name;
    uint32_t m_NameHash = 0;
    EngineString m_DescriptiveName;
    EngineString m_DescriptiveNegativeName;
    int32_t m_PositiveButton = 0;
    int32_t m_NegativeButton = 0;
    int32_t m_AltPositiveButton = 0;
    int32_t m_AltNegativeButton = 0;
    int32_t m_JoystickNumber = 0;  // 0: all joysticks together
    int32_t m_Type = kKeyOrMouseButton;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
    int32_t m_Axis = 0;
    float m_Gravity = 0.0f;
    float m_Dead = 0.001f;
    float m_Sensitivity = 0.1f;
    bool m_Snap = false;
    bool m_Invert = false;

private:
    void ApplyGravity(float deltaTime);
};

class InputManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(InputManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(InputManager)
public:
    static constexpr int kJoystickCount = 12;  // 0 is all joysticks together
    static constexpr int kJoystickAxisCount = 28;
    static constexpr int kKeyWordCount = (kKeyCodeCount + 31) / 32;

    InputManager(MemoryLabel label, ObjectCreationMode mode);
    ~InputManager() override;

    static void InitializeClass();
    static void CleanupClass();

    // Loading starts from a clean input state.
    void CheckConsistency() override;
    void Reset() override;

    // --- per frame ---
    void Update();
    void EndFrame();
    void ResetInputState();

    // --- keys and buttons (codes 0-569; others are ignored and read as up) ---
    void SetKeyState(int32_t code, bool pressed);
    bool GetKey(int32_t code) const;
    bool GetKeyDown(int32_t code) const;
    bool GetKeyUp(int32_t code) const;

    // --- axes ---
    float GetAxisRaw(const char* name) const;
    bool GetButtonDown(const char* name) const;
    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    void AddDefaultAxes();
    void AddDefaultSubmitCancelAxes();

    // --- joysticks ---
    void SetJoystickAxis(int32_t joystick, int32_t axis, float value);
    float GetJoystickAxis(int32_t joystick, int32_t axis) const;

    // --- pointer, in screen pixels with the origin at the bottom left ---
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(const Vector2f& delta) { m_ScrollDelta = delta; }

    // --- what the script API keeps here ---
    const EngineString& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const char* text) { m_CompositionString = text != nullptr ? text : ""; }
    const Vector2f& GetCompositionCursorPosition() const { return m_CompositionCursorPosition; }
    void SetCompositionCursorPosition(const Vector2f& position) { m_CompositionCursorPosition = position; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    bool IsTouchSupported() const { return true; }

    // A quit request raises both flags; the frame step reads them.
    void RequestQuit() { m_ShouldQuit = 1; m_ShouldUnload = 1; }
    void RequestUnload() { m_ShouldUnload = 1; }
    bool IsQuitRequested() const { return m_ShouldQuit != 0; }
    bool IsUnloadRequested() const { return m_ShouldUnload != 0; }
    // A script that calls the quit off clears both requests.
    void CancelQuit() { m_ShouldQuit = 0; m_ShouldUnload = 0; }

private:
    std::vector<InputAxis> m_Axes;
    uint32_t m_CurrentKeys[kKeyWordCount];
    uint32_t m_KeysDownThisFrame[kKeyWordCount];
    uint32_t m_KeysUpThisFrame[kKeyWordCount];
    Vector2f m_MouseDelta;
    Vector2f m_ScrollDelta;
    Vector2f m_MousePosition;
    float m_JoystickAxes[kJoystickCount][kJoystickAxisCount];
    EngineString m_CompositionString;
    Vector2f m_CompositionCursorPosition;
    int32_t m_IMECompositionMode;
    uint8_t m_ShouldUnload;
    uint8_t m_ShouldQuit;
};

// Null while no input manager is loaded.
InputManager* GetInputManager();

// The entries through which the platform layer reaches the current input
// manager; nothing happens while none is loaded.
void SetPlatformKeyState(int32_t code, bool pressed);
void SetPlatformJoystickAxis(int32_t joystick, int32_t axis, float value);
