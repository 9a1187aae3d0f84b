#pragma once
// SVGConversionLog: what the conversion of one document has to say. Every
// line goes to the engine's log as well, but only the conversion's own
// errors decide whether it failed, so an unrelated engine error on the way
// does not fail an import, and a case worth a warning never does. Notices
// about parts of a valid document that are left out are given once per
// document, however often the document repeats them.
#include <set>
#include <string>
#include <string_view>

namespace VectorGraphics
{
class SVGConversionLog
{
public:
    SVGConversionLog() = delete;

    // A new document: nothing said, no error.
    static void Begin();
    // Logged as an error; the first one is kept as the reason the
    // conversion failed.
    static void Error(const std::string& message);
    static void Warning(const std::string& message);
    // Logged the first time the topic comes up in this document only.
    static void ErrorOnce(std::string_view topic, const std::string& message);
    // Logged the first time the topic comes up in this document only.
    static void WarningOnce(std::string_view topic, const std::string& message);
    static bool HasError() { return !s_FirstError.empty(); }
    static const std::string& FirstError() { return s_FirstError; }

private:
    static std::string s_FirstError;
    static std::set<std::string, std::less<>> s_Said;
};
} // namespace VectorGraphics
