# A session's reads of a data folder beside another process (this program) committing on it.
target_link_libraries(bench_leituras PRIVATE erpdb platform_db)
