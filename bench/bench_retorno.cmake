# The R-2010 return messages grouped by invoice (widget-free part of the apportionment engine).
target_link_libraries(bench_retorno PRIVATE reinf_apportionment)
