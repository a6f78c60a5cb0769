#pragma once

class PennantEnvironment;

// The rendering module's part of an environment: the single-ad views for each kind of ad and the
// markup decoder.
class PennantRenderers {
public:
    static void install(PennantEnvironment& environment);
};
