// The lenient one-pass parser: a stack of open containers, unquoted keys,
// numbers and boolean words, bracket kinds not compared, unterminated
// containers answered by the innermost one.
#include <string>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/json/JsonTree.h"
#include "Libraries/Game/util/InvariantNumber.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
constexpr const char* kTooManyClosing = "JSON parse: too many closing brackets";
constexpr const char* kUnbalancedQuotes = "JSON parse: quotation marks seem to be messed up";
constexpr const char* kTooDeep = "JSON parse: containers nest too deep";
// An error quotes at most this much of a token.
constexpr size_t kQuotedTokenLength = 64;

// Text over 64 bytes is cut, moving back while the byte at the cut continues a character. If a
// three-byte character fills bytes 63 to 65, the cut goes from 64 to 63 and drops it whole.
std::string Quoted(const std::string& token)
{
    if (token.size() <= kQuotedTokenLength)
        return token;
    size_t cut = kQuotedTokenLength;
    // Never split a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80)
        --cut;
    return token.substr(0, cut) + "... (" + std::to_string(token.size()) + " bytes)";
}

// Counts the nodes one parse makes against its budget.
class NodeBudget
{
public:
    explicit NodeBudget(size_t limit) : m_Left(limit), m_Limit(limit) {}
    void Spend()
    {
        // The test comes before the decrement because an unsigned zero would wrap round to a huge
        // budget. A limit of 3 lets three nodes through and raises on the fourth.
        if (m_Left == 0)
            Raise(GameErrorKind::General, "JSON parse: the text holds more than " + std::to_string(m_Limit) + " nodes");
        --m_Left;
    }

private:
    size_t m_Left;
    size_t m_Limit;
};

// Narrows a half-open range from both ends, so text of nothing but whitespace gives an empty
// string. Parse uses it on names, not on values.
std::string Trimmed(const std::u16string& text)
{
    size_t first = 0;
    size_t last = text.size();
    auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; };
    while (first < last && space(text[first]))
        ++first;
    while (last > first && space(text[last - 1]))
        --last;
    return trx::Utf16ToUtf8(std::u16string_view(text).substr(first, last - first));
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Ignores case for ASCII letters, so the "True" and "False" that SetBool stores read back as
// booleans. On a false return, value is left as it was.
bool IsBoolWord(std::string_view token, bool& value)
{
    auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return out;
    };
    size_t first = token.find_first_not_of(" \t\n\r\v\f");
    if (first == std::string_view::npos)
        return false;
    size_t last = token.find_last_not_of(" \t\n\r\v\f");
    std::string word = lower(token.substr(first, last - first + 1));
    if (word == "true" || word == "false")
    {
        value = word == "true";
        return true;
    }
    return false;
}
} // namespace

// The kind chosen here decides whether ToCompactText later writes the value bare. The integer
// reading goes first, so a token that both number readers accept becomes an integer. A token that
// none of the three readings accepts raises, with the token shortened by Quoted.
JsonNodePtr JsonTreeNode::ParseValue(const std::string& token)
{
    if (std::optional<int32_t> integer = ParseInvariantInt(token))
        return JsonTreeValue::OfInt(*integer);
    if (std::optional<double> real = ParseInvariantDouble(token))
        return JsonTreeValue::OfDouble(*real);
    bool word = false;
    if (IsBoolWord(token, word))
        return JsonTreeValue::OfBool(word);
    Raise(GameErrorKind::NotImplemented, Quoted(token));
}

void JsonTreeNode::AddElement(const JsonNodePtr& ctx, const std::string& token, const std::string& key, bool quoted)
{
    // This happens when a value ends before a container was opened, as in the text `5,`.
    if (!ctx)
        Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
    // A quoted token skips ParseValue, so "12" in quotes stays text while a bare 12 becomes a
    // number.
    JsonNodePtr value = quoted ? std::make_shared<JsonTreeValue>(token) : ParseValue(token);
    if (dynamic_cast<JsonTreeArray*>(ctx.get()))
        ctx->Add(value);
    else
        ctx->Add(key, value);
}

