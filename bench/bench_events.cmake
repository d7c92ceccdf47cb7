# The event set with the Reinf component; the test PKI makes its certificate.
target_link_libraries(bench_events PRIVATE reinf_service test_support_pki OpenSSL::Crypto)
target_compile_definitions(bench_events PRIVATE KAVRO_BINARY_DIR="${CMAKE_BINARY_DIR}")
