// The demo month of the apportionment: a month of company 1 and its branch whose computation
// yields every event the engine sends, and the month before it, computed by the package and
// stored as sent and authorized.
#include <sqlite3.h>

#include <QDir>

#include <initializer_list>

#include "erpdb/DemoDatabase.h"
#include "erpdb/Sql.h"

namespace erpdb {

namespace {

// Ends in a dot so that `run` can append a procedure's name; the joined text is then quoted as one
// SQL function name, dots included.
constexpr const char* package = "KAVRO_FIS.PKG_REINF_APURACAO.";

// Inserts the demo's rows through a borrowed connection. The methods that create a parent row draw
// its id first, insert with it and return it, so that later rows can point to it. No transaction
// is opened here: the caller brackets the calls, and a failed statement's exception passes through
// to it.
class Builder {
public:
    explicit Builder(sqlite3* handle) : h(handle) {}

    // SQLite has no NEXTVAL of its own, so the connection must already have a function registered
    // under that name. The sequence travels as a bound text with its schema prefix, and the single
    // value of the single row is the new id.
    SqlValue next(const char* sequence) { return select(h, "SELECT \"NEXTVAL\"(?1)", {std::string(sequence)})[0][0]; }

    // Calls a package procedure as an SQL function inside a SELECT, which needs it registered on
    // this connection. The result is dropped: what counts is what the procedure leaves in the
    // tables for this apuração id.
    void run(const char* procedure, const SqlValue& apuracao)
    {
        select(h, "SELECT \"" + std::string(package) + procedure + "\"(?1)", {apuracao});
    }

    // The row is stored as active. `documento` is kept as passed, punctuation included, and `pais`
    // stays null unless given, as only the entity with UF "EX" does here.
    SqlValue entidade(std::int64_t codigo, const char* nome, const SqlValue& fantasia, const std::string& documento,
                      const char* tipo, const char* uf, SqlValue pais = {})
    {
        const SqlValue id = next("KAVRO_VEN.SQ_ENTIDADE");
        execute(h,
                "INSERT INTO KAVRO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, NOME_FANTASIA, CPF_CNPJ,"
                " TIPO_ENTIDADE, ATIVA, UF, CODIGO_PAIS) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?8)",
                {id, codigo, nome, fantasia, documento, tipo, uf, pais});
        return id;
    }

    // The sequence number serves as CODIGO_FORNECEDOR itself. Name and document are stored again
    // beside the link to the entity, and nothing here compares them, so a change to one must be
    // made to the other. `natureza` stays null when omitted.
    SqlValue fornecedor(const char* razao, const std::string& documento, const SqlValue& entidade,
                        SqlValue natureza = {})
    {
        const SqlValue id = next("KAVRO_MAT.SQ_FORNECEDOR");
        execute(h,
                "INSERT INTO KAVRO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, PREVIDENCIA_SOBRE_RECEITA_BRU,"
                " ID_ENTIDADE, CODIGO_NATUREZA_RENDIMENTO) VALUES (?1, ?2, ?3, 0, ?4, ?5)",
                {id, razao, documento, entidade, natureza});
        return id;
    }

    // `data` must be a bare "YYYY-MM-DD": midnight is appended, and the result serves as both
    // issue and entry date. `total` is stored as given and not summed from the items, so the
    // caller must keep the two equal.
    SqlValue nota(std::int64_t empresa, const SqlValue& fornecedor, std::int64_t categoria, std::int64_t numero,
                  const char* data, double total)
    {
        const SqlValue id = next("KAVRO_MAT.SQ_NOTA_ENTRADA");
        execute(h,
                "INSERT INTO KAVRO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR,"
                " CODIGO_CATEGORIA, ESPECIE, SERIE, NUMERO_NOTA, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL)"
                " VALUES (?1, ?2, ?3, ?4, 'NFS-e', '1', ?5, ?6, ?6, ?7)",
                {id, empresa, fornecedor, categoria, numero, std::string(data) + " 00:00:00", total});
        return id;
    }

