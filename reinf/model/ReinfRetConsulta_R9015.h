// R-9015 (evtRetCons): closing totals reader, which also reads the receipt-list answer.
#pragma once
#include <string>

#include "platform/dfe/TLeitor.h"
#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ConversaoReinf.h"

namespace ReinfRetConsulta_R9015 {

// The five period lists share one shape; Suf is Men, Qui, Dec, Sem or Dia, and the extra
// arguments declare the period part, held as the text sent (none for the monthly list).
#define KAVRO_R9015_PERIODO(Suf, ...)                                        \
    struct TtotApur##Suf##CollectionItem {                                   \
        __VA_ARGS__                                                          \
        std::string CR##Suf; /* revenue code */                              \
        double vlrCR##Suf##Inf = 0; /* tax as informed */                    \
        double vlrCR##Suf##Calc = 0; /* tax as calculated */                 \
        double vlrCR##Suf##DCTF = 0; /* tax as carried to the DCTF filing */ \
        double vlrCR##Suf##SuspInf = 0;                                      \
        double vlrCR##Suf##SuspCalc = 0;                                     \
        double vlrCR##Suf##SuspDCTF = 0;                                     \
        std::string natRend; /* nature of the income */                      \
    };                                                                       \
    using TtotApur##Suf##Collection = CommonReinf::TColecaoRetorno<TtotApur##Suf##CollectionItem>;

KAVRO_R9015_PERIODO(Men)
KAVRO_R9015_PERIODO(Qui, std::string perApurQui;)
KAVRO_R9015_PERIODO(Dec, std::string perApurDec;)
KAVRO_R9015_PERIODO(Sem, std::string perApurSem;)
KAVRO_R9015_PERIODO(Dia, std::string perApurDia;)

#undef KAVRO_R9015_PERIODO

/// Totals as informed, as calculated and as carried to the DCTF filing.
struct TinfoCR_CNR {
    std::string nrRecArqBase;
    reinf::TindExistInfo indExistInfo = reinf::TindExistInfo::eiComMovComInfo;
    std::string identEscritDCTF;
    TtotApurMenCollection totApurMen;
    TtotApurQuiCollection totApurQui;
    TtotApurDecCollection totApurDec;
    TtotApurSemCollection totApurSem;
    TtotApurDiaCollection totApurDia;
};

/// Totals with the DCTF values alone (the items' other values stay 0).
struct TinfoTotalCR {
    TtotApurMenCollection totApurMen;
    TtotApurQuiCollection totApurQui;
    TtotApurDecCollection totApurDec;
    TtotApurSemCollection totApurSem;
    TtotApurDiaCollection totApurDia;
};

/// Receipt data with the batch protocol and the kind of closing.
struct TInfoRecEv : CommonReinf::TInfoRecEvBase {
    std::string nrProtLote;
    reinf::TtpFechRet fechRet = reinf::TtpFechRet::tfrFechamento;
};

struct TRetornoEventosCollectionItem : CommonReinf::TRetornoEventosCollectionItemBase {};
using TRetornoEventosCollection = CommonReinf::TColecaoRetorno<TRetornoEventosCollectionItem>;

struct TevtRetCons {
    std::string Id; ///< empty after a receipt-list answer
    CommonReinf::TIdeEvento1 IdeEvento;
    CommonReinf::TideContrib IdeContri;
    CommonReinf::TideStatus IdeStatus;
    TInfoRecEv InfoRecEv;
    TinfoCR_CNR infoCR_CNR;
    TinfoTotalCR infoTotalCR;
    TRetornoEventosCollection RetornoEventos;
};

/// Reader of R-9015. Put the text into Leitor.Arquivo and call LerXml.
class TRetConsulta_R9015 {
public:
    dfe::TLeitor Leitor;
    std::string XML; ///< the text that was read
    TevtRetCons evtRetCons;

    /// Never raises: false when an unreadable value stopped the read, with what was read kept.
    bool LerXml() noexcept;
};

} // namespace ReinfRetConsulta_R9015
