# declfit_field_program(NAME LIBRARY SOURCES... [LINK libraries...]): a field
# program's library (its options and run, which the tests link) and the
# program itself, NAME, a thin main. The programs are built side by side at
# the top of the build tree (build/release/declfit-batch), where the README
# and the manual pages run them and where declfit-plot and the examples look
# for them.
function(declfit_field_program name library)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;LINK")
  add_library(${library} STATIC ${arg_SOURCES})
  target_link_libraries(${library} PUBLIC declfit_report)
  declfit_library(${library})
  declfit_target_options(${library})

  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${library} ${arg_LINK})
  target_compile_definitions(${name} PRIVATE DECLFIT_VERSION="${PROJECT_VERSION}")
  declfit_target_options(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