    // An item of services taken with retention at `aliquota` percent and an optional 15-year base
    // at 4 %; the retentions are the ERP's own, stored with the item.
    SqlValue servico(const SqlValue& nota, std::int64_t material, double valor, double aliquota, double base15 = 0)
    {
        const SqlValue id = next("KAVRO_MAT.SQ_ITEM_ENTRADA");
        // ?4 fills both the item's total and its retention base. With valor 10000, aliquota 11 and
        // base15 1000, the principal retention is 1100 and the additional one 1000 * 4 / 100 = 40.
        // Without a 15-year base, that base and its rate are null, while the additional retention
        // is 0.
        execute(h,
                "INSERT INTO KAVRO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL,"
                " VALOR_TOTAL, PREV_POSSUI_CONTRIBUICAO, CODIGO_TIPO_SERVICO, PREV_BASE_CALCULO, PREV_ALIQUOTA,"
                " PREV_RETENCAO_PRINCIPAL, PREV_RETENCAO_SUBCONTRATADO, PREV_BASE_15_ANOS, PREV_ALIQUOTA_15_ANOS,"
                " PREV_RETENCAO_ADICIONAL) VALUES (?1, ?2, ?3, ?4, 1, 100000001, ?4, ?5, ?6, 0, ?7, ?8, ?9)",
                {id, nota, material, valor, aliquota, valor * aliquota / 100,
                 base15 > 0 ? SqlValue(base15) : SqlValue(), base15 > 0 ? SqlValue(4.0) : SqlValue(),
                 base15 * 4 / 100});
        return id;
    }

    // Leaves the retention columns out of the INSERT, so they take the table's defaults; that is
    // what sets a plain purchase apart from `servico`.
    void item(const SqlValue& nota, std::int64_t material, double valor)
    {
        execute(h,
                "INSERT INTO KAVRO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL,"
                " VALOR_TOTAL) VALUES (?1, ?2, ?3, ?4)",
                {next("KAVRO_MAT.SQ_ITEM_ENTRADA"), nota, material, valor});
    }

    struct Imposto {
        std::int64_t tipo;
        // The rate is a percentage, and the amount is given rather than computed because it need
        // not be rate times base: the rent of 4000 at 27.5 % carries 204, not 1100.
        double aliquota, valor;
    };

    // An invoice of one item (no retention on it) and its taxes on the whole value.
    void compra(std::int64_t empresa, const SqlValue& fornecedor, std::int64_t categoria, std::int64_t numero,
                const char* data, std::int64_t material, double total, std::initializer_list<Imposto> impostos)
    {
        const SqlValue n = nota(empresa, fornecedor, categoria, numero, data, total);
        // The single item takes the whole total, which keeps the invoice and its items in
        // agreement.
        item(n, material, total);
        for (const Imposto& i : impostos)
            imposto(n, i.tipo, total, i.aliquota, i.valor);
    }

    // Adds one tax row to an invoice that must already exist; `compra` calls it once per tax in
    // its list, and an empty list adds none.
    void imposto(const SqlValue& nota, std::int64_t tipo, double base, double aliquota, double valor)
    {
        execute(h,
                "INSERT INTO KAVRO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, BASE_CALCULO,"
                " ALIQUOTA, IMPOSTO_CREDITADO) VALUES (?1, ?2, ?3, ?4, ?5)",
                {nota, tipo, base, aliquota, valor});
    }

