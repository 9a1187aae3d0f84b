#include <gtest/gtest.h>

#include <cstdint>

#include "Platform/Trevix/ExecutableSymbols.h"

namespace
{
// Kept out of line with a body long enough that an address inside it is not
// its start.
[[gnu::noinline]] int SumUpTo(int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += i * 3 + 1;
    return sum;
}
} // namespace

TEST(ExecutableSymbols, AnAddressInsideAFunctionFindsItsStartAndName)
{
    volatile int count = 4;
    EXPECT_GT(SumUpTo(count), 0);
    const uintptr_t start = reinterpret_cast<uintptr_t>(&SumUpTo);
    const trx::ExecutableFunction* function = trx::FindExecutableFunction(start + 1);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->start, start);
    EXPECT_GT(function->size, 1u);
    EXPECT_NE(function->name.find("SumUpTo"), std::string_view::npos) << function->name;

    const trx::ExecutableFunction* after = trx::FindExecutableFunction(start + function->size);
    EXPECT_TRUE(after == nullptr || after->start >= start + function->size);

    EXPECT_EQ(trx::FindExecutableFunctionNamed(function->name), function);
}

TEST(ExecutableSymbols, AddressesOutsideTheExecutablesCodeFindNothing)
{
    int local = 0;
    EXPECT_EQ(trx::FindExecutableFunction(reinterpret_cast<uintptr_t>(&local)), nullptr);
    EXPECT_EQ(trx::FindExecutableFunction(0), nullptr);
    EXPECT_EQ(trx::FindExecutableFunctionNamed("no function is named this"), nullptr);
}
