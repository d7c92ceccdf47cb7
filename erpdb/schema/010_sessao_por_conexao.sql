-- The session table's rows belong to the connection that wrote them, as in the ERP's Oracle
-- database (a global temporary table): concurrent sessions never see each other's parameters.
-- Its rows live in the connection's memory and go when it closes; rows an earlier table held
-- belonged to runs long ended.
DROP TABLE KAVRO.KAVRO_SESSION;
CREATE VIRTUAL TABLE KAVRO.KAVRO_SESSION USING SESSION_ROWS(
    NAME VARCHAR2(200) NOT NULL,
    C_VALUE VARCHAR2(4000),
    N_VALUE NUMBER
);
