/*
 * Runs the built pennant-json program, named by PENNANT_JSON, on input written to a temporary
 * file. It compares the program's standard output exactly, and its exit status. Standard error is
 * discarded, so an expected error text is what the tool prints on standard output.
 */
#include "tests/tools/RunCommand.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Outcome = tool_test::CommandOutcome;

// Runs the tool with `arguments` on `input` given as a file (or "-" on standard input).
Outcome run(const std::string& arguments, const std::string& input, bool viaStdin = false) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("pennant-json-test-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path, std::ios::binary) << input;
    // With viaStdin the argument is "-" and the file is redirected into the program, so the same
    // input arrives through standard input.
    const std::string command = std::string(PENNANT_JSON) + " " + arguments + " " +
                                (viaStdin ? "- < " + path.string() : path.string()) + " 2>/dev/null";
    Outcome outcome = tool_test::runCommand(command);
    std::filesystem::remove(path);
    return outcome;
}

TEST(PennantJson, ParseAndSerialize) {
    const struct {
        std::string arguments;
        std::string input;
        std::string out;
        int status;
    } cases[] = {
        {"parse", "{\"b\":[1,2.5,3.0,1e5,0.1,1e300,-0],\"a\":\"\\u00e9\\ud800/\\n\"}",
         "{\"a\":\"\\u00e9\\ud800/\\n\",\"b\":[1,2.5,3,100000,0.1,1e+300,-0]}\n", 0},
        {"parse", "[1e999,-1e999,true,false,null]", "[inf,-inf,true,false,null]\n", 0},
        {"parse", "[1,", "error CJSONScannerErrorDomain -8\n", 1},
        {"parse", "", "error CJSONDeserializerErrorDomain -1\n", 1},
        {"parse --dictionary", " {}", "error CJSONScannerErrorDomain -1\n", 1},
        {"parse --dictionary", "{\"k\":[]}", "{\"k\":[]}\n", 0},
        {"parse --dictionary", "[]", "error CJSONScannerErrorDomain -1\n", 1},
        {"serialize", "{\"b\":\"a/b\",\"a\":[1.5,true]}", "{\"a\":[1.5,true],\"b\":\"a\\/b\"}\n", 0},
        {"serialize", "\"x", "error CJSONScannerErrorDomain -16\n", 1},
        {"serialize", "[1e999]", "", 1}, // an infinity has no JSON form
    };
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments, c.input);
        EXPECT_EQ(outcome.out, c.out) << c.arguments << " " << c.input;
        EXPECT_EQ(outcome.status, c.status) << c.arguments << " " << c.input;
    }
}

// An unknown command, or an option the command does not take, exits 2.
TEST(PennantJson, ReadsStandardInputAndRejectsBadUsage) {
    EXPECT_EQ(run("parse", "[true]", true).out, "[true]\n");
    EXPECT_EQ(run("frobnicate", "[]").status, 2);
    EXPECT_EQ(run("serialize --dictionary", "{}").status, 2);
}

} // namespace
