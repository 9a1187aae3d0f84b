/*
 * Folds only the letters A to Z, so results do not depend on the locale.
 */
#include "Runtime/files/CaseFolding.h"

namespace
{
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

template<class S>
S FoldAll(const S& text)
{
    S result(text);
    for (char& c : result)
        c = Fold(c);
    return result;
}
}

std::string ToLower(const std::string& text)
{
    return FoldAll(text);
}

EngineString ToLower(const EngineString& text)
{
    return FoldAll(text);
}

bool BeginsWithPathCaseInsensitive(std::string_view text, std::string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Fold(text[i]) != Fold(prefix[i]))
            return false;
    // Prefix "/data" matches "/Data/x" but not "/database", because the character after the match
    // must be a slash.
    return prefix.empty() || prefix.size() == text.size() || text[prefix.size()] == '/' || prefix.back() == '/';
}
