# The SOAP writer and reader on a record of the cargo integration record's shape, beside
# libxml2 building and parsing the same document.
include(KavroContracts)
kavro_contract_catalogues(bench_contract_catalogue
  PREFIX benchcontracts
  LIST_NAMESPACE benchcontracts
  CPP_ROOT benchcontracts
  UNITS "${CMAKE_CURRENT_SOURCE_DIR}/soap/units.txt"
  CATALOGUES "${CMAKE_CURRENT_SOURCE_DIR}/soap/record.cat")
target_link_libraries(bench_soap PRIVATE bench_contract_catalogue PkgConfig::LIBXML2)
