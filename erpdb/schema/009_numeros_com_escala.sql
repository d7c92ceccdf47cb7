-- Columns declared NUMBER(p,s) keep their values rounded to s decimals, as Oracle keeps them;
-- the connection's triggers round every write from now on (erpdb/NumberColumns.cpp). This step
-- rounds what a database already holds from before, by the very rule of the writes. A value too
-- large for its column cannot be rounded: it stays as it is, and the upgrade names it.
SELECT NUMBER_COLUMNS_ROUND_STORED();
