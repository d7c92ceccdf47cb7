// The ERP's own services the library calls: session settings, current company, permission flags,
// error translation, accounting inconsistencies and the digit filter.
#include <cctype>
#include <string>

#include "erpdb/OraDate.h"
#include "erpdb/Routines.h"
#include "erpdb/Session.h"
#include "platform/db/LockRefusal.h"

namespace erpdb {

namespace {

// Matches anywhere in the text and with exact case, so a code is found even when the database
// wraps it in other words.
bool contains(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

// The part after "<prefix>" up to the end of its line ("" when absent).
std::string after(const std::string& text, std::string_view prefix)
{
    const auto pos = text.find(prefix);
    if (pos == std::string::npos)
        return {};
    // Only the first occurrence of the prefix counts, and later lines are dropped: "UNIQUE
    // constraint failed: T.A" followed by a second line gives "T.A".
    std::string rest = text.substr(pos + prefix.size());
    if (const auto end = rest.find_first_of("\r\n"); end != std::string::npos)
        rest.erase(end);
    // Trailing spaces and full stops go because the callers set this text inside a sentence with
    // punctuation of its own.
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '.'))
        rest.pop_back();
    return rest;
}

// The raw message of the database turned into the message the user reads.
std::string mensagemErro(const std::string& raw)
{
    // The first test that matches decides, so the order matters when a message carries several
    // codes. If both the SQLite wording and ORA-00001 are present, the text after ORA-00001 is the
    // one shown.
    if (contains(raw, "UNIQUE constraint failed") || contains(raw, "ORA-00001"))
        return "Já existe um registro com estes dados ("
            + after(raw, contains(raw, "ORA-00001") ? "ORA-00001: " : "UNIQUE constraint failed: ")
            + "). Verifique os valores informados.";
    if (contains(raw, "NOT NULL constraint failed"))
        return "O campo " + after(raw, "NOT NULL constraint failed: ") + " é de preenchimento obrigatório.";
    if (contains(raw, "ORA-01400")) {
        // ORA-01400: cannot insert NULL into ("SCHEMA"."TABLE"."COLUMN")
        std::string names, rest = after(raw, "ORA-01400: ");
        // Gathers the quoted names and joins them with dots: ("KAVRO"."USUARIO"."NOME") becomes
        // KAVRO.USUARIO.NOME. Moving open to the closing quote makes the next search start after
        // it, so a closing quote is not taken for an opening one.
        for (size_t open = rest.find('"'); open != std::string::npos; open = rest.find('"', open + 1)) {
            const size_t close = rest.find('"', open + 1);
            // A quote left open, as in a truncated message, ends the scan; the names already
            // gathered are kept.
            if (close == std::string::npos)
                break;
            names += (names.empty() ? "" : ".") + rest.substr(open + 1, close - open - 1);
            open = close;
        }
        // The schema is dropped only when at least two dots are present: KAVRO.USUARIO.NOME
        // becomes USUARIO.NOME, while a name of two parts stays whole.
        if (const auto schema = names.find('.');
            schema != std::string::npos && names.find('.', schema + 1) != std::string::npos)
            names.erase(0, schema + 1);
        // With no quoted name found, the text after the code is shown as it came.
        return "O campo " + (names.empty() ? rest : names) + " é de preenchimento obrigatório.";
    }
    // A missing parent and a child that still exists get the same sentence, since SQLite's wording
    // does not tell them apart.
    if (contains(raw, "FOREIGN KEY constraint failed") || contains(raw, "ORA-02291") || contains(raw, "ORA-02292"))
        return "O registro está ligado a outros dados: a operação não pode ser concluída.";
    if (contains(raw, "CHECK constraint failed") || contains(raw, "ORA-02290"))
        return "Valor não permitido (regra "
            + after(raw, contains(raw, "ORA-02290") ? "ORA-02290: " : "CHECK constraint failed: ") + ").";
    // The folder's lock held by another session is said as the data-access layer says it.
    if (const auto lock = db::LockRefusal::messageIn(raw))
        return *lock;
    if (contains(raw, "database table is locked") || contains(raw, "ORA-00054"))
        return "O registro está bloqueado por outro usuário. Tente novamente em instantes.";
    // Messages the ERP's packages raise for the user (raise_application_error) lose their code.
    for (size_t pos = raw.find("ORA-20"); pos != std::string::npos; pos = raw.find("ORA-20", pos + 1)) {
        // The size test comes first because the indexes reach pos + 10: six characters of
        // "ORA-20", three digits, a colon and a space. A size of exactly pos + 11 passes and gives
        // an empty message. The cast is needed because isdigit is undefined for negative values,
        // which the bytes of accented letters can be.
        if (pos + 11 <= raw.size() && std::isdigit(static_cast<unsigned char>(raw[pos + 6]))
            && std::isdigit(static_cast<unsigned char>(raw[pos + 7]))
            && std::isdigit(static_cast<unsigned char>(raw[pos + 8])) && raw[pos + 9] == ':' && raw[pos + 10] == ' ') {
            // "ORA-20001: Empresa não informada." becomes "Empresa não informada."; whatever
            // starts at a following "ORA-", such as the lines of an error stack, is cut off. Line
            // breaks inside the message stay, only those at its end go.
            std::string text = raw.substr(pos + 11);
            if (const auto next = text.find("ORA-"); next != std::string::npos)
                text.erase(next);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
                text.pop_back();
            return text;
        }
    }
    // A message no test recognises reaches the user unchanged.
    return raw;
}

// The column's name is joined into the SQL because a name cannot be a bound parameter; pass only
// fixed names from the code, as the callers below do. No value means the user has no row, which
// differs from a row whose column is NULL.
std::optional<SqlValue> permission(Call& c, const char* column)
{
    const auto rows =
        select(c.handle(), std::string("SELECT ") + column + " FROM KAVRO.PERMISSAO_USUARIO WHERE USUARIO = ?1",
               {c.session().user});
    if (rows.empty())
        return std::nullopt;
    return rows[0][0];
}

// Here a user without a row and a NULL column both end as NULL. Otherwise the stored type is kept:
// integer, real, and text for the rest.
void resultPermission(Call& c, const char* column)
{
    const auto value = permission(c, column);
    if (!value || isNull(*value))
        return c.resultNull();
    if (const auto* n = std::get_if<std::int64_t>(&*value))
        return c.resultInteger(*n);
    if (const auto* d = std::get_if<double>(&*value))
        return c.resultNumber(*d);
    c.resultText(asText(*value));
}

// An absent text stays distinct from an empty one, which is passed on as "".
SqlValue optionalText(const std::optional<std::string>& s) { return s ? SqlValue(*s) : SqlValue(); }

} // namespace