    // Opens a month of company 1; the company is fixed in the SQL. `inicio` also becomes the
    // computation date, so both are the first day of the month. `contatoCpf` must be set before
    // the call, or an empty text is stored as the contact's CPF.
    SqlValue apuracao(const char* inicio, const char* situacao, const char* validade, SqlValue alteracao,
                      const SqlValue& responsavel)
    {
        const SqlValue id = next("KAVRO_FIS.SQ_REINF_APURACAO");
        // The change's user and date go together: a null `alteracao` leaves both null, a given one
        // stores 'FISCAL' beside it.
        execute(
            h,
            "INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL, USUARIO_APURACAO,"
            " DATA_APURACAO, SITUACAO, AMBIENTE, CLASSIFICACAO_TRIBUTARIA, INDICATIVO_ESCRITURACAO_ECD,"
            " INDICATIVO_DESONERACAO_FOLHA, POSSUI_ACORDO_ISENCAO_MULTA, SITUACAO_PESSOA_JURIDICA, CONTATO_NOME,"
            " CONTATO_CPF, CONTATO_TEL_FIXO, CONTATO_TEL_CELULAR, CONTATO_EMAIL, USUARIO_ALTERACAO, DATA_ALTERACAO,"
            " VALIDADE_INICIAL_CONTRIBUINTE, ID_RESONSAVEL_BLOCO_4000) VALUES (?1, 1, ?2, 'FISCAL', ?2, ?3, 1, '99',"
            " 1, 0, 0, 0, 'Marina Duarte', ?4, '1132514000', '11987654321', 'fiscal@kavroalimentos.com.br', ?5, ?6,"
            " ?7, ?8)",
            {id, std::string(inicio) + " 00:00:00", situacao, contatoCpf, isNull(alteracao) ? SqlValue() : "FISCAL",
             alteracao, std::string(validade) + " 00:00:00", responsavel});
        return id;
    }

    // The contact's CPF in digits only, shared by the months that `apuracao` inserts.
    std::string contatoCpf;

private:
    // Borrowed: the caller keeps the connection open for as long as the builder is used and closes
    // it itself.
    sqlite3* h;
};

// Keeps the ASCII digits and drops the rest, in order: "123.456.789-09" gives "12345678909". Text
// without digits gives an empty string.
std::string digits(const std::string& text)
{
    std::string d;
    for (char c : text)
        if (c >= '0' && c <= '9')
            d += c;
    return d;
}

} // namespace

// Appends two modulo-11 check digits and punctuates the result: "123456789" gives
// "123.456.789-09".
std::string cpfWithCheckDigits(const std::string& base)
{
    // The weights and the cuts at the end count on exactly nine digits, so punctuation, blanks or
    // another length are refused before any arithmetic.
    if (base.size() != 9 || base.find_first_not_of("0123456789") != std::string::npos)
        throw SqlError("Base de CPF inválida: " + base);
    std::string d = base;
    // The second round runs over ten digits, the first check digit among them, so the two rounds
    // cannot be merged or swapped.
    for (int round = 0; round < 2; ++round) {
        // Starting at length + 1 makes the weights run from 10 down to 2 in the first round and
        // from 11 down to 2 in the second.
        int sum = 0, weight = int(d.size()) + 1;
        for (char c : d)
            sum += (c - '0') * weight--;
        const int rest = sum % 11;
        // A remainder of 0 or 1 would give 11 or 10, which is no single digit, so it becomes 0.
        // For "123456789" the first sum is 210, remainder 1, digit 0; the second is 255, remainder
        // 2, digit 9.
        d += char('0' + (rest < 2 ? 0 : 11 - rest));
    }
    return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9);
}

