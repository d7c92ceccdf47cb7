-- The claim of an apportionment names a machine by more than its host name (cloned images and
-- containers share one): the machine's own identity (its machine id, or its boot id where it has
-- none) and the process namespace its process number belongs to. A holder's process is judged gone
-- only where all of them match. RENOVACOES counts the holder's renewals: a taker judges a claim
-- abandoned by a count that stayed the same for a whole lease on its own clock, never by comparing
-- the renewal's date with its own. Claims written before these columns read as unknown machines.
ALTER TABLE KAVRO_FIS.REINF_APURACAO_RESERVA ADD COLUMN ID_MAQUINA VARCHAR2(80);
ALTER TABLE KAVRO_FIS.REINF_APURACAO_RESERVA ADD COLUMN NAMESPACE_PROCESSO VARCHAR2(40);
ALTER TABLE KAVRO_FIS.REINF_APURACAO_RESERVA ADD COLUMN RENOVACOES NUMBER(18) DEFAULT 0 NOT NULL;
