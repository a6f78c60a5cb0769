#pragma once

#include <string>
#include <utility>
#include <vector>

// What a markup decoder passed over, fell back on or refused, collected for creative authors'
// tools (the lint) and for the log. The decoder works the same with or without one.
struct PennantFlexFinding {
    enum class Kind {
        Skipped,   // an element or animation entry left out
        Defaulted, // a value present but unreadable, replaced by its default
        Cap,       // a limit on what a markup may ask for was reached
        Failure,   // the ad fails to load
    };
    Kind kind;
    std::string path;    // where in the markup, as in "v[2].a[0].kt"
    std::string message; // why, in a few words
};

class PennantFlexDiagnostics {
public:
    void add(PennantFlexFinding::Kind kind, std::string path, std::string message) {
        m_findings.push_back({kind, std::move(path), std::move(message)});
    }
    const std::vector<PennantFlexFinding>& findings() const { return m_findings; }

private:
    std::vector<PennantFlexFinding> m_findings;
};
