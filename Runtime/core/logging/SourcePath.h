#pragma once
// Source file paths as messages name them.
#include <string>

// A path as the compiler saw it, told from the checkout's root; a path
// outside the tree keeps only its file name.
std::string SourcePathFromRoot(const char* file);
