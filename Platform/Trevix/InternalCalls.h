#pragma once
// The internal-call table: the native bodies of managed methods that have no
// managed body, by name. Filled before the runtime starts, read afterwards;
// it has no lock, so registration must finish before other threads resolve.

#include <cstddef>
#include <string_view>

namespace trx
{
// A native body of any signature, kept as a function pointer so it converts
// back to its own signature without passing through an object pointer.
using InternalCallFunction = void (*)();

// Registration names are "Namespace.Class::Method" without parameters. A
// name registered again gets the new function.
void RegisterInternalCall(const char* name, InternalCallFunction function);
// Lookup names carry the parameter list ("NorvaEngine.Behaviour::get_enabled()").
// The whole name first, then the name cut at its first "("; null when neither
// is registered.
InternalCallFunction ResolveInternalCall(std::string_view name);
size_t GetInternalCallCount();
} // namespace trx
