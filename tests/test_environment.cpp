// Linked into every test program: before any test runs, widgets draw
// offscreen and the audit log goes to a folder of the build, never into the
// user's documents.
#include <cstdlib>

namespace {

struct TestEnvironment
{
    TestEnvironment()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("ORVELA_DOCUMENTS", ORVELA_TEST_DOCUMENTS, 0);
    }
};

const TestEnvironment environment;

} // namespace
