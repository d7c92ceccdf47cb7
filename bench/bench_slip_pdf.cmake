# 1,000 slips of bank 341 filled, laid out and written into one PDF, beside QPdfWriter drawing the
# same pages directly.
target_link_libraries(bench_slip_pdf PRIVATE bankslips_forms bankslips_banks Qt6::Gui)
