// The pennant-adserver program as scripts/run uses it.
#include "HttpClient.h"
#include "TestServer.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kProgram = std::string(PELMO_BINARY_DIR) + "/server/pennant-adserver";

struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Runs the program with its standard output on a pipe and standard error discarded, returning a
// FILE that reads what it prints; a failed pipe gives pid -1, and a failed execv ends the child
// with 127.
Child launch(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        close(pipeFds[0]);
        std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(kProgram.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes its write end so that reading hits end of file once the child exits;
    // otherwise fgets would block forever.
    close(pipeFds[1]);
    return {pid, fdopen(pipeFds[0], "r")};
}

int waitFor(Child& child) {
    int status = 0;
    waitpid(child.pid, &status, 0);
    if (child.out)
        fclose(child.out);
    // A normal exit gives its code and a death by signal gives the negated signal number, so
    // SIGTERM would give -15.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

} // namespace

TEST(ExecutableTest, PrintsWhereItListensServesAndStopsOnTerm) {
    auto log = std::filesystem::temp_directory_path() / ("exe-events-" + std::to_string(getpid()) + ".jsonl");
    std::filesystem::remove(log);
    // Port 0 makes the program pick a free port, which is read back from the first line it prints.
    Child child = launch({"--port", "0", "--catalog", TestServer::demoCatalog().string(), "--event-log",
                          log.string(), "--fault", "/acquisition/*:status=502"});
    ASSERT_GT(child.pid, 0);
    char line[256] = {};
    ASSERT_TRUE(fgets(line, sizeof line, child.out));
    std::cmatch match;
    ASSERT_TRUE(std::regex_match(line, match, std::regex("listening on http://127\\.0\\.0\\.1:(\\d+)\n")))
        << line;
    int port = std::stoi(match[1]);
    EXPECT_GT(port, 0);

    EXPECT_EQ(httpGet(port, "/ad_source.php?s=pub").status, 200);
    // The fault rule answers any path under /acquisition/ with 502.
    EXPECT_EQ(httpGet(port, "/acquisition/text-call").status, 502);
    kill(child.pid, SIGTERM);
    EXPECT_EQ(waitFor(child), 0);

    std::ifstream in(log);
    int lines = 0;
    for (std::string text; std::getline(in, text);)
        ++lines;
    // One event line for each of the two requests made above.
    EXPECT_EQ(lines, 2);
    std::filesystem::remove(log);
}

TEST(ExecutableTest, RefusesBadStartWithAReason) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {{"--port", "nope"}, 2},
        {{"--fault", "/x:explode"}, 2},
        {{"--port", "0", "--catalog", "/nonexistent/catalog"}, 1},
        {{"--port", "0", "--bind", "localhost"}, 1},
        {{"--port", "0", "--event-log", "/nonexistent/dir/events.jsonl"}, 1},
    };
    // The cases expect 2 for arguments that do not parse and 1 for a start that fails later;
    // either way nothing may reach standard output.
    for (auto& c : cases) {
        Child child = launch(c.arguments);
        char line[256] = {};
        EXPECT_EQ(fgets(line, sizeof line, child.out), nullptr) << "nothing on standard output: " << line;
        EXPECT_EQ(waitFor(child), c.exitCode) << c.arguments[1];
    }
}
