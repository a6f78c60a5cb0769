#include "Classes/ClassRegistry.h"
#include "platform/host/ApplicationMain.h"

int main(int argc, char** argv) {
    registerPelmoClasses();
    return host::ApplicationMain(argc, argv);
}
