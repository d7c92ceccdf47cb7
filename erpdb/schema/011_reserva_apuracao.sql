-- Who is exchanging an apportionment with the authority right now: one row while a send, reopening,
-- exclusion or consultation of it runs, so that a second session on the same month is refused
-- instead of posting the same declarations again. A row names its holder (database user, machine,
-- process and the process's start, which tells a live holder from a reused process number) and is
-- renewed during the action; one whose process is gone, or that was not renewed for longer than
-- the lease, may be taken over. No sequence: the apportionment is the key.
CREATE TABLE KAVRO_FIS.REINF_APURACAO_RESERVA (
    ID_REINF_APURACAO NUMBER(18) PRIMARY KEY REFERENCES REINF_APURACAO (ID_REINF_APURACAO) ON DELETE CASCADE,
    USUARIO VARCHAR2(30) NOT NULL,
    MAQUINA VARCHAR2(255) NOT NULL,
    PROCESSO NUMBER(10) NOT NULL,
    INICIO_PROCESSO VARCHAR2(80),
    INICIO DATE NOT NULL,
    RENOVACAO DATE NOT NULL,
    ACAO VARCHAR2(60) NOT NULL
);
