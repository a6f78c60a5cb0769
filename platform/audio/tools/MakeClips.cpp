// Writes the soundboard's sixteen clips as <Name>.wav into the folder given (default: the
// current folder). The build runs it to put the clips into the application bundle.
#include "platform/audio/SoundboardClips.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
        std::fprintf(stderr, "usage: %s [OUTPUT-FOLDER]\n", argv[0]);
        return 2;
    }
    std::string folder = argc == 2 ? argv[1] : ".";
    for (std::size_t i = 0; i < audio::SoundboardClips::kCount; ++i) {
        std::string path = folder + "/" + audio::SoundboardClips::fileName(i);
        std::string error;
        if (!audio::SoundboardClips::synthesize(i).write(path, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
