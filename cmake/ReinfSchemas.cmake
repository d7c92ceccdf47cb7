# Puts the authority's EFD-Reinf schemas where the product looks for them: Lib/Schemas/Reinf
# under the host executable's folder (build/host/), under the names the code builds. The files
# come from ${KAVRO_SHARED_DIR}/reference/reinf-xsd through the one map reinf/model/schemas.map;
# they are copied unchanged (never edited, never kept in the repository).

set(KAVRO_REINF_SCHEMA_DIR "${CMAKE_BINARY_DIR}/host/Lib/Schemas/Reinf"
    CACHE INTERNAL "Folder of the Reinf schemas beside the host executable")

function(kavro_copy_reinf_schemas)
  set(map "${CMAKE_SOURCE_DIR}/reinf/model/schemas.map")
  set(source_dir "${KAVRO_SHARED_DIR}/reference/reinf-xsd")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${map}")
  if(NOT EXISTS "${source_dir}")
    message(WARNING "Reinf schemas not found in ${source_dir}: validation will report missing files")
    return()
  endif()
  file(MAKE_DIRECTORY "${KAVRO_REINF_SCHEMA_DIR}")
  file(STRINGS "${map}" lines)
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*([^ \t=]+)[ \t]*=[ \t]*([^ \t]+)[ \t]*$")
      message(FATAL_ERROR "schemas.map: cannot read the line '${line}'")
    endif()
    set(target "${CMAKE_MATCH_1}")
    set(source "${source_dir}/${CMAKE_MATCH_2}")
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "schemas.map: ${CMAKE_MATCH_2} is not in ${source_dir}")
    endif()
    # COPYONLY: byte for byte; the copy is redone whenever the source changes.
    configure_file("${source}" "${KAVRO_REINF_SCHEMA_DIR}/${target}" COPYONLY)
    math(EXPR count "${count} + 1")
  endforeach()
  message(STATUS "Reinf schemas: ${count} files in ${KAVRO_REINF_SCHEMA_DIR}")
endfunction()

kavro_copy_reinf_schemas()
