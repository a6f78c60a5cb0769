#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The command line of pennant-flex:
//   pennant-flex render AD.json --at 0,0.25,0.5,1 --out DIR [--size 320x48] [--page N] [--assets DIR]
//   pennant-flex lint AD.json [--size 320x48] [--assets DIR]
struct FlexToolOptions {
    enum class Command { Help, Render, Lint };

    Command command = Command::Help;
    std::string adFile;
    std::vector<double> times; // seconds after the first appearance, in the order given
    std::string outDir;
    int width = 320;
    int height = 48;
    std::optional<int> page;
    std::string assetsDir; // empty: the catalog's pictures or the URLs themselves

    // Throws std::invalid_argument with a sentence naming the fault.
    static FlexToolOptions parse(const std::vector<std::string>& arguments);
    static std::string usage();
};
