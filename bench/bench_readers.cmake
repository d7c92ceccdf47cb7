# Answer readers against libxml2's DOM parse of the same bytes.
target_link_libraries(bench_readers PRIVATE reinf_model PkgConfig::LIBXML2)
