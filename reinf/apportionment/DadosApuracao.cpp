#include "reinf/apportionment/DadosApuracao.h"

#include "platform/core/Format.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace reinf {

namespace {

const QString aspas = QStringLiteral("\"");

void avisa(ui::Dialogs& dialogs, const QString& texto)
{
    dialogs.messageDlg(texto, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
}

} // namespace

bool validaResponsavelDirf(db::Session& session, db::Dataset& apuracao, const QString& texto, ui::Dialogs& dialogs)
{
    db::Field& referencia = apuracao.FieldByName(QStringLiteral("ID_RESONSAVEL_BLOCO_4000"));
    db::Field& nome = apuracao.FieldByName(QStringLiteral("NOME"));
    if (texto.trimmed().isEmpty()) {
        referencia.Clear();
        nome.Clear();
        return true;
    }
    db::Query entidade(session, QStringLiteral("Data_Base"));
    entidade.SQL().Add(QStringLiteral("select codigo_entidade, id_entidade, nome, ativa, tipo_entidade"));
    entidade.SQL().Add(QStringLiteral("from kavro_ven.entidade where codigo_entidade = :codigo_entidade"));
    entidade.ParamByName(QStringLiteral("codigo_entidade"))
        .setAsFloat(apuracao.FieldByName(QStringLiteral("CODIGO_ENTIDADE")).AsFloat());
    entidade.Open();
    const QString prefixo = QStringLiteral("Atenção! O Responsável ");
    if (entidade.IsEmpty()) {
        avisa(dialogs, prefixo + texto.trimmed() + QStringLiteral(" inválido ou não cadastrado."));
        nome.Clear();
        referencia.Clear();
        return false;
    }
    const QString nomeEntidade = entidade.FieldByName(QStringLiteral("NOME")).AsString();
    if (entidade.FieldByName(QStringLiteral("ATIVA")).AsFloat() == 0) {
        avisa(dialogs, prefixo + aspas + nomeEntidade + aspas + QStringLiteral(" Não está ativo."));
        nome.Clear();
        referencia.Clear();
        return false;
    }
    if (entidade.FieldByName(QStringLiteral("TIPO_ENTIDADE")).AsString() != QStringLiteral("F")) {
        // The stored reference stays: only the name is cleared.
        avisa(dialogs,
              prefixo + aspas + nomeEntidade + aspas + QStringLiteral(" Não é do tipo ") + aspas
                  + QStringLiteral("Pessoa Física") + aspas + QStringLiteral("."));
        nome.Clear();
        return false;
    }
    referencia.setAsFloat(entidade.FieldByName(QStringLiteral("ID_ENTIDADE")).AsFloat());
    nome.setAsString(nomeEntidade);
    return true;
}

bool responsavelDirfInformado(db::Dataset& apuracao, ui::Dialogs& dialogs)
{
    if (!apuracao.FieldByName(QStringLiteral("CODIGO_ENTIDADE")).AsString().trimmed().isEmpty()
        && !apuracao.FieldByName(QStringLiteral("ID_RESONSAVEL_BLOCO_4000")).AsString().trimmed().isEmpty())
        return true;
    avisa(dialogs,
          QStringLiteral("Não foi informado o Responsável pela apuração DIRF! Favor proceder com a "
                         "parametrização para continuar o processo de apuração!"));
    return false;
}

std::optional<core::TDateTime> primeiroDiaCompetencia(const QString& texto)
{
    if (texto.size() < 10)
        return std::nullopt;
    const core::DateParts partes = core::DecodeDate(core::StrToDate(texto));
    return core::EncodeDate(partes.year, partes.month, 1);
}

QString sqlVersao()
{
    return QStringLiteral("select kavro_fis.pkg_reinf_apuracao.buscaversaoreinf(:p_data_inicial) versao from dual");
}

bool aplicaCompetencia(db::Session& session, db::Dataset& apuracao, const QString& texto)
{
    const auto inicio = primeiroDiaCompetencia(texto);
    if (!inicio)
        return false;
    apuracao.FieldByName(QStringLiteral("DATA_INICIAL")).setAsDateTime(*inicio);
    db::Query versao(session, QStringLiteral("Data_Base"));
    versao.SQL().setText(sqlVersao());
    versao.ParamByName(QStringLiteral("p_data_inicial")).setAsDate(*inicio);
    versao.Open();
    if (apuracao.State() == db::DataSetState::Edit || apuracao.State() == db::DataSetState::Insert)
        apuracao.FieldByName(QStringLiteral("VERSAO"))
            .setAsString(versao.FieldByName(QStringLiteral("VERSAO")).AsString());
    return true;
}

} // namespace reinf
