# Barcode, typeable line and our-number digit of bank-341 slips through the dispatch.
target_link_libraries(bench_slips PRIVATE bankslips_core)
# The bench rule class is compiled as the bank rules are.
target_compile_definitions(bench_slips PRIVATE QT_USE_QSTRINGBUILDER)
