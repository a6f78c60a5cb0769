#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tool_test {

struct CommandOutcome {
    std::string out;
    int status = -1; // the exit status, or -1 when the command did not exit normally
};

// Runs a shell command line and collects what it writes to its standard output.
inline CommandOutcome runCommand(const std::string& command) {
    CommandOutcome outcome;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            outcome.out.append(buffer, n);
        const int status = ::pclose(pipe);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return outcome;
}

} // namespace tool_test