// In `{"a":1,"b":[2]}` the colon moves a into tokenName and the comma adds 1 under it. The `[`
// adds an array under b at once, `]` puts 2 into that array and returns to the object, and the
// last brace leaves ctx on the object, which is returned. Text that opens no container and has no
// comma gives null.
JsonNodePtr JsonTreeNode::Parse(std::string_view utf8, const JsonParseLimits& limits)
{
    // Checked before the conversion, so text over the limit is refused without being copied.
    if (utf8.size() > limits.maxBytes)
        Raise(GameErrorKind::General, "JSON parse: the text of " + std::to_string(utf8.size()) + " bytes is longer than the " +
                                          std::to_string(limits.maxBytes) + " this text may have");
    NodeBudget budget(limits.maxNodes);
    const std::u16string text = trx::Utf8ToUtf16(utf8);
    std::vector<JsonNodePtr> stack;
    JsonNodePtr ctx;
    std::u16string token;
    std::u16string tokenName;
    bool quoteMode = false;
    bool tokenIsQuoted = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        switch (c)
        {
        case u'{':
        case u'[':
        {
            if (quoteMode)
            {
                token += c;
                break;
            }
            if (stack.size() >= size_t(kJsonMaxDepth))
                Raise(GameErrorKind::General, kTooDeep);
            budget.Spend();
            JsonNodePtr container = c == u'{' ? JsonNodePtr(std::make_shared<JsonTreeObject>()) : JsonNodePtr(std::make_shared<JsonTreeArray>());
            stack.push_back(container);
            // The container joins its parent when it opens, not when it closes, so its closing
            // bracket and a comma after it have nothing left to add.
            if (ctx)
            {
                std::string name = Trimmed(tokenName);
                if (dynamic_cast<JsonTreeArray*>(ctx.get()))
                    ctx->Add(container);
                else if (!name.empty())
                    ctx->Add(name, container);
            }
            // The name belongs to the container just opened. Left in place, it would become the
            // key of a first value inside that has no name of its own.
            tokenName.clear();
            token.clear();
            ctx = container;
            break;
        }
        case u'}':
        case u']':
            if (quoteMode)
            {
                token += c;
                break;
            }
            if (stack.empty())
                Raise(GameErrorKind::General, kTooManyClosing);
            // The pop does not touch ctx, which still points at the container being closed, so a
            // last value with no comma after it lands there and not in the parent.
            stack.pop_back();
            if (!token.empty())
            {
                budget.Spend();
                AddElement(ctx, trx::Utf16ToUtf8(token), Trimmed(tokenName), tokenIsQuoted);
                tokenIsQuoted = false;
            }
            tokenName.clear();
            token.clear();
            // Once the outermost container is closed the stack is empty and ctx must stay on it,
            // since ctx is the result.
            if (!stack.empty())
                ctx = stack.back();
            break;
        case u':':
            if (quoteMode)
            {
                token += c;
                break;
            }
            tokenName = token;
            token.clear();
            // Forgets the quotes of the key. Otherwise the 1 in `{"a":1}` would be taken as quoted
            // text.
            tokenIsQuoted = false;
            break;
        case u'"':
            quoteMode = !quoteMode;
            // Set by the opening quote and kept past the closing one, because the token is only
            // added at the next comma or bracket.
            tokenIsQuoted = tokenIsQuoted || quoteMode;
            break;
        case u',':
            if (quoteMode)
            {
                token += c;
                break;
            }
            if (!token.empty())
            {
                budget.Spend();
                AddElement(ctx, trx::Utf16ToUtf8(token), trx::Utf16ToUtf8(tokenName), tokenIsQuoted);
            }
            tokenIsQuoted = false;
            tokenName.clear();
            token.clear();
            break;
        // Raw line breaks are dropped even inside quotes, unlike spaces and tabs. A line break in
        // a value has to come as an escape.
        case u'\n':
        case u'\r':
            break;
        case u' ':
        case u'\t':
            if (quoteMode)
                token += c;
            break;
        case u'\\':
        {
            // Steps onto the escaped character, so an escaped quote does not end quote mode.
            // Outside quotes the backslash and the character after it are both dropped.
            ++i;
            if (!quoteMode)
                break;
            if (i >= text.size())
                Raise(GameErrorKind::IndexOutOfRange, "JSON parse: the text ends after a backslash");
            const char16_t escaped = text[i];
            switch (escaped)
            {
            case u'b': token += u'\b'; break;
            case u'f': token += u'\f'; break;
            case u'n': token += u'\n'; break;
            case u'r': token += u'\r'; break;
            case u't': token += u'\t'; break;
            case u'u':
            {
                // Here i is at the u, so the last digit is at i + 4 and must lie inside the text.
                if (i + 4 >= text.size())
                    Raise(GameErrorKind::IndexOutOfRange, "JSON parse: fewer than four digits after \\u");
                int unit = 0;
                for (size_t k = 1; k <= 4; ++k)
                {
                    int digit = HexDigit(text[i + k]);
                    if (digit < 0)
                        Raise(GameErrorKind::Format, "JSON parse: \\u is not followed by four hexadecimal digits");
                    unit = unit * 16 + digit;
                }
                token += char16_t(unit);
                i += 4;
                break;
            }
            default: token += escaped; break;
            }
            break;
        }
        default:
            token += c;
            break;
        }
    }
    if (quoteMode)
        Raise(GameErrorKind::General, kUnbalancedQuotes);
    return ctx;
}
} // namespace Game
