#pragma once
// SVGConversionLog: what the conversion of one document has to say. Every
// line goes to the engine's log as well, but only the conversion's own
// errors decide whether it failed, so an unrelated engine error on the way
// does not fail an import, and a case worth a warning never does. Notices
// about parts of a valid document that are left out are given once per
// document, however often the document repeats them.
#include <cstddef>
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
    // levels, a kernel's refusal): a warning naming the element in hand,
    // and the conversion goes on. While a document's conversion is held
    // (DocumentScope) the parts are said when it ends, each reason and
    // element once in the order first met, with the count of times it was
    // met ("N uses"); outside one, at once.
    static void LeftOut(const std::string& message, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    // The shapes from the element in hand on, which the document's budget
    // leaves out: the first call names it, each call counts one shape, and
    // one line says them all ("N shapes are not drawn, from <rect> on").
    static void LeftOutFromHere(const std::string& reason, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    static bool HasError() { return !s_FirstError.empty(); }

    // A geometry kernel (clipping, tessellation, contour simplification,
    // the transforms an element inherits) that will not take its input.
    // While a RefusalScope is held the refusal is the scope's: the element
    // in hand is left out whole and the rest of the document goes on.
    // Outside one it is a part left out (LeftOut).
    static void Refused(const std::string& message, const char* file = __builtin_FILE(), int line = __builtin_LINE());

    // Catches the refusals made while it is held, the first one kept as the
    // reason; an inner scope catches before an outer one.
    class RefusalScope
    {
    public:
        RefusalScope();
        ~RefusalScope();
        RefusalScope(const RefusalScope&) = delete;
        RefusalScope& operator=(const RefusalScope&) = delete;
        const std::string& Reason() const { return m_Reason; }
        // Where the refusal was made, for the line that says it.
        const char* File() const { return m_File; }
        int Line() const { return m_Line; }

    private:
        friend class SVGConversionLog;
        RefusalScope* m_Outer;
        std::string m_Reason;
        const char* m_File = nullptr;
        int m_Line = 0;
    };
    // The element an ElementScope holds, as "<circle id=\"c\">", or empty.
    static const std::string& Element() { return s_Element; }

    // One document's conversion: what is left out of it is collected while
    // this is held and said when it ends.
    class DocumentScope
    {
    public:
        DocumentScope();
        ~DocumentScope();
        DocumentScope(const DocumentScope&) = delete;
        DocumentScope& operator=(const DocumentScope&) = delete;
    };
    // Says what was collected so far (DocumentScope does at its end).
    static void SayLeftOut();
    // One line of what a document leaves out.
    struct LeftOutPart;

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

    static void Note(const std::string& reason, bool fromHere, const char* file, int line);

    static RefusalScope* s_Refusals;
    static std::string s_FirstError;
    static std::string s_Element;
    static std::set<std::string, std::less<>> s_Said;
};
} // namespace VectorGraphics
