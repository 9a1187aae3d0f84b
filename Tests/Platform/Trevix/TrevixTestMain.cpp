// Test entry for the managed runtime: the collector must start on the main
// thread before any other thread exists, so the runtime comes up first. The
// runtime links nothing of the engine, and neither do its tests.
#include <gtest/gtest.h>

#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/Runtime.h"
#include "Tests/Platform/Trevix/StaticImage/StaticImage.h"
#include "Tests/Platform/Trevix/TestState.h"
#include "Tests/Platform/Trevix/TrxLogCapture.h"

int main(int argc, char** argv)
{
    trx::AddImageRegistration(&trxtest::RegisterStaticImage);
    {
        // The seal refuses the test image's ill-registered classes; the
        // registration tests read what it said.
        LogCapture startup;
        trx::Initialize("Trevix Test Domain");
        for (const CapturedLog& entry : startup.Messages())
            trxtest::StartupMessages().push_back(entry.message);
    }
    testing::InitGoogleTest(&argc, argv);
    trxtest::RegisterFieldOrderTests();
    int result = RUN_ALL_TESTS();
    trx::Shutdown();
    return result;
}
