#pragma once
// The errors the game's model raises. The model is plain C++ so its tests
// link it alone; a script that calls it turns a GameError into the managed
// exception of the same kind (RunModel and RaiseAsManaged, EngineServices.h).
#include <stdexcept>
#include <string>

namespace Game
{
enum class GameErrorKind
{
    General,        // NorvaException with a fixed message
    NotImplemented, // NotImplementedException
    NullReference,  // NullReferenceException
    IndexOutOfRange,
    Format,
    EndOfStream,
    Argument,
    InvalidOperation,
    NotSupported,
    Overflow,
};

class GameError : public std::runtime_error
{
public:
    GameError(GameErrorKind kind, const std::string& message) : std::runtime_error(message), m_Kind(kind) {}
    GameErrorKind Kind() const { return m_Kind; }

private:
    GameErrorKind m_Kind;
};

[[noreturn]] inline void Raise(GameErrorKind kind, const std::string& message)
{
    throw GameError(kind, message);
}
} // namespace Game
