#pragma once
// A count of elements times their size, checked: every buffer sized from a
// count that data or a caller gives is sized through it, so a product past
// the range of size_t is refused instead of wrapping to a small buffer.
#include <cstddef>
#include <cstdint>

// Writes count * size to *product and answers true, or answers false and
// leaves *product as it was when the product does not fit in size_t.
inline bool CheckedProduct(size_t count, size_t size, size_t* product)
{
    if (size != 0 && count > SIZE_MAX / size)
        return false;
    *product = count * size;
    return true;
}
