/*
 * Registers one factory per class name that interface files use. Each factory makes a fresh shared
 * instance, because these classes call shared_from_this or weak_from_this.
 */
#include "Classes/ClassRegistry.h"

#include "Classes/AdViewController.h"
#include "Classes/PelmoAppDelegate.h"
#include "Classes/PelmoViewController.h"
#include "platform/interface/InterfaceLoader.h"

void registerPelmoClasses() {
    ui::InterfaceLoader::registerObjectClass("PelmoAppDelegate", [] { return std::make_shared<PelmoAppDelegate>(); });
    ui::InterfaceLoader::registerObjectClass("PelmoViewController",
                                             [] { return std::make_shared<PelmoViewController>(); });
    ui::InterfaceLoader::registerObjectClass("AdViewController", [] { return std::make_shared<AdViewController>(); });
}
