# The apportionment engine with the library context, against the fake authority with the test PKI.
target_link_libraries(bench_transmissao PRIVATE reinf_apportionment shell erpdb test_support_dialogs test_support_pki
                                                test_support_fake Qt6::Widgets)
target_compile_definitions(bench_transmissao PRIVATE KAVRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