// Each entry gives the name, the kind, the number of arguments and the code to run. The lambdas
// capture nothing: what one call leaves for a later one is in c.session() or in the database. The
// entries that end in true use only their argument, neither the session nor the database handle.
std::vector<Routine> erpServices()
{
    using K = RoutineKind;
    std::vector<Routine> r;
    r.push_back({"KAVRO.SET_NLS_PARAMETERS", K::Procedure, 0, [](Call& c) {
                     c.session().nlsDateFormat = "DD/MM/YYYY";
                     c.session().nlsParametersSet = true;
                 }});
    r.push_back({"KAVRO.PKG_KAVRO.SET_EMPRESA", K::Procedure, 1, [](Call& c) {
                     const auto codigo = c.number(0);
                     // Both refusals come before the session is changed, so a failed call leaves
                     // the previous company current. Their ORA-20001 prefix is what mensagemErro
                     // takes off.
                     if (!codigo)
                         throw RoutineError("ORA-20001: Empresa não informada.");
                     const auto rows =
                         select(c.handle(), "SELECT 1 FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = ?1", {*codigo});
                     if (rows.empty())
                         throw RoutineError("ORA-20001: Empresa " + asText(SqlValue(*codigo)) + " não cadastrada.");
                     c.session().empresa = *codigo;
                 }});
    // The default company is not stored in the session: it is read again on each call until
    // SET_EMPRESA succeeds.
    r.push_back({"KAVRO.PKG_KAVRO.GET_EMPRESA", K::Function, 0, [](Call& c) {
                     if (c.session().empresa)
                         return c.resultNumber(*c.session().empresa);
                     // Before SET_EMPRESA the session works on the user's default company.
                     const auto rows = select(c.handle(), "SELECT EMPRESA_PADRAO FROM KAVRO.USUARIO WHERE USUARIO = ?1",
                                              {c.session().user});
                     if (rows.empty() || isNull(rows[0][0]))
                         return c.resultNull();
                     if (const auto* n = std::get_if<std::int64_t>(&rows[0][0]))
                         return c.resultInteger(*n);
                     // A value not stored as an integer is read through its text, so a company
                     // code kept as text still comes back as a number.
                     c.resultNumber(numberFromText(asText(rows[0][0])));
                 }});
    r.push_back({"KAVRO.PKG_KAVRO.GET_NO_INSERT", K::Function, 0, [](Call& c) { resultPermission(c, "NO_INSERT"); }});
    r.push_back({"KAVRO.PKG_KAVRO.GET_NO_UPDATE", K::Function, 0, [](Call& c) { resultPermission(c, "NO_UPDATE"); }});
    r.push_back({"KAVRO.PKG_KAVRO.GET_NO_DELETE", K::Function, 0, [](Call& c) { resultPermission(c, "NO_DELETE"); }});
    r.push_back({"KAVRO.PKG_ERRO.MENSAGEM_ERRO", K::Function, 1,
                 [](Call& c) {
                     // NULL in gives NULL out, and past this test the argument can be
                     // dereferenced.
                     if (c.isNull(0))
                         return c.resultNull();
                     c.resultText(mensagemErro(*c.text(0)));
                 },
                 true});
    // The failed posting prepares its inconsistencies in the session; this one adds one of them.
    r.push_back({"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA", K::Procedure, 6, [](Call& c) {
                     // The entry is filled locally and appended last, so a refused date leaves the
                     // pending list as it was.
                     Inconsistencia i;
                     i.codigoEmpresa = c.number(0);
                     // A NULL date is accepted and stays absent; a given one is parsed and written
                     // again by formatIso, so the list holds a single date format.
                     if (!c.isNull(1)) {
                         const auto date = parseIsoDate(*c.text(1));
                         if (!date)
                             throw RoutineError(
                                 "ORA-01858: foi encontrado um caractere não numérico onde se esperava um numérico");
                         i.data = formatIso(*date);
                     }
                     i.chave = c.text(2);
                     i.especie = c.text(3);
                     i.documento = c.text(4);
                     i.descricaoErro = c.text(5);
                     c.session().inconsistenciasPendentes.push_back(std::move(i));
                 }});
    // Inserts the pending entries in the order they were registered, and nothing when there are
    // none. The list is kept: until ZERA_INCONSISTENCIA empties it, another call inserts the same
    // rows again.
    r.push_back({"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", K::Procedure, 0, [](Call& c) {
                     for (const Inconsistencia& i : c.session().inconsistenciasPendentes)
                         execute(c.handle(),
                                 "INSERT INTO KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO "
                                 "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (?1, ?2, "
                                 "?3, ?4, ?5, ?6)",
                                 {i.codigoEmpresa ? SqlValue(*i.codigoEmpresa) : SqlValue(), optionalText(i.data),
                                  optionalText(i.chave), optionalText(i.especie), optionalText(i.documento),
                                  optionalText(i.descricaoErro)});
                 }});
    // Empties only the session's list; rows already inserted stay in the table.
    r.push_back({"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", K::Procedure, 0,
                 [](Call& c) { c.session().inconsistenciasPendentes.clear(); }});
    r.push_back({"KAVRO.SO_NUMERO", K::Function, 1,
                 [](Call& c) {
                     if (c.isNull(0))
                         return c.resultNull();
                     const std::string text = *c.text(0);
                     // The result is text, so leading zeros survive: "012.3-4" gives "01234". A
                     // text without digits gives an empty text, not NULL.
                     std::string digits;
                     for (char ch : text)
                         if (ch >= '0' && ch <= '9')
                             digits += ch;
                     c.resultText(digits);
                 },
                 true});
    r.push_back({"KAVRO.FORMATA_CNPJ", K::Function, 1,
                 [](Call& c) {
                     if (c.isNull(0))
                         return c.resultNull();
                     const std::string text = *c.text(0);
                     std::string d;
                     for (char ch : text)
                         if (ch >= '0' && ch <= '9')
                             d += ch;
                     // The count of digits picks the mask, whatever punctuation came with them:
                     // 12345678901234 becomes 12.345.678/9012-34 and 12345678901 becomes
                     // 123.456.789-01. Check digits are not verified.
                     if (d.size() == 14)
                         return c.resultText(d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/"
                                             + d.substr(8, 4) + "-" + d.substr(12));
                     if (d.size() == 11)
                         return c.resultText(d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-"
                                             + d.substr(9));
                     // Any other count returns the argument as received, its punctuation included,
                     // not the filtered digits.
                     c.resultText(text);
                 },
                 true});
    return r;
}

} // namespace erpdb
