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
    // Each line names the place that said it, as the engine's log does.
    static void Error(const std::string& message, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    static void Warning(const std::string& message, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    // Logged the first time the topic comes up in this document only.
    static void ErrorOnce(std::string_view topic, const std::string& message, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    static void WarningOnce(std::string_view topic, const std::string& message, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    // A part of a document that is not drawn (too many pieces, points or
    // levels): a warning naming the element in hand, and the conversion goes on.
    static void LeftOut(const std::string& message, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    static bool HasError() { return !s_FirstError.empty(); }

    // The element being read or converted while it is held, for LeftOut.
    class ElementScope
    {
    public:
        ElementScope(std::u16string_view name, const std::u16string& id);
        ~ElementScope();
        ElementScope(const ElementScope&) = delete;
        ElementScope& operator=(const ElementScope&) = delete;

    private:
        std::string m_Outer;
    };
    static const std::string& FirstError() { return s_FirstError; }

private:
    // True the first time the topic comes up in this document.
    static bool FirstTime(std::string_view topic);

    static std::string s_FirstError;
    static std::string s_Element;
    static std::set<std::string, std::less<>> s_Said;
};
} // namespace VectorGraphics
