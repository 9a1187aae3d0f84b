#pragma once
// Shader property names as 32-bit identifiers. Sheets, materials, pass state
// and program parameters compare these instead of strings.
//
//   -1                    no name ("<noninit>")
//   bits 30-31 = 0        a registered name: index in registration order
//   0x40000000 | index    a built-in vector parameter
//   0x80000000 | index    a built-in matrix parameter
//   0xC0000000 | index    a built-in texture
//
// Identifiers hold within one run only; stored data keeps the name text.
#include <cstdint>

struct FastPropertyName
{
    int32_t index = -1;

    FastPropertyName() = default;
    // Device-layer code passes the identifier as a plain word.
    constexpr FastPropertyName(int32_t id) : index(id) {}

    // Sets the identifier of the name, registering it when new. Before the
    // registry exists (static initialisers) the request is queued and this
    // identifier keeps its value until the registry is created; the name
    // text and this object must live until then.
    void Init(const char* name);
    // The registered name of the identifier whose hash (ComputePropertyNameHash)
    // equals the argument; -1 when none has it. Several names with one hash:
    // the one that sorts last wins.
    void InitFromNameHash(uint32_t hash);
    // "<noninit>" for -1 and for an identifier that names nothing.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    // Registered names only; built-in and missing names answer false.
    bool IsRegistered() const { return static_cast<uint32_t>(index) <= 0x3FFFFFFFu; }
    bool IsBuiltin() const { return static_cast<uint32_t>(index) - 0x40000000u < 0xBFFFFFFFu; }

    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
};

// A fresh identifier for the name. The registry must exist: without it the
// request cannot be queued (the result would not outlive the call), so it is
// refused with an error and -1.
FastPropertyName MakeFastPropertyName(const char* name);

// The low 28 bits of the CRC-32 of the name's bytes (animation bindings keep
// property names as such hashes).
uint32_t ComputePropertyNameHash(const char* name);

namespace FastPropertyNameRegistry
{
// Start-up: builds the built-in parameter tables, then runs the queued
// registrations in their order. Shutdown frees every name and the tables.
void Create();
void Destroy();
bool Exists();

// Registered (kind 0) names so far.
int32_t GetRegisteredNameCount();

// Tests only: the live registry is set aside (as if it did not exist yet) and
// later brought back, dropping whatever registry was made meanwhile. The
// built-in parameter tables stay.
void SetAsideForTests();
void RestoreForTests();
} // namespace FastPropertyNameRegistry
