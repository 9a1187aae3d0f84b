/*
 * Turns what a conversion has to say into engine log lines and holds the state that decides how
 * each is said. A refusal goes to the innermost RefusalScope or, with none held, becomes a part
 * left out. Such parts are merged by kind while a DocumentScope is held and written as warnings
 * when it ends; otherwise they are written at once. RefusalScope and ElementScope put back on
 * destruction what they replaced, so they must end in the reverse order of their construction.
 */
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include <map>
#include <vector>

#include "Platform/Trevix/String.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
SVGConversionLog::RefusalScope* SVGConversionLog::s_Refusals = nullptr;
std::string SVGConversionLog::s_FirstError;
std::string SVGConversionLog::s_Element;
std::set<std::string, std::less<>> SVGConversionLog::s_Said;

void SVGConversionLog::Begin()
{
    // Parts already collected are not touched here; SayLeftOut empties those.
    s_FirstError.clear();
    s_Element.clear();
    s_Said.clear();
}

void SVGConversionLog::Error(const std::string& message, const char* file, int line)
{
    // An empty message is replaced by a stock text because HasError tells failure by this string
    // not being empty.
    if (s_FirstError.empty())
        s_FirstError = message.empty() ? std::string("SVG conversion: an error without a message") : message;
    LogString(LogMessageText(message), 0, file, line, kLogModeError, 0, 0);
}

void SVGConversionLog::Warning(const std::string& message, const char* file, int line)
{
    LogString(LogMessageText(message), 0, file, line, kLogModeWarning, 0, 0);
}

// One line of what a document leaves out: a reason met with one element
// (and met again at its other uses), or the shapes a budget leaves out from
// the first on.
struct SVGConversionLog::LeftOutPart
{
    std::string reason;
    std::string element;
    size_t count = 0;
    bool fromHere = false;
    const char* file = nullptr;
    int line = 0;

    void Say() const
    {
        std::string said = reason;
        // Trailing stops and spaces go first, so that the suffix and the final stop read as one
        // sentence: "too many points." met 3 times with no element becomes "too many points (3
        // uses)."
        while (!said.empty() && (said.back() == '.' || said.back() == ' '))
            said.pop_back();
        if (fromHere)
            said += "; " + std::to_string(count) + (count == 1 ? " shape is" : " shapes are") + " not drawn" +
                    (element.empty() ? std::string() : ", from " + element + " on");
        else
        {
            if (!element.empty() || count > 1)
            {
                said += " (" + element;
                if (count > 1)
                    said += (element.empty() ? "" : ", ") + std::to_string(count) + " uses";
                said += ")";
            }
        }
        Warning(said + ".", file, line);
    }
};

namespace
{
bool s_Collecting = false;
std::vector<SVGConversionLog::LeftOutPart>& Parts()
{
    // A function-local static is built on first use, so it does not depend on the order in which
    // files initialise their statics.
    static std::vector<SVGConversionLog::LeftOutPart> parts;
    return parts;
}
// Each part's place in Parts() by its reason and element; the budget's
// line by its reason alone.
std::map<std::string, size_t, std::less<>>& PartIndex()
{
    static std::map<std::string, size_t, std::less<>> index;
    return index;
}
} // namespace

void SVGConversionLog::Note(const std::string& reason, bool fromHere, const char* file, int line)
{
    LeftOutPart part{reason, s_Element, 1, fromHere, file, line};
    if (!s_Collecting)
    {
        part.Say();
        return;
    }
    // One line per kind of reason: the same words with other figures (the
    // edges of an outline at another turn, say) are the same kind.
    std::string key = fromHere ? std::string(1, '\1') : s_Element + '\0';
    // With digits dropped, "120 edges" and "95 edges" fall under one key, and the line keeps the
    // figures met first. Digits in the element's name stay, so different ids remain separate
    // parts.
    for (char c : reason)
        if (c < '0' || c > '9')
            key += c;
    // The size is the position a new part is about to take, so the push_back below must follow for
    // the index and the list to agree.
    const auto [found, added] = PartIndex().try_emplace(std::move(key), Parts().size());
    if (added)
        Parts().push_back(std::move(part));
    else
        ++Parts()[found->second].count;
}

void SVGConversionLog::LeftOut(const std::string& message, const char* file, int line)
{
    Note(message, false, file, line);
}

void SVGConversionLog::LeftOutFromHere(const std::string& reason, const char* file, int line)
{
    Note(reason, true, file, line);
}

void SVGConversionLog::SayLeftOut()
{
    std::vector<LeftOutPart> parts = std::move(Parts());
    Parts().clear();
    // Cleared together with the list, since its values are positions in that list.
    PartIndex().clear();
    for (const LeftOutPart& part : parts)
        part.Say();
}

SVGConversionLog::DocumentScope::DocumentScope()
{
    // Says parts still held from before, so they don't mix with those of the document now
    // starting.
    SayLeftOut();
    s_Collecting = true;
}

SVGConversionLog::DocumentScope::~DocumentScope()
{
    SayLeftOut();
    s_Collecting = false;
}

void SVGConversionLog::Refused(const std::string& message, const char* file, int line)
{
    if (s_Refusals == nullptr)
    {
        LeftOut(message, file, line);
        return;
    }
    // The first refusal wins. The stock text for an empty message keeps m_Reason filled, so a
    // later refusal cannot take its place. Nothing is logged here; the scope's holder reads the
    // reason.
    if (s_Refusals->m_Reason.empty())
    {
        s_Refusals->m_Reason = message.empty() ? std::string("SVG geometry: a kernel refused its input") : message;
        s_Refusals->m_File = file;
        s_Refusals->m_Line = line;
    }
}

SVGConversionLog::RefusalScope::RefusalScope() : m_Outer(s_Refusals)
{
    s_Refusals = this;
}

SVGConversionLog::RefusalScope::~RefusalScope()
{
    s_Refusals = m_Outer;
}

SVGConversionLog::ElementScope::ElementScope(std::u16string_view name, const std::u16string& id) : m_Outer(s_Element)
{
    s_Element = "<" + trx::Utf16ToUtf8(name);
    // The id is cut to 64 UTF-16 units before conversion, which bounds the length of the log line
    // and of the part's key.
    if (!id.empty())
        s_Element += " id=\"" + trx::Utf16ToUtf8(std::u16string_view(id).substr(0, 64)) + "\"";
    s_Element += ">";
}

SVGConversionLog::ElementScope::~ElementScope()
{
    s_Element = std::move(m_Outer);
}

bool SVGConversionLog::FirstTime(std::string_view topic)
{
    // The set's std::less<> lets it be searched by string_view without building a string.
    if (s_Said.find(topic) != s_Said.end())
        return false;
    s_Said.emplace(topic);
    return true;
}

void SVGConversionLog::ErrorOnce(std::string_view topic, const std::string& message, const char* file, int line)
{
    // The topic alone decides, not the wording, and errors and warnings share one set: a topic
    // already used by either stays silent until Begin.
    if (FirstTime(topic))
        Error(message, file, line);
}

void SVGConversionLog::WarningOnce(std::string_view topic, const std::string& message, const char* file, int line)
{
    if (FirstTime(topic))
        Warning(message, file, line);
}
} // namespace VectorGraphics
