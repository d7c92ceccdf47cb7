# kavro_contract_catalogues(<target> PREFIX <include prefix> LIST_NAMESPACE <C++ namespace>
#                           UNITS <units file> CATALOGUES <files...> [CPP_ROOT <C++ namespace>])
#   Generates the contract code of the catalogues into the build tree (never the sources) and
#   builds it as one static library; <target>_XSD_DIR names the folder of the generated schemas.
#   A bad catalogue line stops the configuration (and the build) with its file:line.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(kavro_contract_catalogues target)
  cmake_parse_arguments(ARG "" "PREFIX;LIST_NAMESPACE;UNITS;CPP_ROOT" "CATALOGUES" ${ARGN})
  set(generator "${CMAKE_SOURCE_DIR}/contracts/generator/gen_contracts.py")
  set(settings "${CMAKE_SOURCE_DIR}/contracts/model/namespaces.def")
  set(out "${CMAKE_BINARY_DIR}/generated/${ARG_PREFIX}")
  set(args --units "${ARG_UNITS}" --settings "${settings}" --out "${out}" --prefix "${ARG_PREFIX}"
           --list-namespace "${ARG_LIST_NAMESPACE}")
  if(ARG_CPP_ROOT)
    list(APPEND args --cpp-root "${ARG_CPP_ROOT}")
  endif()
  list(APPEND args ${ARG_CATALOGUES})
  execute_process(COMMAND "${Python3_EXECUTABLE}" "${generator}" ${args} --list-outputs
                  OUTPUT_VARIABLE files ERROR_VARIABLE failure RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Contract catalogues of ${target}: ${failure}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_CATALOGUES} "${ARG_UNITS}" "${generator}")
  list(TRANSFORM files PREPEND "${out}/")
  add_custom_command(OUTPUT ${files}
    COMMAND "${Python3_EXECUTABLE}" "${generator}" ${args}
    DEPENDS "${generator}" "${settings}" "${ARG_UNITS}" ${ARG_CATALOGUES}
    COMMENT "Generating ${ARG_PREFIX} from the contract catalogues"
    VERBATIM)
  set(sources ${files})
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${CMAKE_BINARY_DIR}/generated" "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC contracts_model platform_soap)
  target_compile_options(${target} PRIVATE ${KAVRO_WARNINGS})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set(${target}_XSD_DIR "${out}/xsd" PARENT_SCOPE)
endfunction()
