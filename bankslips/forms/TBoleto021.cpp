// The slip form of bank 021: its mark in every section and the ASBACE key under the instructions.
#include "bankslips/forms/TBoleto021.h"

#include "bankslips/forms/SlipLayouts_p.h"

namespace bankslips {

TBoleto021::TBoleto021() : SlipForm(layouts::comMarcas<layouts::TBoleto021>()) { connectBandDetalheBeforePrint(); }

} // namespace bankslips
