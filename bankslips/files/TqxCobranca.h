#pragma once
// The collection of slips: the door through which slips go to a bank as a remittance file and come
// back from its return, and the plain-text report a clerk checks a return against.
#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

#include "bankslips/core/ECampoExcedido.h"
#include "bankslips/core/EValorNaoInteiro.h"
#include "bankslips/core/SlipEnums.h"
#include "bankslips/core/TqxTituloList.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/TDateTime.h"

namespace bankslips {

/// A collection of slips and the identity of one file. A component: an owner given at
/// construction frees it with itself. The bank's files are written and read by the rule class of
/// the bank ("TqxBanco" + code) through its hooks `GerarRemessa` and `LerRetorno`.
class TqxCobranca : public QObject {
public:
    /// Empty `Titulos`, `laCNAB400`, `tmRetorno`.
    explicit TqxCobranca(QObject* AOwner = nullptr);
    /// Frees `Titulos` and with it every slip.
    ~TqxCobranca() override;

    /// Path of the remittance to write or of the return to read; chosen by the caller.
    QString NomeArquivo;
    /// File sequence number: writers that carry one put it in the header, readers set it.
    qint32 NumeroArquivo = 0;
    /// File date: writers put it in the header, readers set it.
    core::TDateTime DataArquivo;
    /// Selects bank 104's writer; set by `LerRetorno`.
    TLayoutArquivo LayoutArquivo = laCNAB400;
    /// `tmRemessaTeste` asks for a test remittance where the layout has one.
    TTipoMovimento TipoMovimento = tmRetorno;

    /// The slips, owned by the collection.
    TqxTituloList& Titulos() { return *m_Titulos; }
    const TqxTituloList& Titulos() const { return *m_Titulos; }
    /// Takes the list (an empty one for nullptr); the list held before is freed with its slips.
    void setTitulos(std::unique_ptr<TqxTituloList> ATitulos);

    /// Writes the remittance `NomeArquivo` through the rule class of the first slip's bank; True
    /// when the bank's writer produced lines and they were saved, False (no file written or
    /// touched) when the bank answers that it writes none. Throws core::Error with the dispatch
    /// messages, the bank's own and those of the save; a failure never leaves a partial file.
    bool GerarRemessa();
    /// Reads the return `NomeArquivo` into `Titulos` through the rule class of the bank named in
    /// its first line; False only when the file is a return header and its trailer alone. Throws
    /// core::Error: when the file is missing or is no collection return of a known layout (with
    /// `Titulos` emptied and `LayoutArquivo` as measured), when the bank has no reader; and, with
    /// the collection holding exactly what it held before the call, when the bank reads no
    /// returns (naming the bank, as its hook refuses them) and when the bank's reader fails
    /// (a record shorter or longer than its layout or holding a control character, a return
    /// without its trailers or whose trailers' counts disagree with its records) and when a file
    /// of fewer than three lines is empty, begins with no return header, or is a return cut short
    /// in its header or first record or lacking its trailer; each message names the line.
    bool LerRetorno();
    /// The collection report, one text per entry (the instructions of a slip are one entry).
    QStringList GerarRelatorio() const;
    /// Same as `GerarRelatorio`.
    QStringList Relatorio() const { return GerarRelatorio(); }

    /// Separators and date format of the report; the library's (Brazilian) unless set. The
    /// settings must outlive the collection; nullptr goes back to the library's.
    const core::FormatSettings& formatSettings() const { return *m_formatSettings; }
    void setFormatSettings(const core::FormatSettings* settings);

private:
    std::unique_ptr<TqxTituloList> m_Titulos;
    const core::FormatSettings* m_formatSettings;
};

/// The slip's field of the collection a refused value came from, with the slip's place in the
/// list ("NossoNumero do título 2"); empty when no field or several can have given it.
QString CampoDoArgumento(const ECampoExcedido& e, const TqxCobranca& ACobranca);
/// The slips' number fields that hold the refused character, with the slip's place in the list
/// (`campo NossoNumero do título 2, valor "12B"`); empty when none holds it.
QString CampoDoArgumento(const EValorNaoInteiro& e, const TqxCobranca& ACobranca);

} // namespace bankslips
