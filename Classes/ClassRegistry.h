#pragma once

// Makes the application's classes known to the interface loader, so interface files can name
// them. Called once before the main interface file is loaded.
void registerPelmoClasses();
