# The grid listing of 10,000 rows written to PDF, beside QPdfWriter drawing the same texts.
target_link_libraries(bench_report PRIVATE forms platform_report platform_ui Qt6::Widgets Qt6::PrintSupport)
