// The ERP's services on one connection: company, permissions, messages, inconsistencies, role,
// the registry's atomic procedures and the apportionment package's frame.
#include <gtest/gtest.h>

#include "ErpFixture.h"
#include "erpdb/Routines.h"
#include "erpdb/Session.h"
#include "platform/db/OracleDialect.h"

namespace {

using namespace erpdb::testing;

// The two users are chosen because their default companies differ, 1 and 2: with equal defaults, a
// company shared between the sessions would go unnoticed.
TEST(ErpServices, CurrentCompanyIsTheSessionsOwn)
{
    Handle a = demoHandle("FISCAL");
    Handle b = demoHandle("CONSULTA");
    // Before SET_EMPRESA each session works on its user's default company.
    EXPECT_EQ(scalar(a.get(), "SELECT \"KAVRO.PKG_KAVRO.GET_EMPRESA\"()"), "1");
    EXPECT_EQ(scalar(b.get(), "SELECT \"KAVRO.PKG_KAVRO.GET_EMPRESA\"()"), "2");
    // scalar serves here just to run the routine and its result is dropped. An SqlError would
    // still leave the helper and fail the test, so a refused company cannot pass silently.
    scalar(a.get(), "SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"(3)");
    EXPECT_EQ(scalar(a.get(), "SELECT \"KAVRO.PKG_KAVRO.GET_EMPRESA\"()"), "3");
    // The change to 3 was made on the first handle, so the second must still answer with its own
    // default.
    EXPECT_EQ(scalar(b.get(), "SELECT \"KAVRO.PKG_KAVRO.GET_EMPRESA\"()"), "2");
    EXPECT_EQ(errorOf(a.get(), "SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"(99)"), "ORA-20001: Empresa 99 não cadastrada.");
    // A refused SET_EMPRESA must leave the choice as it was: after the error for 99 the session
    // stays on 3, and falls back neither to 99 nor to the default 1.
    EXPECT_EQ(scalar(a.get(), "SELECT \"KAVRO.PKG_KAVRO.GET_EMPRESA\"()"), "3");
}

TEST(ErpServices, PermissionFlagsComeFromTheUsersRow)
{
    struct Row {
        const char* user;
        const char* flags;
    };
    // The flags stand in the order insert, update, delete, so "0/0/1" means that GET_NO_DELETE
    // alone gives 1. In SQL, || with a NULL operand gives NULL, so "<NULL>" tells that at least
    // one of the three flags is NULL, not which.
    constexpr Row rows[] = {{"KAVRO", "0/0/0"},
                            {"FISCAL", "0/0/1"},
                            {"CONSULTA", "1/1/1"},
                            {"AUDITOR", "<NULL>"},
                            {"NINGUEM", "<NULL>"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.user);
        // The user is fixed in the options when the database is opened, so every row needs a
        // handle of its own.
        Handle h = demoHandle(r.user);
        EXPECT_EQ(
            scalar(h.get(),
                   "SELECT \"KAVRO.PKG_KAVRO.GET_NO_INSERT\"() || '/' || \"KAVRO.PKG_KAVRO.GET_NO_UPDATE\"() || '/' || "
                   "\"KAVRO.PKG_KAVRO.GET_NO_DELETE\"()"),
            r.flags);
    }
}

// The raw message a real failure of the database gives.
std::string rawFailure(sqlite3* h, const char* sql) { return errorOf(h, sql); }

TEST(ErpServices, MensagemErroTurnsDatabaseMessagesIntoUserMessages)
{
    Handle h = demoHandle();
    // The child table exists to provoke a foreign key failure: 'NINGUEM' is not a demo user.
    // SQLite looks for the parent table in the child's own schema, which is why USUARIO is named
    // without one and FILHO is created in KAVRO.
    erpdb::executeScript(
        h.get(), "CREATE TABLE KAVRO.FILHO (ID NUMBER PRIMARY KEY, USUARIO VARCHAR2(30) REFERENCES USUARIO (USUARIO))");
    struct Case {
        std::string raw;
        std::string expected;
    };
    // The first four raw texts are raised by real statements, so they follow the wording of the
    // SQLite in use; the others are written out. A path after "database is locked:" moves into
    // brackets while the SQL around it is dropped, and a text that already holds the translated
    // line does not get it twice. "database table is locked" is a different case and gives the
    // record message. For ORA-20001 the code and the ORA-06512 line go, leaving "Empresa 99 não
    // cadastrada."; a text without a known pattern comes back as it was.
    const Case cases[] = {
        {rawFailure(h.get(),
                    "INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES (1, 'x', 'y', 'SP')"),
         "Já existe um registro com estes dados (KAVRO_FIS.EMPRESA.CODIGO_EMPRESA). Verifique os valores informados."},
        {rawFailure(h.get(), "INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, CGC, UF) VALUES (9, 'y', 'SP')"),
         "O campo KAVRO_FIS.EMPRESA.RAZAO_SOCIAL é de preenchimento obrigatório."},
        {rawFailure(h.get(), "INSERT INTO KAVRO.FILHO VALUES (1, 'NINGUEM')"),
         "O registro está ligado a outros dados: a operação não pode ser concluída."},
        {rawFailure(h.get(), "UPDATE KAVRO.USUARIO SET ATIVO = 5"), "Valor não permitido (regra ATIVO IN (0, 1))."},
        {"ORA-01400: cannot insert NULL into (\"KAVRO_FIS\".\"EMPRESA\".\"UF\")",
         "O campo EMPRESA.UF é de preenchimento obrigatório."},
        // The folder's lock, as the data-access layer says it, whatever text carries it.
        {"database is locked", "A pasta de dados está sendo gravada por outra sessão: tente de novo em instantes."},
        {"database is locked: /dados/erp/erp.db\nUPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'P'",
         "A pasta de dados está sendo gravada por outra sessão (/dados/erp/erp.db): tente de novo em instantes."},
        {"COMMIT\ndatabase is locked: /dados/erp/erp.db",
         "A pasta de dados está sendo gravada por outra sessão (/dados/erp/erp.db): tente de novo em instantes."},
        {"A pasta de dados está sendo gravada por outra sessão (/dados/erp/erp.db): tente de novo em instantes.\n"
         "database is locked: /dados/erp/erp.db\nCOMMIT",
         "A pasta de dados está sendo gravada por outra sessão (/dados/erp/erp.db): tente de novo em instantes."},
        {"ORA-00054: resource busy and acquire with NOWAIT specified",
         "O registro está bloqueado por outro usuário. Tente novamente em instantes."},
        {"database table is locked: REINF_EVENTO", "O registro está bloqueado por outro usuário. Tente novamente em instantes."},
        {"ORA-20001: Empresa 99 não cadastrada.\nORA-06512: at line 1", "Empresa 99 não cadastrada."},
        {"Erro ao Tentar Transmitir. timeout", "Erro ao Tentar Transmitir. timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        // errorOf gives "" when a statement runs, so an empty text means that a statement meant to
        // fail did not. Stopping here shows that cause instead of a confusing mismatch in the
        // translation.
        ASSERT_FALSE(c.raw.empty());
        // The message is bound and not pasted into the SQL, since several cases hold quotes and
        // line breaks.
        EXPECT_EQ(scalar(h.get(), "SELECT \"KAVRO.PKG_ERRO.MENSAGEM_ERRO\"(?1)", {c.raw}), c.expected);
    }
    EXPECT_EQ(scalar(h.get(), "SELECT \"KAVRO.PKG_ERRO.MENSAGEM_ERRO\"(NULL)"), "<NULL>");
}

TEST(ErpServices, InconsistenciesAreRecordedThenCleared)
{
    Handle h = demoHandle();
    const char* registra =
        "SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA\"(?1, ?2, ?3, ?4, ?5, ?6)";
    scalar(h.get(), registra, {std::int64_t(1), "2026-12-01", "NF 10", "NFE", "10", "Conta contábil não informada"});
    scalar(h.get(), registra,
           {std::int64_t(1), "2026-12-02 08:00:00", "NF 11", "NFE", "11", "Centro de custo inativo"});
    const char* count = "SELECT COUNT(*) FROM KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO";
    EXPECT_EQ(scalar(h.get(), count), "0"); // prepared only
    scalar(h.get(), "SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()");
    EXPECT_EQ(scalar(h.get(), count), "2");
    // A date given without a time is stored with midnight added. MIN picks that row because the
    // texts sort by date: '2026-12-01 00:00:00' comes before '2026-12-02 08:00:00'.
    EXPECT_EQ(scalar(h.get(), "SELECT MIN(DATA) FROM KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO"), "2026-12-01 00:00:00");
    scalar(h.get(), "SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA\"()");
    // The saved rows are removed by hand so that the last count sees just what the second
    // GRAVA_INCONSISTENCIA writes. If the two registered rows were still held, it would be 2
    // instead of 0.
    erpdb::execute(h.get(), "DELETE FROM KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO");
    scalar(h.get(), "SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()");
    EXPECT_EQ(scalar(h.get(), count), "0");
}

TEST(ErpServices, SoNumeroKeepsTheDigits)
{
    Handle h = demoHandle();
    EXPECT_EQ(scalar(h.get(), "SELECT \"KAVRO.SO_NUMERO\"('11.222.333/0001-81')"), "11222333000181");
    // Text without digits gives NULL, not an empty string, the same as a NULL argument.
    EXPECT_EQ(scalar(h.get(), "SELECT \"KAVRO.SO_NUMERO\"('sem dígitos')"), "<NULL>");
    EXPECT_EQ(scalar(h.get(), "SELECT \"KAVRO.SO_NUMERO\"(NULL)"), "<NULL>");
    // A number is taken by its value: 1234.0 gives "1234", where picking the digits out of the
    // text "1234.0" would give "12340".
    EXPECT_EQ(scalar(h.get(), "SELECT \"KAVRO.SO_NUMERO\"(1234.0)"), "1234");
    EXPECT_EQ(scalar(h.get(), "SELECT \"KAVRO.FORMATA_CNPJ\"('11222333000181')"), "11.222.333/0001-81");
}

TEST(ErpServices, ProcedureIsAtomicAndItsErrorReachesTheCallerUnchanged)
{
    Handle h = demoHandle();
    auto session = std::make_shared<erpdb::Session>();
    // This procedure writes first and fails afterwards when its argument is 1, so there is a row
    // to undo; with 0 the same row stays. The argument is dereferenced without a check, so it must
    // not be NULL.
    erpdb::registerRoutine(h.get(), session,
                           {"KAVRO.PKG_TESTE.GRAVA_E_FALHA", erpdb::RoutineKind::Procedure, 1, [](erpdb::Call& c) {
                                erpdb::execute(c.handle(), "INSERT INTO KAVRO.KAVRO_SESSION (NAME) VALUES ('dentro')");
                                if (*c.number(0) == 1)
                                    throw erpdb::RoutineError("ORA-20002: Falha proposital\ncom segunda linha");
                            }});
    const char* count = "SELECT COUNT(*) FROM KAVRO.KAVRO_SESSION";
    // In autocommit.
    EXPECT_EQ(errorOf(h.get(), "SELECT \"KAVRO.PKG_TESTE.GRAVA_E_FALHA\"(1)"),
              "ORA-20002: Falha proposital\ncom segunda linha");
    // The row inserted before the throw must be gone even though no transaction was opened by the
    // caller.
    EXPECT_EQ(scalar(h.get(), count), "0");
    scalar(h.get(), "SELECT \"KAVRO.PKG_TESTE.GRAVA_E_FALHA\"(0)");
    EXPECT_EQ(scalar(h.get(), count), "1");
    // Inside the caller's transaction: only the failed call's writes go.
    erpdb::executeScript(h.get(), "BEGIN; INSERT INTO KAVRO.KAVRO_SESSION (NAME) VALUES ('antes')");
    EXPECT_NE(errorOf(h.get(), "SELECT \"KAVRO.PKG_TESTE.GRAVA_E_FALHA\"(1)"), "");
    // The two rows are 'dentro' from the successful call and 'antes' from the open transaction. A
    // count of 3 would mean that the failed call's row survived, and 1 that the caller's own row
    // was undone with it.
    EXPECT_EQ(scalar(h.get(), count), "2");
    erpdb::executeScript(h.get(), "ROLLBACK");
    // The caller still owns its transaction after the failure: its ROLLBACK removes 'antes' and
    // leaves the row committed earlier.
    EXPECT_EQ(scalar(h.get(), count), "1");
}

TEST(ErpServices, RolePasswordIsCheckedAndNeverShown)
{
    Handle h = demoHandle();
    const char* setRole = "SELECT \"SET_ROLE\"('KAVRO_USER', ?1)";
    EXPECT_EQ(errorOf(h.get(), setRole, {"qualquer"}), ""); // a role without password
    // From here on the same role needs its password, so the call accepted above with an arbitrary
    // one would now be refused.
    erpdb::setRolePassword(h.get(), "KAVRO_USER", "s3nh@-Secreta");
    const std::string wrong = errorOf(h.get(), setRole, {"errada"});
    // The whole text is compared, which proves that the error names the role but repeats neither
    // the password tried nor the one stored.
    EXPECT_EQ(wrong, "ORA-01979: senha ausente ou inválida para a função 'KAVRO_USER'");
    EXPECT_NE(errorOf(h.get(), setRole, {erpdb::SqlValue()}), "");
    EXPECT_EQ(errorOf(h.get(), setRole, {"s3nh@-Secreta"}), "");
    // The search covers salt and hash joined, so a readable piece of the password in either column
    // would be found.
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM main.ORA_ROLE WHERE SALT || PASSWORD_HASH LIKE '%s3nh@%'"), "0");
    // An unknown role has an error of its own, distinct from that of a wrong password.
    EXPECT_EQ(errorOf(h.get(), "SELECT \"SET_ROLE\"('OUTRA', NULL)"),
              "ORA-01924: a função 'OUTRA' não foi concedida ou não existe");
}

TEST(ErpServices, EveryNameOfTheApportionmentPackageIsRegistered)
{
    Handle h = demoHandle();
    db::OracleDialect dialect(h.get());
    const auto routines = erpdb::reinfApuracaoPackage();
    // The loop below checks only what the package lists, so a routine dropped from the list would
    // pass unseen; the fixed size catches that and must change along with the package.
    EXPECT_EQ(routines.size(), 39u);
    for (const erpdb::Routine& routine : routines) {
        SCOPED_TRACE(routine.name);
        EXPECT_TRUE(dialect.isRegistered(routine.name));
    }
    // The block is in Oracle's form and passes through translate before SQLite runs it. The error
    // about apportionment 7 shows that the call reached the routine's own check of its argument.
    EXPECT_EQ(errorOf(h.get(), dialect.translate("BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOR2099(7); END;")),
              "ORA-20003: Apuração 7 não cadastrada.");
    // The session is opened with fixedClock, set at 2026-12-15 10:30:45, so the version found for
    // sysdate does not depend on the day the test runs.
    EXPECT_EQ(scalar(h.get(),
                     dialect.translate(
                         "select KAVRO_FIS.PKG_REINF_APURACAO.BuscaCodigoVersaoREINF(sysdate) from dual")),
              "6");
}

} // namespace
