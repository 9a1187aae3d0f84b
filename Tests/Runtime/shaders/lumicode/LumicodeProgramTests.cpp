/*
 * Checks how a Program picks the variant for a set of active keywords and what becomes of variants
 * the device refuses. ScoreVariant ranks the candidates; GetSubProgram takes the best, creates its
 * GPU program on first use and remembers the choice. The test device refuses code containing
 * "reject", which lets a test steer a variant into the failure path. Further tests cover removal,
 * a set with all bits on, and oversized counts. Tests that compile or destroy variants keep a
 * ScopedTestDevice alive around the program.
 */
#include <gtest/gtest.h>

#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

using namespace Lumicode;
using namespace lumicode_test;

namespace
{
// Takes over the builder's one reference and gives it back at scope end. Declare it after the
// ScopedTestDevice, so that the program is released while the device still exists.
struct ProgramHolder
{
    Program* program;
    explicit ProgramHolder(Program* p) : program(p) {}
    ~ProgramHolder() { program->Release(kMemShader); }
    Program* operator->() const { return program; }
};

// Makes one GetSubProgram call with a fresh failed set that is then dropped. A test that needs the
// rejected keywords has to call GetSubProgram itself.
SubProgram* Choose(Program& program, const ShaderKeywordSet& active, Program::GetResult* resultOut = nullptr)
{
    Program::GetResult result;
    ShaderKeywordSet failed;
    SubProgram* chosen = program.GetSubProgram(active, &failed, result);
    if (resultOut != nullptr)
        *resultOut = result;
    return chosen;
}
} // namespace

TEST(LumicodeProgram, ScoresCountMatchesAndChargeMissingKeywords)
{
    const ShaderKeywordSet active = Keywords({"LUMI_A", "LUMI_B"});
    EXPECT_EQ(ScoreVariant(Keywords({"LUMI_A"}), active), 1);
    EXPECT_EQ(ScoreVariant(Keywords({"LUMI_A", "LUMI_B"}), active), 2);
    // Two matches give 2 and the missing LUMI_C takes off 16, which makes -14. An active keyword
    // the variant lacks costs nothing, as the first score of 1 shows.
    EXPECT_EQ(ScoreVariant(Keywords({"LUMI_A", "LUMI_B", "LUMI_C"}), active), -14);
    EXPECT_EQ(ScoreVariant(Keywords({}), active), 0);
    // The hash must not depend on the order in which keywords were enabled.
    EXPECT_EQ(HashKeywordSet(active), HashKeywordSet(Keywords({"LUMI_B", "LUMI_A"})));
}

TEST(LumicodeProgram, ChoosesTheBestScoringVariantEarliestOnTies)
{
    ScopedTestDevice device;
    struct Case
    {
        std::initializer_list<const char*> active;
        int expected;
    };
    ProgramHolder program(MakeProgram(1, {{{"LUMI_A"}, "a"}, {{"LUMI_A", "LUMI_B"}, "ab"}, {{"LUMI_A", "LUMI_B", "LUMI_C"}, "abc"}, {{}, "none"}}));
    // For {A} the scores are a = 1, ab = 1 - 16 = -15, abc = 1 - 32 = -31 and none = 0, so index 0
    // wins. With nothing active, the variant without keywords wins at 0 against -16 and lower.
    for (const Case& c : {Case{{"LUMI_A", "LUMI_B"}, 1}, Case{{}, 3}, Case{{"LUMI_A"}, 0}, Case{{"LUMI_C", "LUMI_A", "LUMI_B"}, 2}})
        EXPECT_EQ(Choose(*program.program, Keywords(c.active)), program->GetSubProgramAt(c.expected)) << c.expected;

    ProgramHolder ties(MakeProgram(1, {{{"LUMI_A"}, "a"}, {{"LUMI_B"}, "b"}, {{"LUMI_B"}, "b2"}}));
    // All three miss one keyword and score -16, so the earliest wins although nothing matches. A
    // poor score does not lead to a null answer.
    EXPECT_EQ(Choose(*ties.program, Keywords({})), ties->GetSubProgramAt(0));
    EXPECT_EQ(Choose(*ties.program, Keywords({"LUMI_B"})), ties->GetSubProgramAt(1));
}

TEST(LumicodeProgram, ChoicesAreRememberedAndProgramsMadeOnFirstUse)
{
    ScopedTestDevice device;
    ProgramHolder program(MakeProgram(1, {{{"LUMI_A"}, "a"}, {{}, "none"}}));
    // Adding variants compiles nothing; creation waits for the first choice.
    EXPECT_EQ(device->programsCreated, 0);
    SubProgram* chosen = Choose(*program.program, Keywords({"LUMI_A"}));
    ASSERT_NE(chosen, nullptr);
    EXPECT_NE(chosen->GetGpuProgram(), nullptr);
    // The 3 is the channel value the test device writes to its output when it creates a program.
    EXPECT_EQ(chosen->GetChannels(), 3u);
    // The source code is dropped once the GPU program exists.
    EXPECT_TRUE(chosen->GetCode().empty());
    EXPECT_EQ(Choose(*program.program, Keywords({"LUMI_A"})), chosen);
    EXPECT_EQ(device->programsCreated, 1);
}