// Inserts the shared records first, then February with its invoices, runs the package on it and
// marks it sent, and only then adds March. All of it is one transaction. The connection needs the
// sequence and package functions registered and the rows of company 1 present.
void fillDemoMonth(sqlite3* handle, const QString& folder)
{
    Builder b(handle);
    // Takes the write lock before any row is written. It stands outside the `try` so that, when
    // the caller already has a transaction open, the failure of BEGIN does not roll that one back.
    executeScript(handle, "BEGIN IMMEDIATE");
    try {
        // The branch of company 1; the certificate is the deployer's: a file under the demo folder
        // and its password, neither of which the demo brings.
        execute(handle, "INSERT INTO KAVRO_FIS.FILIAL (CODIGO_EMPRESA, CODIGO_FILIAL, COLIGADA) VALUES (1, 2, 1)");
        // The path is stored absolute, so `folder` must be where the database will finally live,
        // not a temporary place it is built in. Whether the certificate exists is not checked
        // here.
        execute(handle,
                "INSERT INTO KAVRO_NFE.PARAMETROS (CODIGO_EMPRESA, CAMINHO_CERTIFICADO, SENHA_CERTIFICADO,"
                " NUMERO_SERIE_CERTIFICADO) VALUES (1, ?1, NULL, NULL)",
                {QDir(folder).absoluteFilePath(QStringLiteral("certificado/kavro-alimentos.pfx")).toStdString()});
        execute(handle,
                "INSERT INTO KAVRO_FIN.CIDADE (CODIGO_MUNICIPIO, NOME, UF, CODIGO_MUNICIPIO_IBGE) VALUES"
                " (1, 'São Paulo', 'SP', 3550308), (2, 'Goiânia', 'GO', 5208707)");
        // The two cities were inserted with codes written out, not drawn from the sequence; its
        // counter is moved to the highest one so that later draws do not meet codes 1 and 2.
        execute(handle, "UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = 2 WHERE SEQUENCE_NAME = 'SQ_CIDADE'");

        const std::string cpfResponsavel = cpfWithCheckDigits("321654987");
        // The months store the contact's CPF as bare digits, while the entity of the same person
        // below keeps the punctuated form. This has to come before the first `apuracao`.
        b.contatoCpf = digits(cpfResponsavel);
        const SqlValue limpeza = b.entidade(101, "Limpeza Brilho Serviços Ltda.", "Brilho Limpeza",
                                            cnpjWithCheckDigits("223334440001"), "J", "SP");
        const SqlValue consultoria = b.entidade(102, "Mendes & Prado Consultoria Ltda.", "Mendes & Prado",
                                                cnpjWithCheckDigits("334445550001"), "J", "SP");
        const SqlValue locador =
            b.entidade(103, "Roberto Almeida Souza", SqlValue(), cpfWithCheckDigits("123456789"), "F", "SP");
        const SqlValue exterior = b.entidade(104, "Jean-Pierre Laurent", SqlValue(), cpfWithCheckDigits("987654321"),
                                             "F", "EX", std::int64_t(8));
        const SqlValue produtor =
            b.entidade(105, "Antônio Pereira Lima", "Fazenda Boa Vista", cpfWithCheckDigits("456789123"), "F", "GO");
        // Gets no supplier row: it is the payer of the receipt in REINF_4080 at the end, not
        // someone the company buys from.
        const SqlValue fonte = b.entidade(106, "Distribuidora Horizonte S.A.", "Horizonte",
                                          cnpjWithCheckDigits("556667770001"), "J", "SP");
        // Both months name this entity as the one responsible, and the employee row below ties it
        // to the staff.
        const SqlValue responsavel = b.entidade(107, "Marina Duarte", SqlValue(), cpfResponsavel, "F", "SP");
        execute(handle,
                "INSERT INTO KAVRO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE, SITUACAO) VALUES (1, ?1, 'A')",
                {responsavel});
        execute(handle, "UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = 1 WHERE SEQUENCE_NAME = 'SQ_FUNCIONARIO'");

        // No income code here nor for the rural producer; the three suppliers that have one are
        // those whose invoices carry tax type 1.
        const SqlValue fLimpeza =
            b.fornecedor("Limpeza Brilho Serviços Ltda.", cnpjWithCheckDigits("223334440001"), limpeza);
        const SqlValue fConsultoria =
            b.fornecedor("Mendes & Prado Consultoria Ltda.", cnpjWithCheckDigits("334445550001"), consultoria,
                         std::int64_t(17001));
        const SqlValue fLocador =
            b.fornecedor("Roberto Almeida Souza", cpfWithCheckDigits("123456789"), locador, std::int64_t(13002));
        const SqlValue fExterior =
            b.fornecedor("Jean-Pierre Laurent", cpfWithCheckDigits("987654321"), exterior, std::int64_t(13002));
        const SqlValue fProdutor = b.fornecedor("Antônio Pereira Lima", cpfWithCheckDigits("456789123"), produtor);

        // Only category 3 has IND_AQUISICAO set, and the corn invoice is the one that uses it; the
        // category numbers are those passed to `nota` and `compra` below.
        execute(handle,
                "INSERT INTO KAVRO_MAT.CATEGORIA_NOTA_ENTRADA (CODIGO_CATEGORIA, DESCRICAO, IND_AQUISICAO) VALUES"
                " (1, 'Serviços tomados', NULL), (2, 'Aluguéis', NULL),"
                " (3, 'Aquisição de produção rural de pessoa física', 1)");
        execute(
            handle,
            "INSERT INTO KAVRO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES (1, 'Serviço de limpeza e "
            "conservação'),"
            " (2, 'Consultoria em manutenção industrial'), (3, 'Aluguel de imóvel comercial'), (4, 'Milho em grão')");
        // As with the cities, the counter follows the four codes written out above.
        execute(handle, "UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = 4 WHERE SEQUENCE_NAME = 'SQ_MATERIAL'");

        // A judicial process with a suspension of the additional retention (indicator 1) and one
        // without suspension (92).
        const SqlValue processo = b.next("KAVRO_FIS.SQ_REINF_PROCESSO");
        // CODIGO_MUNICIPIO 1 is the São Paulo row inserted above, in line with UF_VARA. The
        // validity starts on 1 March with no end, so it covers the open month and not February.
        execute(handle,
                "INSERT INTO KAVRO_FIS.REINF_PROCESSO (ID_REINF_PROCESSO, CODIGO_TIPO_PROCESSO, NUMERO_PROCESSO,"
                " INICIO_VALIDADE, FIM_VALIDADE, CODIGO_AUTORIA_DA_ACAO, UF_VARA, CODIGO_MUNICIPIO, ID_VARA)"
                " VALUES (?1, 2, '50012345620244036100', '2024-03-01 00:00:00', NULL, 1, 'SP', 1, 12)",
                {processo});
        const SqlValue suspensaoLiminar = b.next("KAVRO_FIS.SQ_REINF_PROCESSO_SUSPENSAO");
        const SqlValue suspensaoSem = b.next("KAVRO_FIS.SQ_REINF_PROCESSO_SUSPENSAO");
        // Both suspensions hang on the same process through ?3 and differ by their code, 1 and 2.
        // The first is cited by the service item in March, the second by the rural sale.
        execute(handle,
                "INSERT INTO KAVRO_FIS.REINF_PROCESSO_SUSPENSAO (ID_REINF_PROCESSO_SUSPENSAO, ID_REINF_PROCESSO,"
                " CODIGO_SUSPENSAO, CODIGO_INDICATIVO_SUSPENSAO, DATA_DECISAO, CODIGO_INDICATIVO_DEPOSITO) VALUES"
                " (?1, ?3, 1, 1, '2024-02-20 00:00:00', 'N'), (?2, ?3, 2, 92, '2024-02-20 00:00:00', 'N')",
                {suspensaoLiminar, suspensaoSem, processo});

        // February 2024: computed and closed, every event authorized.
        const SqlValue fevereiro = b.apuracao("2024-02-01", "FE", "2024-01-01", SqlValue(), responsavel);
        {
            // February's invoices have to be in place before the procedures run, since these work
            // from what is stored.
            const SqlValue n1 = b.nota(1, fLimpeza, 1, 901, "2024-02-09", 8000);
            b.servico(n1, 1, 8000, 11);
            b.compra(1, fConsultoria, 1, 1901, "2024-02-14", 2, 15000, {{1, 1.5, 225}, {2, 4.65, 697.5}});
            b.compra(1, fLocador, 2, 2901, "2024-02-05", 3, 4000, {{1, 27.5, 204}});
        }
        // The order matters: R-2099 and R-4099 are the closing events of the 2000 and 4000 series,
        // so they come after the procedures for the other events. March gets no such run, which
        // leaves its computation to the user.
        for (const char* p :
             {"APURARSERVICOSTOMADOS", "APURARCREDITOPESSOAFISICA", "APURARCREDITOPESSOAJURIDICA", "GERAREVENTOR1000",
              "APURARENTIDADESLIGADAS", "APURARPROCESSOSJUDICIAIS", "GERAREVENTOR2050", "GERAREVENTOR4040",
              "GERAREVENTOR4080", "GERAREVENTOR2060", "GERAREVENTOR2099", "GERAREVENTOR4099"})
            b.run(p, fevereiro);
        // Has to follow the procedures, as it updates the event rows they made. The numbers are
        // built from the event's id, so they differ between events: id 5 gets protocol
        // 1.2.202403.0000005 and receipt 10005-06-1005-2402-10005.
        execute(handle,
                "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'A', NUMERO_PROTOCOLO = '1.2.202403.' ||"
                " printf('%07d', ID_REINF_EVENTO), NUMERO_RECIBO = printf('%d-%02d-%04d-2402-%d', 10000 +"
                " ID_REINF_EVENTO, 1 + ID_REINF_EVENTO % 97, 1000 + ID_REINF_EVENTO, 10000 + ID_REINF_EVENTO),"
                " DATA_TRANSMISSAO = '2024-03-04 10:15:00' WHERE ID_REINF_APURACAO = ?1",
                {fevereiro});
        // Moves the month from 'FE' to 'EV'. Closing at 10:00 precedes sending at 10:15, the same
        // moment the events carry. The authorized validity is copied from the contributor's,
        // 2024-01-01, which is what March's new validity of 2024-03-01 departs from.
        execute(handle,
                "UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = 'EV', USUARIO_FECHAMENTO = 'FISCAL', DATA_FECHAMENTO ="
                " '2024-03-04 10:00:00', USUARIO_TRANSMISSAO = 'FISCAL', DATA_TRANSMISSAO = '2024-03-04 10:15:00',"
                " VALIDADE_INICIAL_AUTORIZADA = VALIDADE_INICIAL_CONTRIBUINTE WHERE ID_REINF_APURACAO = ?1",
                {fevereiro});

        // March 2024, open: the contributor's validity moves to March ("Alterar dados na Receita").
        const SqlValue marco = b.apuracao("2024-03-01", "AB", "2024-03-01", "2024-03-05 09:00:00", responsavel);
        {
            // Services taken from the cleaning supplier by the head office and by the branch; the
            // 15-year item's additional retention is suspended by the process.
            const SqlValue n1 = b.nota(1, fLimpeza, 1, 1001, "2024-03-08", 15000);
            // The id is kept because the process row below refers to this item. Its retentions are
            // 1100 principal and 40 additional.
            const SqlValue especial = b.servico(n1, 1, 10000, 11, 1000);
            // Completes the invoice: 10000 + 5000 = 15000, the total given to `nota`.
            b.servico(n1, 1, 5000, 11);
            // The 40 is the item's whole additional retention, 4 % of the base of 1000; a change
            // to that base must be carried over here.
            execute(handle,
                    "INSERT INTO KAVRO_MAT.ITEM_ENTRADA_PROCESSO (ID_ITEM_ENTRADA_PROCESSO, SEQUENCIAL_ITEM_ENTRADA,"
                    " ID_REINF_PROCESSO_SUSPENSAO, TIPO, VALOR) VALUES (?1, ?2, ?3, 'A', 40)",
                    {b.next("KAVRO_MAT.SQ_ITEM_ENTRADA_PROCESSO"), especial, suspensaoLiminar});
            // Company code 2 is the branch registered in FILIAL at the start; the same supplier
            // thus appears under both establishments in one month.
            const SqlValue n2 = b.nota(2, fLimpeza, 1, 1002, "2024-03-12", 3000);
            b.servico(n2, 1, 3000, 11);
            // Consulting: IRRF and the aggregated CSLL/COFINS/PIS.
            b.compra(1, fConsultoria, 1, 2001, "2024-03-15", 2, 20000, {{1, 1.5, 300}, {2, 4.65, 930}});
            // Rent paid to an individual in Brazil and to one living abroad.
            b.compra(1, fLocador, 2, 3001, "2024-03-05", 3, 4000, {{1, 27.5, 204}});
            // Here the tax is the plain rate, 15 % of 6000 = 900, unlike the rent above with the
            // same category and material.
            b.compra(1, fExterior, 2, 3002, "2024-03-05", 3, 6000, {{1, 15, 900}});
            // Corn bought from a rural producer with FUNRURAL, GILRAT and SENAR withheld.
            b.compra(1, fProdutor, 3, 4001, "2024-03-20", 4, 50000, {{7, 1.2, 600}, {8, 0.1, 50}, {9, 0.2, 100}});
        }

        // What the user enters on the detail form: a linked fund, the head office's rural sales
        // (one citing the process), its contribution on gross revenue, payments to unidentified
        // beneficiaries and the income tax withheld on a receipt.
        execute(
            handle,
            "INSERT INTO KAVRO_FIS.REINF_1050 (ID_REINF_1050, ID_REINF_APURACAO, DATA_INICIO_VIGENCIA, CLASSIFICACAO,"
            " OPERACAO, CNPJ) VALUES (?1, ?2, '2024-03-01 00:00:00', 1, 1, ?3)",
            {b.next("KAVRO_FIS.SQ_REINF_1050"), marco, digits(cnpjWithCheckDigits("667778880001"))});
        const SqlValue r2050 = b.next("KAVRO_FIS.SQ_REINF_2050");
        // The contributions are typed in, not computed: 1.7 %, 0.1 % and 0.25 % of 100000, the sum
        // of the two sales inserted next. Changing a sale means changing these too.
        execute(handle,
                "INSERT INTO KAVRO_FIS.REINF_2050 (ID_REINF_2050, ID_REINF_APURACAO, CODIGO_EMPRESA, TIPO_INSCRICAO,"
                " NUMERO_INSCRICAO, VALOR_CONTRIBUICAO, VALOR_CONTRIBUICAO_GILRAT, VALOR_CONTRIBUICAO_SENAR)"
                " VALUES (?1, ?2, 1, 1, ?3, 1700, 100, 250)",
                {r2050, marco, digits(cnpjWithCheckDigits("112223330001"))});
        // Drawn ahead of the INSERT because the process row must point to this sale, the one of
        // 80000; the id of the second sale is not needed again.
        const SqlValue venda = b.next("KAVRO_FIS.SQ_REINF_2050_COMERCIALIZACAO");
        execute(handle,
                "INSERT INTO KAVRO_FIS.REINF_2050_COMERCIALIZACAO (ID_REINF_2050_COMERCIALIZACAO, ID_REINF_2050,"
                " INDICATIVO_COMERCIALIZACAO, VALOR_RECEITA_BRUTA) VALUES (?1, ?3, 1, 80000), (?2, ?3, 8, 20000)",
                {venda, b.next("KAVRO_FIS.SQ_REINF_2050_COMERCIALIZACAO"), r2050});
        // The suspended amounts are the same three rates on the 80000 sale alone: 1360, 80 and
        // 200, each within the totals of its parent.
        execute(handle,
                "INSERT INTO KAVRO_FIS.REINF_2050_PROCESSO (ID_REINF_2050_PROCESSO, ID_REINF_2050_COMERCIALIZACAO,"
                " ID_REINF_PROCESSO_SUSPENSAO, VALOR_CONTRIB_SUSPENSA, VALOR_CONTRIB_SUSPENSA_GILRAT,"
                " VALOR_CONTRIB_SUSPENSA_SENAR) VALUES (?1, ?2, ?3, 1360, 80, 200)",
                {b.next("KAVRO_FIS.SQ_REINF_2050_PROCESSO"), venda, suspensaoSem});

        // Three levels follow, each needing the id of the one above: the establishment, its
        // activities, and the adjustments of an activity.
        const SqlValue r2060 = b.next("KAVRO_FIS.SQ_REINF_2060");
        execute(handle,
                "INSERT INTO KAVRO_FIS.REINF_2060 (ID_REINF_2060, ID_REINF_APURACAO, CODIGO_EMPRESA, TIPO_INSCRICAO)"
                " VALUES (?1, ?2, 1, 1)",
                {r2060, marco});
        const SqlValue atividade1 = b.next("KAVRO_FIS.SQ_REINF_2060_ATIVIDADE");
        const SqlValue atividade2 = b.next("KAVRO_FIS.SQ_REINF_2060_ATIVIDADE");
        // The first contribution counts the adjustments below: 150000 - 5000 + 2000 = 147000, at
        // 2.5 % 3675. The second activity has none: 1 % of 50000 is 500.
        execute(handle,
                "INSERT INTO KAVRO_FIS.REINF_2060_ATIVIDADE (ID_REINF_2060_ATIVIDADE, ID_REINF_2060,"
                " CODIGO_ATIVIDADE_ECONOMICA, VALOR_RECEITA_ATIVIDADE, VALOR_CONTRIB_RECEITA_BRUTA) VALUES"
                " (?1, ?3, '10110100', 150000, 3675), (?2, ?3, '10130100', 50000, 500)",
                {atividade1, atividade2, r2060});
        // Both rows belong to the first activity. By the amounts, type 0 lowers the base and type
        // 1 raises it. DATA_AJUSTE holds a year and month, not a full date as elsewhere.
        execute(handle,
                "INSERT INTO KAVRO_FIS.REINF_2060_AJUSTE (ID_REINF_2060_AJUSTE, ID_REINF_2060_ATIVIDADE, TIPO_AJUSTE,"
                " CODIGO_AJUSTE, VALOR_AJUSTE, DESCRICAO_AJUSTE, DATA_AJUSTE) VALUES"
                " (?1, ?3, 0, 6, 5000, 'Vendas canceladas', '2024-03'), (?2, ?3, 1, 3, 2000, 'Valores diferidos', "
                "'2024-02')",
                {b.next("KAVRO_FIS.SQ_REINF_2060_AJUSTE"), b.next("KAVRO_FIS.SQ_REINF_2060_AJUSTE"), atividade1});

        // Net plus tax gives the base: 6500 + 3500 = 10000 and 1300 + 700 = 2000, the tax being 35
        // %. The two tuples must have the same type for the loop's list to be deduced, so the
        // amounts are all written as doubles.
        for (const auto& [data, descricao, liquido, base, ir] :
             {std::tuple{"2024-03-10", "Pagamento a beneficiário não identificado - obra", 6500.0, 10000.0, 3500.0},
              std::tuple{"2024-03-22", "Pagamento a beneficiário não identificado - frete", 1300.0, 2000.0, 700.0}})
            execute(handle,
                    "INSERT INTO KAVRO_FIS.REINF_4040 (ID_REINF_4040, ID_REINF_APURACAO, CODIGO_EMPRESA,"
                    " DATA_FATO_GERADOR, DESCRICAO_PAGAMENTO, CODIGO_NATUREZA_RENDIMENTO, VALOR_LIQUIDO, VALOR_BASE_IR,"
                    " VALOR_IR) VALUES (?1, ?2, 1, ?3, ?4, 19001, ?5, ?6, ?7)",
                    {b.next("KAVRO_FIS.SQ_REINF_4040"), marco, std::string(data) + " 00:00:00", descricao, liquido,
                     base, ir});
        // Here the company is the one receiving: the tax of 600 is 1.5 % of the gross 40000,
        // withheld by the paying entity `fonte`.
        execute(handle,
                "INSERT INTO KAVRO_FIS.REINF_4080 (ID_REINF_4080, ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_RECEBIMENTO,"
                " ID_ENTIDADE_FONTE_PAGADORA, CODIGO_NATUREZA_RENDIMENTO, VALOR_BRUTO, VALOR_BASE_IR, VALOR_IR,"
                " OBSERVACAO) VALUES (?1, ?2, 1, '2024-03-15 00:00:00', ?3, 20001, 40000, 40000, 600,"
                " 'Campanha de publicidade')",
                {b.next("KAVRO_FIS.SQ_REINF_4080"), marco, fonte});
        // Inside the `try`, so that a COMMIT that fails is rolled back as well.
        executeScript(handle, "COMMIT");
    } catch (...) {
        // Called directly because it reports failure by a return code instead of throwing; the
        // exception passed on is therefore the original one, even if the rollback itself fails.
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace erpdb
