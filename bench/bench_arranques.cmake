# The apportionment engine with the library context on a data folder, against the fake authority,
# beside storms of host processes.
target_link_libraries(bench_arranques PRIVATE reinf_apportionment shell erpdb test_support_dialogs test_support_pki
                                              test_support_fake Qt6::Widgets)
target_compile_definitions(bench_arranques PRIVATE KAVRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
