# Compiler warnings and the sanitizer builds.
#   PELMO_WERROR    every warning in our own code fails the build (third-party headers come in as
#                   system headers, so their warnings stay silent)
#   PELMO_SANITIZE  AddressSanitizer + UndefinedBehaviorSanitizer, for the whole tree
#   PELMO_TSAN      ThreadSanitizer; scripts/test builds only the test binaries labelled "threads"
option(PELMO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PELMO_TSAN "Build with ThreadSanitizer" OFF)
option(PELMO_WERROR "Treat compiler warnings as errors" OFF)

if(PELMO_SANITIZE AND PELMO_TSAN)
  message(FATAL_ERROR "PELMO_SANITIZE and PELMO_TSAN cannot be combined; use separate build folders")
endif()

add_compile_options(-Wall -Wextra -Wpedantic)
if(PELMO_WERROR)
  add_compile_options(-Werror)
endif()

if(PELMO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(PELMO_TSAN)
  # -O1 keeps the instrumented tests quick enough without losing useful stacks.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=thread)
endif()
