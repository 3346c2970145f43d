# The sanitizer build (VELDORIN_SANITIZE) and the fuzz build (VELDORIN_FUZZ): every object is
# instrumented, the show's libraries included, so that a fault is caught where it happens, and any
# report ends the process with a failure.

if(VELDORIN_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang and its libFuzzer: configure with CXX=clang++")
endif()

if(VELDORIN_SANITIZE OR VELDORIN_FUZZ)
  add_compile_options(-fsanitize=address,undefined,float-divide-by-zero -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-divide-by-zero)
endif()
if(VELDORIN_FUZZ)
  # Coverage for the fuzzer's guidance in all the C++, where the input goes; only the fuzz targets
  # link its main. The Wayland protocols' tables, in C, may come from a C compiler without it.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsanitize=fuzzer-no-link>)
endif()

# Every program of the build gets the sanitizers' default options and suppressions compiled in, so
# that it behaves the same whether ctest, a script or a person starts it.
function(veldorin_add_sanitizer_defaults)
  if(NOT (VELDORIN_SANITIZE OR VELDORIN_FUZZ))
    return()
  endif()
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
      endif()
    endforeach()
  endwhile()
endfunction()
