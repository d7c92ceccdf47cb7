// R-9005 (evtRet): withholding totals of one processed event, as the batch return carries them.
#pragma once
#include <string>

#include "platform/dfe/TLeitor.h"
#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ConversaoReinf.h"

namespace ReinfR9005 {

// The five period lists share one shape; Suf is Men, Qui, Dec, Sem or Dia, and the extra
// arguments declare the period property (none for the monthly list).
#define KAVRO_R9005_PERIODO(Suf, ...)                                        \
    struct TtotApurTrib##Suf {                                               \
        double vlrCR##Suf##Inf = 0; /* tax as informed by the contributor */ \
        double vlrCR##Suf##Calc = 0; /* tax as calculated */                 \
        double vlrCR##Suf##SuspInf = 0; /* suspended tax as informed */      \
        double vlrCR##Suf##SuspCalc = 0; /* suspended tax as calculated */   \
    };                                                                       \
    struct TtotApur##Suf##CollectionItem {                                   \
        __VA_ARGS__                                                          \
        std::string CR##Suf; /* revenue code */                              \
        double vlrBaseCR##Suf = 0;                                           \
        double vlrBaseCR##Suf##Susp = 0;                                     \
        std::string natRend; /* nature of the income */                      \
        TtotApurTrib##Suf totApurTrib##Suf;                                  \
    };                                                                       \
    using TtotApur##Suf##Collection = CommonReinf::TColecaoRetorno<TtotApur##Suf##CollectionItem>;

KAVRO_R9005_PERIODO(Men)
KAVRO_R9005_PERIODO(Qui, reinf::TtpPerApurQui perApurQui = reinf::TtpPerApurQui::paq01a15;)
KAVRO_R9005_PERIODO(Dec, reinf::TtpPerApurDec perApurDec = reinf::TtpPerApurDec::pad01a10;)
KAVRO_R9005_PERIODO(Sem, reinf::TtpPerApurSem perApurSem = reinf::TtpPerApurSem::pasSemana01;)
KAVRO_R9005_PERIODO(Dia, std::string perApurDia;)

#undef KAVRO_R9005_PERIODO

/// The establishment and its totals.
struct TideEstab {
    reinf::TtpInsc tpInsc = reinf::TtpInsc::tiCNPJ;
    std::string nrInsc;
    std::string nrInscBenef;
    std::string nmBenef;
    std::string ideEvtAdic;
    TtotApurMenCollection totApurMen;
    TtotApurQuiCollection totApurQui;
    TtotApurDecCollection totApurDec;
    TtotApurSemCollection totApurSem;
    TtotApurDiaCollection totApurDia;
};

struct TinfoTotal {
    std::string nrRecArqBase; ///< receipt number repeated in the totals
    TideEstab ideEstab;
};

/// Receipt data with the batch protocol.
struct TInfoRecEv : CommonReinf::TInfoRecEvBase {
    std::string nrProtLote;
};

/// Reader of one evtRet. Put the text into Leitor.Arquivo and call LerXML.
class TevtRet {
public:
    dfe::TLeitor Leitor;
    std::string XML; ///< the text that was read
    std::string Id; ///< id attribute of evtRet; empty when none came
    CommonReinf::TIdeEvento1 IdeEvento;
    CommonReinf::TideContrib IdeContrib;
    CommonReinf::TideStatus IdeStatus;
    TInfoRecEv InfoRecEv;
    TinfoTotal InfoTotal;

    /// Reads Leitor.Arquivo. Never raises: false when an unreadable value stopped the read, with
    /// what was read before kept.
    bool LerXML() noexcept;
};

} // namespace ReinfR9005
