-- The payment rows of one event and one beneficiary, which the R-4010 and R-4020 loaders read per
-- send: with the event and the supplier in one index the planner no longer walks the month's
-- rows through the apportionment index for every event.
CREATE INDEX KAVRO_FIS.REINF_4010_EVENTO_FORNECEDOR ON REINF_4010 (ID_REINF_EVENTO, CODIGO_FORNECEDOR);
CREATE INDEX KAVRO_FIS.REINF_4020_EVENTO_FORNECEDOR ON REINF_4020 (ID_REINF_EVENTO, CODIGO_FORNECEDOR);
