#include "Platform/Trevix/InternalCalls.h"

#include <map>
#include <string>

#include "Platform/Trevix/Log.h"

namespace trx
{
namespace
{
// Ordered and compared byte by byte, case-sensitive.
std::map<std::string, InternalCallFunction, std::less<>>& GetTable()
{
    static auto* table = new std::map<std::string, InternalCallFunction, std::less<>>();
    return *table;
}
} // namespace

void RegisterInternalCall(const char* name, InternalCallFunction function)
{
    if (name == nullptr || *name == '\0')
    {
        TRX_LOG_ERROR("An internal call needs a name.");
        return;
    }
    GetTable()[name] = function;
}

InternalCallFunction ResolveInternalCall(std::string_view name)
{
    auto& table = GetTable();
    auto found = table.find(name);
    if (found != table.end())
        return found->second;
    const size_t paren = name.find('(');
    if (paren == std::string_view::npos)
        return nullptr;
    found = table.find(name.substr(0, paren));
    return found == table.end() ? nullptr : found->second;
}

size_t GetInternalCallCount()
{
    return GetTable().size();
}
} // namespace trx
