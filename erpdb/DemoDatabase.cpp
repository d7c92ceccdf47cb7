// The demo data set of the ERP database, used by the host program and by the tests.
#include "erpdb/DemoDatabase.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "erpdb/Database.h"
#include "erpdb/Sql.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Savepoint.h"

namespace erpdb {

std::string cnpjWithCheckDigits(const std::string& base)
{
    if (base.size() != 12 || base.find_first_not_of("0123456789") != std::string::npos)
        throw SqlError("Base de CNPJ inválida: " + base);
    std::string digits = base;
    for (int round = 0; round < 2; ++round) {
        // Weights 2..9 from the right, repeating.
        int sum = 0, weight = 2;
        for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
            sum += (*it - '0') * weight;
            weight = weight == 9 ? 2 : weight + 1;
        }
        const int rest = sum % 11;
        digits += char('0' + (rest < 2 ? 0 : 11 - rest));
    }
    return digits.substr(0, 2) + "." + digits.substr(2, 3) + "." + digits.substr(5, 3) + "/" + digits.substr(8, 4) + "-"
        + digits.substr(12);
}

void fillDemoData(sqlite3* handle, const DemoOptions& options)
{
    struct Empresa {
        std::int64_t codigo;
        const char *razao, *fantasia, *base, *ie, *endereco, *bairro, *cidade, *uf, *cep, *telefone, *email;
    };
    const Empresa empresas[] = {
        {1, "Kavro Alimentos S.A.", "Kavro Alimentos", "112223330001", "110042490114", "Avenida Paulista, 1500",
         "Bela Vista", "São Paulo", "SP", "01310-200", "(11) 3251-4000", "fiscal@kavroalimentos.com.br"},
        {2, "Kavro Alimentos S.A. - Filial Goiânia", "Kavro Goiânia", "112223330002", "103456789", "Rua 44, 320",
         "Setor Norte Ferroviário", "Goiânia", "GO", "74063-010", "(62) 3224-1100", "goiania@kavroalimentos.com.br"},
        {3, "Transportadora Pampa Ltda.", "Pampa Cargas", "445556660001", "0960123456", "Avenida Sertório, 6600",
         "Sarandi", "Porto Alegre", "RS", "91110-580", "(51) 3363-2200", "contato@pampacargas.com.br"},
    };
    {
        db::Savepoint filling(handle);
        for (const Empresa& e : empresas)
            execute(
                handle,
                "INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL,"
                " ENDERECO, BAIRRO, CIDADE, UF, CEP, TELEFONE, EMAIL) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                "?11, ?12)",
                {e.codigo, e.razao, e.fantasia, cnpjWithCheckDigits(e.base), e.ie, e.endereco, e.bairro, e.cidade, e.uf,
                 e.cep, e.telefone, e.email});
        execute(handle,
                "UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = 3 WHERE SEQUENCE_OWNER = 'KAVRO_FIS' AND SEQUENCE_NAME = "
                "'SQ_EMPRESA'");

        struct Usuario {
            const char *usuario, *nome;
            std::int64_t empresa;
            SqlValue noInsert, noUpdate, noDelete;
        };
        const Usuario usuarios[] = {
            {"KAVRO", "Administrador do sistema", 1, std::int64_t(0), std::int64_t(0), std::int64_t(0)},
            {"FISCAL", "Marina Duarte (Fiscal)", 1, std::int64_t(0), std::int64_t(0), std::int64_t(1)},
            {"CONSULTA", "Paulo Henrique (Consulta)", 2, std::int64_t(1), std::int64_t(1), std::int64_t(1)},
            {"AUDITOR", "Auditoria externa", 3, SqlValue(), SqlValue(), SqlValue()}, // no rights row
        };
        for (const Usuario& u : usuarios) {
            execute(handle, "INSERT INTO KAVRO.USUARIO (USUARIO, NOME, EMPRESA_PADRAO) VALUES (?1, ?2, ?3)",
                    {u.usuario, u.nome, u.empresa});
            if (!isNull(u.noInsert))
                execute(handle,
                        "INSERT INTO KAVRO.PERMISSAO_USUARIO (USUARIO, NO_INSERT, NO_UPDATE, NO_DELETE) VALUES (?1, "
                        "?2, ?3, ?4)",
                        {u.usuario, u.noInsert, u.noUpdate, u.noDelete});
        }
        filling.release();
    }
    if (!options.rolePassword.empty())
        setRolePassword(handle, "KAVRO_USER", options.rolePassword);
}

namespace {

// Moves the files of `from` into the existing folder `to`, the database file last (a folder without it holds
// no database), taking back what was moved when one fails. The folder itself stays as it was: its
// owner, group, mode and setgid bit are the ones whoever made it gave it.
void moveInto(const QString& from, const QString& to)
{
    namespace fs = std::filesystem;
    const fs::path source = fs::path(from.toStdString()), target = fs::path(to.toStdString());
    std::error_code error;
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(source))
        names.push_back(entry.path().filename());
    std::stable_partition(names.begin(), names.end(), [](const fs::path& n) { return n != dataFileName; });
    std::vector<fs::path> moved;
    for (const fs::path& name : names) {
        fs::rename(source / name, target / name, error);
        if (error) {
            const std::string why = error.message();
            for (const fs::path& back : moved)
                fs::rename(target / back, source / back, error);
            throw SqlError("Não foi possível mover o banco de dados criado para " + to.toStdString() + ": " + why);
        }
        moved.push_back(name);
    }
}

} // namespace

void createDemoDatabase(const QString& folder, const DemoOptions& options)
{
    if (inspectFolder(folder) != FolderState::NoDatabase)
        throw SqlError("Já existe um banco de dados em " + folder.toStdString());
    const QFileInfo target(QDir::cleanPath(QDir(folder).absolutePath()));
    // An existing folder is used as it is: the database is built in a hidden folder inside it and
    // its files moved up. A folder made here is built beside its place, private to the user
    // (QTemporaryDir makes it so), and renamed into it once whole. Either way a failure leaves
    // nothing half-made.
    const bool existing = target.exists();
    if (existing) {
        if (access(QFile::encodeName(target.filePath()).constData(), W_OK | X_OK) != 0)
            throw SqlError("A pasta " + folder.toStdString()
                           + " não pode ser gravada: o banco de dados não pode ser criado nela (" + std::strerror(errno)
                           + ")");
    } else if (!QDir().mkpath(target.absolutePath()))
        throw SqlError("Não foi possível criar a pasta " + target.absolutePath().toStdString());
    const QString buildIn = existing ? target.filePath() : target.absolutePath();
    QTemporaryDir building(QDir(buildIn).filePath("." + target.fileName() + "-criando-XXXXXX"));
    if (!building.isValid())
        throw SqlError(std::string("Não foi possível criar uma pasta temporária ") + (existing ? "em " : "ao lado de ")
                       + folder.toStdString() + ": " + building.errorString().toStdString());
    createDatabase(building.path());
    {
        db::OwnedHandle handle(openDatabase(building.path()));
        fillDemoData(handle.get(), options);
        // The certificate's path names the final folder, not the one being built.
        fillDemoMonth(handle.get(), target.filePath());
    }
    if (existing) {
        moveInto(building.path(), target.filePath());
        return;
    }
    std::error_code error;
    std::filesystem::rename(building.path().toStdString(), target.filePath().toStdString(), error);
    if (error)
        throw SqlError("Não foi possível mover o banco de dados criado para " + folder.toStdString() + ": "
                       + error.message());
    building.setAutoRemove(false);
}

} // namespace erpdb
