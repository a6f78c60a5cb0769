// pennant-json: reads JSON the way the ad client does and shows what came out.
//
//   pennant-json parse [--dictionary] [FILE|-]   the value in canonical form, on one line
//   pennant-json serialize [FILE|-]              the value as the JSON writer writes it
//
// A file that does not read prints "error DOMAIN CODE" (the description goes to standard
// error) and exits with 1; usage errors exit with 2.

#include "json/CJSONDeserializer.h"
#include "json/CJSONSerializer.h"
#include "json/CanonicalForm.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

int usage() {
    std::cerr << "usage: pennant-json parse [--dictionary] [FILE|-]\n"
                 "       pennant-json serialize [FILE|-]\n";
    return 2;
}

std::optional<std::string> readInput(const std::string& path) {
    std::ostringstream buffer;
    if (path == "-") {
        buffer << std::cin.rdbuf();
        return buffer.str();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    buffer << file.rdbuf();
    return buffer.str();
}

int reportError(const core::Error& error) {
    std::cout << "error " << error.domain << ' ' << error.code << '\n';
    if (error.description)
        std::cerr << *error.description << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();
    const std::string command = args.front();
    args.erase(args.begin());
    bool asDictionary = false;
    if (command == "parse" && !args.empty() && args.front() == "--dictionary") {
        asDictionary = true;
        args.erase(args.begin());
    }
    if ((command != "parse" && command != "serialize") || args.size() > 1)
        return usage();
    const std::string path = args.empty() ? "-" : args.front();
    auto input = readInput(path);
    if (!input) {
        std::cerr << "pennant-json: cannot read " << path << ": " << std::strerror(errno) << '\n';
        return 2;
    }

    const core::Data data = core::Data::fromString(*input);
    CJSONDeserializer deserializer;
    core::Error error;
    std::optional<core::Value> value;
    if (asDictionary) {
        if (auto dictionary = deserializer.deserializeAsDictionary(data, &error))
            value = core::Value(std::move(*dictionary));
    } else {
        value = deserializer.deserialize(data, &error);
    }
    if (!value)
        return reportError(error);

    if (command == "parse") {
        std::cout << json::canonicalForm(*value) << '\n';
        return 0;
    }
    try {
        std::cout << CJSONSerializer().serializeObjectAsUtf8(*value) << '\n';
    } catch (const CJSONSerializerException& e) {
        std::cerr << "pennant-json: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
