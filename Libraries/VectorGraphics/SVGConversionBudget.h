#pragma once
// SVGConversionBudget: what one document may make its geometry kernels do
// and how many vertices its shapes may give, together. Each kernel's own
// limits bound one call; a document can still call them without end (a
// shape met at thousands of uses, each turned another way, or shapes that
// together pass what one mesh holds). Every kernel charges its work here as
// it takes its input (points clipped and tessellated, outline points and
// dash pieces made, curve points flattened, edge pairs tested) and every
// mesh record its vertices. Past either, the shape in hand is refused, and
// it and every shape after it are left out in document order, said in one
// line naming the first with their count; what was drawn is kept.
//
// The budget runs while a Scope is held (a document's conversion, or a fuzz
// input); outside one, charges cost nothing and only the kernels' own
// limits hold.
#include <cstddef>
#include <cstdint>
#include <string>

namespace VectorGraphics
{
class SVGConversionBudget
{
public:
    SVGConversionBudget() = delete;

    // Units of kernel work one document may take: a unit is about one
    // point through a kernel, some tens of nanoseconds of the optimised
    // build. The largest documents of the game and of the conformance table
    // take a few hundred thousand.
    static constexpr uint64_t kMaxWork = 3000000;
    // One mesh holds 65,535 vertices (16-bit indices).
    static constexpr uint64_t kMaxVertices = 65535;
    // Edge pairs a crossing check tests for one unit of work.
    static constexpr uint64_t kPairTestsPerUnit = 16;
    // Edges times the places where they meet, for the polygon tessellator,
    // for one unit.
    static constexpr uint64_t kTessellationWorkPerUnit = 16;

    // A document's budget, unspent, while it is held; nested scopes share
    // the outermost one's.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_Outermost;
    };

    // Charges kernel work. False, with the refusal made (caught by the
    // shape's RefusalScope), once the document's work passes kMaxWork: the
    // kernel then gives up as when its own limit refuses.
    static bool Charge(uint64_t units);
    // Charges the vertices of one mesh record; false (refused likewise)
    // when the document's records together would pass kMaxVertices.
    static bool ChargeVertices(uint64_t vertices);
    // Gives back the vertices of records taken back (a shape left out).
    static void Refund(uint64_t vertices);
    // The document is read: what its reading took (a clip path cut to the
    // one around it at each element) was the reading's. Drawing starts
    // with the work unspent; the first element whose reading the budget
    // refused (IsReadingRefusal) spends it again, for it and every shape
    // after it.
    static void BeginDrawing();
    static bool IsReadingRefusal(const std::string& reason);
    static void Spend(const std::string& reason);
    // Once spent, every shape met from then on is left out unseen.
    static bool IsSpent();
    static uint64_t WorkSpent();
    static uint64_t VerticesSpent();
    // The reason the budget was spent, as its refusal said it.
    static const std::string& SpentReason();

private:
    static bool Refuse(std::string reason);
};
} // namespace VectorGraphics
