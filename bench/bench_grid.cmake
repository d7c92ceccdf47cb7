# The grid layer over a 50,000-row in-memory dataset, painted offscreen.
target_link_libraries(bench_grid PRIVATE platform_ui platform_db Qt6::Widgets)
