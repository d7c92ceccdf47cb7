# The SOAP writer and reader on the cargo integration record, beside libxml2 building and
# parsing the same document.
target_link_libraries(bench_soap PRIVATE contracts PkgConfig::LIBXML2)
