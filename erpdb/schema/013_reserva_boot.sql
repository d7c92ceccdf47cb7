-- A cloned machine shares its host name, its machine id and the inode of its first process
-- namespace with the original: what tells them apart is the boot id, which every kernel draws anew
-- at start. A holder's process is judged gone only where host name, machine id, boot id and process
-- namespace are all the taker's own. Claims written before this column read as an unknown boot.
ALTER TABLE KAVRO_FIS.REINF_APURACAO_RESERVA ADD COLUMN ID_BOOT VARCHAR2(40);
-- When a session of one machine and boot first saw a claim as it stands (RESERVA: the claim's
-- values, its count of renewals included), on that boot's own clock (DESDE: milliseconds since the
-- boot, in the time namespace NAMESPACE_TEMPO): the watch of a claim that stopped moving survives a
-- restart of the program. Only rows of the reader's own machine, boot and time namespace are ever
-- read, so no two machines' clocks are compared. A claim taken or written anew makes the rows of its
-- apportionment stale; the next claim removes them.
CREATE TABLE KAVRO_FIS.REINF_APURACAO_RESERVA_VISTA (
    ID_REINF_APURACAO NUMBER(18) NOT NULL REFERENCES REINF_APURACAO (ID_REINF_APURACAO) ON DELETE CASCADE,
    ID_MAQUINA VARCHAR2(80) NOT NULL,
    ID_BOOT VARCHAR2(40) NOT NULL,
    NAMESPACE_TEMPO VARCHAR2(40) NOT NULL,
    RESERVA VARCHAR2(4000) NOT NULL,
    DESDE NUMBER(18) NOT NULL,
    PRIMARY KEY (ID_REINF_APURACAO, ID_MAQUINA, ID_BOOT, NAMESPACE_TEMPO)
);
