#pragma once
// Checks the nesting of a property list before libplist reads it. libplist
// parses and frees nested containers by recursion, so a file nested
// thousands deep would overflow the stack: files from outside are measured
// here first, without recursion and in time bounded by their size.
#include <cstddef>

// True when the bytes hold an XML or binary property list whose containers
// (dictionaries, arrays, sets) nest at most maxDepth deep: 1 allows a top
// container of plain values. A binary list must also be well formed enough
// to walk (header, trailer, offsets and references inside the file), and may
// not reach containers more often than its size allows (shared containers
// cannot multiply the work). An XML list is read as the parser reads it:
// comments, CDATA sections, processing instructions and the document type
// hide what they hold; markup that could be read in two ways (unterminated
// sections, quotes left open, closing tags beyond the top) counts as
// failing. Other damage is left to the parser.
bool IsPropertyListWithinDepth(const char* data, size_t size, int maxDepth);
