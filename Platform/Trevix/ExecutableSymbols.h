#pragma once
// The running executable's function symbols, read from its ELF symbol table
// alone. Telling which frames of a stack are managed methods needs only where
// each function starts and ends; reading the debug information for that
// would inflate all of it, which costs the first logged trace most of a
// second and tens of megabytes.

#include <cstdint>
#include <string_view>

namespace trx
{
struct ExecutableFunction
{
    uintptr_t start = 0;
    uintptr_t size = 0;
    // The linkage name, as the linker spells it.
    std::string_view name;
};

// The function of the executable whose code holds address; null for
// addresses elsewhere (shared libraries, data) or when the executable has no
// readable symbol table.
const ExecutableFunction* FindExecutableFunction(uintptr_t address);
// The function with this linkage name, or null.
const ExecutableFunction* FindExecutableFunctionNamed(std::string_view name);
} // namespace trx
