// The generator refuses a bad catalogue line with its file and line, before any code is written.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ContractFixture.h"

namespace {

using namespace contractstest;

// Runs the real generator script on one catalogue text and returns what run gives back, leaving
// the exit code in *status. The output folder is removed whatever the outcome, so no call sees
// files left by an earlier one.
std::string generate(const std::string& catalogue, int* status)
{
    // The only unit on offer is U, which is why "units U" in the shared head passes and "units V"
    // is refused.
    const ScopedTempFile units("gen-units.txt", "unit U\n");
    const ScopedTempFile file("gen-bad.cat", catalogue);
    const std::string out = processTempPath("gen-out");
    std::string report = run("python3 '" KAVRO_SOURCE_DIR "/contracts/generator/gen_contracts.py' --units '" + units.path
                                 + "' --settings '" KAVRO_SOURCE_DIR "/contracts/model/namespaces.def' --out '" + out
                                 + "' --prefix p --list-namespace n '" + file.path + "'",
                             status);
    // The overload taking an error code does not throw on a filesystem error, so a failed cleanup
    // cannot hide the report.
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
    return report;
}

TEST(Generator, RefusesABadLineWithItsFileAndLine)
{
    const std::string head = "namespace A = {base}A\nunits U\n";
    const struct {
        const char* name;
        std::string body;
        // Counted from 1 over head and body together. In the last case 7 is the second "op O", not
        // the parameter below it.
        int line;
        const char* message;
    } cases[] = {
        {"unknown declaration", "typo X\n", 3, "unknown declaration"},
        {"unknown type", "type T\n    a Nada\n", 4, "unknown type Nada"},
        {"unknown mark", "type T\n    a string requried\n", 4, "requried"},
        {"mark the run time does not honour", "type T\n    a string attribute\n", 4, "not supported"},
        {"element twice", "type T\n    a string\n    a int\n", 5, "given twice"},
        {"element named like its type", "type T\n    T string\n", 4, "named like its type"},
        {"unknown unit", "type T units V\n    a string\n", 3, "unknown unit V"},
        {"unknown setting", "namespace B = {nada}B\n", 3, "unknown namespace setting"},
        {"unknown bracket", "type T\n    a X [Nada]\n", 4, "unknown namespace"},
        {"unbounded non-list", "type T\n    a string unbounded\n", 4, "only a list"},
        {"list without a list type", "type T\n    a list of int item int\n", 4, "no list type"},
        {"indented line outside", "    a string\n", 3, "outside a declaration"},
        {"empty enumeration", "enum E\n", 3, "without values"},
        {"nullable text parameter",
         "interface I unit U ns {service} action \"\" document\n    op O\n        p string nullable\n", 5, "nullable"},
        {"one operation element with two contents",
         "interface I unit U ns {service} action \"\" document\n    op O\n        p int\n"
         "interface J unit U ns {service} action \"\" document\n    op O\n        p string\n",
         7, "takes other parts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        const std::string out = generate(head + c.body, &status);
        // Python also exits with 1 on an uncaught exception, so the position and message checks
        // below are needed to tell a refusal from a crash.
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find("gen-bad.cat:" + std::to_string(c.line) + ":"), std::string::npos) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // Starts at 1 so that only a reported success passes. This valid catalogue uses the same head,
    // showing that the refusals above come from the bodies.
    int status = 1;
    generate(head + "type T\n    a string\n", &status);
    EXPECT_EQ(status, 0);
}

} // namespace