TEST(LumicodeProgram, ARejectedVariantIsExcludedAndTheNextBestChosen)
{
    ScopedTestDevice device;
    ProgramHolder program(MakeProgram(1, {{{"LUMI_A"}, "a"}, {{"LUMI_A", "LUMI_B"}, "reject"}}));
    const ShaderKeywordSet active = Keywords({"LUMI_A", "LUMI_B"});
    Program::GetResult result;
    ShaderKeywordSet failed;
    SubProgram* rejected = program->GetSubProgram(active, &failed, result);
    EXPECT_EQ(result, Program::kVariantUnsupported);
    // The first call returns the refused variant itself, flagged unsupported, with its keywords in
    // failed. It does not move on to another candidate within the same call.
    EXPECT_EQ(rejected, program->GetSubProgramAt(1));
    EXPECT_TRUE(failed == Keywords({"LUMI_A", "LUMI_B"}));

    // Asking again skips the refused variant, so {A} with score 1 is taken although {A, B} would
    // score 2. The refused one had already been compiled, hence two creations.
    EXPECT_EQ(Choose(*program.program, active, &result), program->GetSubProgramAt(0));
    EXPECT_EQ(result, Program::kVariantUsable);
    EXPECT_EQ(device->programsCreated, 2);
}

TEST(LumicodeProgram, EmptyProgramsAnswerNullAndTheNullDeviceTakesEveryVariant)
{
    Program::GetResult result;
    {
        ScopedTestDevice device;
        Program* empty = NORVA_NEW(Program, kMemShader)(0, 1);
        EXPECT_EQ(empty->GetSubProgram(Keywords({}), nullptr, result), nullptr);
        EXPECT_FALSE(empty->HasEverHadVariants());
        empty->Release(kMemShader);
    }
    // The first device is gone by now, since both scopes install the main device and share static
    // state. On the null renderer, code that other tests see refused counts as usable.
    ScopedTestDevice nullDevice(kGfxRendererNull);
    ProgramHolder program(MakeProgram(1, {{{}, "reject"}}));
    EXPECT_EQ(Choose(*program.program, Keywords({}), &result), program->GetSubProgramAt(0));
    EXPECT_EQ(result, Program::kVariantUsable);
}

TEST(LumicodeProgram, AVariantRejectedWhenAddedIsDroppedAndExcluded)
{
    ScopedTestDevice device;
    Program* program = NORVA_NEW(Program, kMemShader)(1, 1);
    const std::string code = "reject";
    SubProgram* sub = NORVA_NEW(SubProgram, kMemShader)("Test", 4, reinterpret_cast<const uint8_t*>(code.data()), code.size(), nullptr,
                                                        Keywords({"LUMI_A"}));
    // Compiling before adding means AddSubProgram already sees the refusal. The variant then
    // leaves no entry, only its keywords in the excluded list, while the program still remembers
    // having had variants.
    sub->CreateGpuProgram();
    program->AddSubProgram(sub);
    EXPECT_TRUE(program->HasEverHadVariants());
    EXPECT_EQ(program->GetSubProgramCount(), 0u);
    dynamic_array<ShaderKeywordSet> excluded;
    program->AppendExcludedKeywords(excluded);
    ASSERT_EQ(excluded.size(), 1u);
    EXPECT_TRUE(excluded[0] == Keywords({"LUMI_A"}));
    program->Release(kMemShader);
}

TEST(LumicodeProgram, RemovingVariantsMovesTheLastIntoTheGap)
{
    ScopedTestDevice device;
    ProgramHolder program(MakeProgram(1, {{{"LUMI_A"}, "a"}, {{"LUMI_B"}, "b"}, {{"LUMI_C"}, "c"}, {{"LUMI_B"}, "b2"}}));
    SubProgram* c = program->GetSubProgramAt(2);
    // Fills the remembered choice with a variant that is about to be removed.
    Choose(*program.program, Keywords({"LUMI_B"}));
    dynamic_array<ShaderKeywordSet> sets;
    sets.push_back(Keywords({"LUMI_B"}));
    device->ClearCalls();
    program->RemoveVariants(sets);
    EXPECT_EQ(device->CountCalls("DestroySubProgram"), 2u);
    ASSERT_EQ(program->GetSubProgramCount(), 2u);
    // Both LUMI_B variants, at 1 and 3, go, and c moves from index 2 to 1. Indices held across a
    // removal are therefore not stable.
    EXPECT_EQ(program->GetSubProgramAt(1), c);
    EXPECT_FALSE(program->HasVariantIn(sets));
    // The remembered choice went with the variants.
    EXPECT_EQ(Choose(*program.program, Keywords({"LUMI_B"})), program->GetSubProgramAt(0));
}

TEST(LumicodeProgram, EveryKeywordActiveIsChosenForWithoutTheCache)
{
    ScopedTestDevice device;
    ProgramHolder program(MakeProgram(1, {{{}, "none"}, {{"LUMI_A"}, "a"}}));
    ShaderKeywordSet all;
    for (uint64_t& word : all.bits)
        word = ~uint64_t(0);
    EXPECT_EQ(Choose(*program.program, all), program->GetSubProgramAt(1));
    // Asked twice, to show that a repeated call gives the same answer.
    EXPECT_EQ(Choose(*program.program, all), program->GetSubProgramAt(1));
}

TEST(LumicodeProgram, CountsFromStoredDataReserveABoundedAmount)
{
    // A damaged count must not size an allocation: these would ask for
    // exabytes if taken as they are.
    Program* program = NORVA_NEW(Program, kMemShader)(SIZE_MAX / 2, 1);
    // The count passed to the constructor is a hint for reserving, not a size, so the program
    // starts empty.
    EXPECT_EQ(program->GetSubProgramCount(), 0u);
    program->Release(kMemShader);
    SubShader* subShader = NORVA_NEW(SubShader, kMemShader)();
    subShader->ReservePasses(SIZE_MAX / 2);
    subShader->AddPass(NewPass());
    EXPECT_EQ(subShader->GetPassCount(), 1);
    NORVA_DELETE(subShader, kMemShader);
    Shader* shader = NORVA_NEW(Shader, kMemShader)();
    shader->ReserveSubShaders(SIZE_MAX / 2);
    DeleteShader(shader);
}
