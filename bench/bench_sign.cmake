# Certificate layer against direct xmlsec1/libxml2 calls; the test PKI makes its certificate.
target_link_libraries(bench_sign PRIVATE platform_dfe test_support_pki)
target_compile_definitions(bench_sign PRIVATE KAVRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
