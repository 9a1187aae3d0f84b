/*
 * Counts the kernel work and vertices one document uses in file-wide statics, and refuses through
 * the conversion log once either would pass its cap. The outermost Scope resets the counters and
 * turns charging on; BeginDrawing then parts reading from drawing. The first reason recorded
 * sticks: while it stands, both charge methods refuse with it again.
 */
#include "Libraries/VectorGraphics/SVGConversionBudget.h"

#include "Libraries/VectorGraphics/SVGConversionLog.h"

namespace VectorGraphics
{
namespace
{
bool s_Running = false;
uint64_t s_Work = 0;
uint64_t s_Vertices = 0;
std::string s_SpentReason;
std::string s_ReadingReason;
} // namespace

SVGConversionBudget::Scope::Scope() : m_Outermost(!s_Running)
{
    if (!m_Outermost)
        return;
    s_Running = true;
    s_Work = 0;
    s_Vertices = 0;
    s_SpentReason.clear();
    s_ReadingReason.clear();
}

SVGConversionBudget::Scope::~Scope()
{
    // The counts and the reason stay readable until the next outermost scope clears them.
    if (m_Outermost)
        s_Running = false;
}

bool SVGConversionBudget::Refuse(std::string reason)
{
    if (s_SpentReason.empty())
        s_SpentReason = std::move(reason);
    // Reported at each refusal, not just the first, so the RefusalScope of every later shape
    // receives the reason too.
    SVGConversionLog::Refused(s_SpentReason);
    return false;
}

bool SVGConversionBudget::Charge(uint64_t units)
{
    if (!s_Running)
        return true;
    if (!s_SpentReason.empty())
        return Refuse(s_SpentReason);
    // Added before the test, so a refused charge stays counted: 2,999,990 plus 20 refuses and
    // leaves 3,000,010.
    s_Work += units;
    if (s_Work <= kMaxWork)
        return true;
    return Refuse("SVG conversion: the document's shapes take more work of the geometry kernels than one document may (" + std::to_string(kMaxWork) +
                  " units)");
}

bool SVGConversionBudget::ChargeVertices(uint64_t vertices)
{
    if (!s_Running)
        return true;
    if (!s_SpentReason.empty())
        return Refuse(s_SpentReason);
    // Tested before adding, so a refused record leaves the count alone: 65,000 plus 535 fits,
    // 65,000 plus 600 does not.
    if (s_Vertices + vertices <= kMaxVertices)
    {
        s_Vertices += vertices;
        return true;
    }
    return Refuse("SVG conversion: the document's shapes make more vertices than one mesh holds (" + std::to_string(kMaxVertices) + ")");
}

void SVGConversionBudget::Refund(uint64_t vertices)
{
    // Clamped at zero, as the unsigned subtraction would wrap.
    s_Vertices = vertices < s_Vertices ? s_Vertices - vertices : 0;
}

void SVGConversionBudget::BeginDrawing()
{
    s_ReadingReason = std::move(s_SpentReason);
    // A moved-from string has no specified value, and leftover text would keep refusing charges.
    s_SpentReason.clear();
    s_Work = 0;
}

bool SVGConversionBudget::IsReadingRefusal(const std::string& reason)
{
    return s_Running && !s_ReadingReason.empty() && reason == s_ReadingReason;
}

void SVGConversionBudget::Spend(const std::string& reason)
{
    if (s_Running && s_SpentReason.empty())
        s_SpentReason = reason;
}

bool SVGConversionBudget::IsSpent()
{
    return s_Running && !s_SpentReason.empty();
}

uint64_t SVGConversionBudget::WorkSpent()
{
    return s_Work;
}

uint64_t SVGConversionBudget::VerticesSpent()
{
    return s_Vertices;
}

const std::string& SVGConversionBudget::SpentReason()
{
    return s_SpentReason;
}
} // namespace VectorGraphics
