#pragma once
// ASCII case folding for path comparisons; other bytes (UTF-8 included) pass
// through unchanged.

#include <string>
#include <string_view>

#include "Runtime/core/utility/EngineString.h"

std::string ToLower(const std::string& text);
EngineString ToLower(const EngineString& text);
// prefix matches the start of text ignoring ASCII case, and the match ends
// at a path boundary.
bool BeginsWithPathCaseInsensitive(std::string_view text, std::string_view prefix);
