#include "Platform/Trevix/ExecutableSymbols.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace trx
{
namespace
{
struct SymbolTable
{
    // Kept whole: the functions' names point into it.
    std::string names;
    // By start address.
    std::vector<ExecutableFunction> functions;
    std::once_flag namesIndexed;
    std::unordered_map<std::string_view, size_t> byName;
};

uintptr_t MainProgramLoadAddress()
{
    uintptr_t address = 0;
    // The first object reported is the program itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            *static_cast<uintptr_t*>(data) = uintptr_t(info->dlpi_addr);
            return 1;
        },
        &address);
    return address;
}

bool ReadAt(std::FILE* file, uint64_t offset, void* out, size_t size)
{
    return std::fseek(file, long(offset), SEEK_SET) == 0 && std::fread(out, 1, size, file) == size;
}

// Anything unexpected leaves the table empty: frames then read as native,
// which is what a stripped executable gives too.
void Load(SymbolTable& table)
{
    std::FILE* file = std::fopen("/proc/self/exe", "rb");
    if (file == nullptr)
        return;
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    const uint64_t fileSize = end > 0 ? uint64_t(end) : 0;

    Elf64_Ehdr header{};
    std::vector<Elf64_Shdr> sections;
    std::vector<Elf64_Sym> symbols;
    const auto within = [fileSize](uint64_t offset, uint64_t size) { return offset <= fileSize && size <= fileSize - offset; };
    bool ok = ReadAt(file, 0, &header, sizeof(header)) && std::equal(header.e_ident, header.e_ident + SELFMAG, ELFMAG) &&
              header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr) &&
              within(header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr));
    if (ok)
    {
        sections.resize(header.e_shnum);
        ok = ReadAt(file, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr));
    }
    const Elf64_Shdr* symtab = nullptr;
    for (size_t i = 0; ok && i < sections.size(); ++i)
    {
        if (sections[i].sh_type == SHT_SYMTAB)
            symtab = &sections[i];
    }
    ok = ok && symtab != nullptr && symtab->sh_link < sections.size() && within(symtab->sh_offset, symtab->sh_size);
    const Elf64_Shdr* strtab = ok ? &sections[symtab->sh_link] : nullptr;
    ok = ok && strtab->sh_type == SHT_STRTAB && within(strtab->sh_offset, strtab->sh_size);
    if (ok)
    {
        symbols.resize(symtab->sh_size / sizeof(Elf64_Sym));
        table.names.resize(strtab->sh_size);
        ok = ReadAt(file, symtab->sh_offset, symbols.data(), symbols.size() * sizeof(Elf64_Sym)) &&
             ReadAt(file, strtab->sh_offset, table.names.data(), table.names.size());
    }
    std::fclose(file);
    if (!ok || table.names.empty() || table.names.back() != '\0')
    {
        table.names.clear();
        return;
    }

    const uintptr_t bias = header.e_type == ET_DYN ? MainProgramLoadAddress() : 0;
    table.functions.reserve(symbols.size() / 2);
    for (const Elf64_Sym& symbol : symbols)
    {
        if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_size == 0 || symbol.st_name >= table.names.size())
            continue;
        table.functions.push_back({uintptr_t(symbol.st_value) + bias, uintptr_t(symbol.st_size), std::string_view(table.names.data() + symbol.st_name)});
    }
    std::sort(table.functions.begin(), table.functions.end(),
              [](const ExecutableFunction& a, const ExecutableFunction& b) { return a.start < b.start; });
}

SymbolTable& GetTable()
{
    // Read once and kept for the process: frames are described until exit.
    static SymbolTable* table = []() {
        SymbolTable* t = new SymbolTable();
        Load(*t);
        return t;
    }();
    return *table;
}
} // namespace

const ExecutableFunction* FindExecutableFunction(uintptr_t address)
{
    const std::vector<ExecutableFunction>& functions = GetTable().functions;
    auto after = std::upper_bound(functions.begin(), functions.end(), address,
                                  [](uintptr_t a, const ExecutableFunction& f) { return a < f.start; });
    if (after == functions.begin())
        return nullptr;
    const ExecutableFunction& candidate = *(after - 1);
    return address - candidate.start < candidate.size ? &candidate : nullptr;
}

const ExecutableFunction* FindExecutableFunctionNamed(std::string_view name)
{
    SymbolTable& table = GetTable();
    std::call_once(table.namesIndexed, [&table]() {
        table.byName.reserve(table.functions.size());
        for (size_t i = 0; i < table.functions.size(); ++i)
            table.byName.emplace(table.functions[i].name, i);
    });
    auto found = table.byName.find(name);
    return found == table.byName.end() ? nullptr : &table.functions[found->second];
}
} // namespace trx
